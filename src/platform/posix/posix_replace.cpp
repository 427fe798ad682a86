// Replacing a file's content in one step on POSIX: a new file in the same
// directory, synced, given the old file's mode and owner, renamed over it.
#include "platform/posix/descriptor.h"
#include "platform/replace.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vorufi::platform {

namespace {

// The temporary file; it is removed unless it was renamed into place.
class Temporary final : public PositionedDescriptor {
public:
    Temporary(std::string name, int fd) : PositionedDescriptor(fd), name_(std::move(name)) {}
    ~Temporary() override {
        if (fd_ >= 0) close();
        if (!placed_) ::unlink(name_.c_str());
    }

    size_t read(void *, size_t) override { return 0; } // opened for writing only

    bool flush() { return ::fsync(fd_) == 0; }
    // The mode always; the owner and group where this process may set them.
    bool take_permissions(const struct stat &old) {
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0 && errno != EPERM) return false;
        return ::fchmod(fd_, old.st_mode & 07777) == 0;
    }
    // Closing reports late write errors (on network filesystems).
    using PositionedDescriptor::close;
    bool rename_over(const std::string &target) {
        if (::rename(name_.c_str(), target.c_str()) != 0) return false;
        placed_ = true;
        return true;
    }
    const std::string &name() const { return name_; }

private:
    std::string name_;
    bool placed_ = false;
};

int create_exclusively(const std::string &name) {
    return restarted(
        [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
}

// A regular file of that name goes; anything else stays.
bool remove_regular(const std::string &name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(name.c_str()) == 0;
}

// Under the lone name, for a file that is held exclusively: a file already
// there is one that a dead process left (no other replacement of the held
// file can be under way), so it goes. Anything else of that name refuses.
std::unique_ptr<Temporary> create_lone_temporary(const std::string &name) {
    int fd = create_exclusively(name);
    if (fd < 0 && errno == EEXIST && remove_regular(name)) fd = create_exclusively(name);
    if (fd < 0) return nullptr;
    return std::make_unique<Temporary>(name, fd);
}

// Under a name of this process's own, where the share rules do not keep
// other replacements of the file out.
std::unique_ptr<Temporary> create_temporary(const std::string &target) {
    int fd = -1;
    auto name = create_under_own_name(
        target, static_cast<unsigned long>(::getpid()), [&](const std::string &candidate) {
            fd = create_exclusively(candidate);
            if (fd >= 0) return Creation::made;
            return errno == EEXIST ? Creation::name_taken : Creation::failed;
        });
    if (!name) return nullptr;
    return std::make_unique<Temporary>(std::move(*name), fd);
}

// A link is followed, so that the file it names is replaced and the link
// stays.
std::string resolved(const char *path) {
    char *real = ::realpath(path, nullptr);
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

// The rename is durable once the directory is synced; where a directory
// cannot be synced the rename stands all the same.
void sync_directory_of(const std::string &target) {
    size_t cut = target.find_last_of('/');
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : target.substr(0, cut);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A pid that kill() cannot be asked about (0 and above INT_MAX name groups
// or nothing) counts as running: its file stays.
bool process_alive(unsigned long pid) {
    if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

void remove_dead_temporaries(const std::string &target, bool (*alive)(unsigned long pid)) {
    const TemporaryPattern pattern = temporary_pattern(target);
    DIR *dir = ::opendir(pattern.directory.c_str());
    if (!dir) return;
    while (const dirent *entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (!name.starts_with(pattern.name_prefix)) continue;
        auto owner = temporary_owner(target, name);
        if (!owner || alive(*owner)) continue;
        remove_regular(pattern.directory + std::string(name)); // may be gone already
    }
    ::closedir(dir);
}

void remove_stale_temporaries(const char *path, const File &held) {
    if (!path) return;
    std::string target = resolved(path);
    auto lone = lone_temporary_name(target);
    if (held.share_rules_hold() && lone) remove_regular(*lone);
    else remove_dead_temporaries(target, process_alive);
}

bool replace_file(const char *path, std::unique_ptr<File> held, std::span<const uint8_t> bytes,
                  ReplaceSeam *seam) {
    ReplaceSeam no_seam;
    ReplaceSeam &steps = seam ? *seam : no_seam;
    if (!path || !held) return false;
    std::string target = resolved(path);
    struct stat old {};
    // Only a regular file is replaced: a rename would put one in the place
    // of a device or a pipe.
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return false;

    if (!steps.proceed(ReplaceStep::create)) return false;
    auto lone = lone_temporary_name(target);
    auto temporary = held->share_rules_hold() && lone ? create_lone_temporary(*lone)
                                                      : create_temporary(target);
    if (!temporary) return false;
    if (!write_replacement(steps, *temporary, bytes)) return false;
    if (!steps.proceed(ReplaceStep::keep_permissions) || !temporary->take_permissions(old))
        return false;
    if (!steps.proceed(ReplaceStep::flush) || !temporary->flush() || !temporary->close())
        return false;
    if (!steps.proceed(ReplaceStep::rename) || !temporary->rename_over(target)) return false;
    sync_directory_of(target);
    held.reset();
    return true;
}

namespace {

std::string directory_of(const std::string &target) {
    size_t cut = target.find_last_of('/');
    return cut == std::string::npos ? "./" : target.substr(0, cut + 1);
}

// Where one sync of the whole filesystem is to be had (Linux), the batch
// waits for it; elsewhere each replacement is synced as it is staged.
#ifdef __linux__
constexpr bool kFilesystemSync = true;
#else
constexpr bool kFilesystemSync = false;
#endif

class PosixStaged final : public StagedReplacement {
public:
    PosixStaged(std::string target, std::unique_ptr<File> held, std::unique_ptr<Temporary> temporary,
                uint64_t filesystem)
        : target_(std::move(target)), directory_(directory_of(target_)), held_(std::move(held)),
          temporary_(std::move(temporary)), filesystem_(filesystem) {}

    const std::string &directory() const override { return directory_; }
    uint64_t filesystem() const override { return filesystem_; }
    int place(ReplaceSeam &steps) override {
        if (!steps.proceed(ReplaceStep::rename)) return EIO;
        if (!temporary_->rename_over(target_)) return errno;
        held_.reset();
        return 0;
    }

private:
    std::string target_, directory_;
    std::unique_ptr<File> held_;
    std::unique_ptr<Temporary> temporary_; // closed; its destructor removes it unless placed
    uint64_t filesystem_;
};

} // namespace

std::unique_ptr<StagedReplacement> stage_replacement(const char *path, std::unique_ptr<File> held,
                                                     std::span<const uint8_t> bytes,
                                                     ReplaceSeam &steps) {
    if (!path || !held) return nullptr;
    std::string target = resolved(path);
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return nullptr;

    if (!steps.proceed(ReplaceStep::create)) return nullptr;
    auto lone = lone_temporary_name(target);
    auto temporary = held->share_rules_hold() && lone ? create_lone_temporary(*lone)
                                                      : create_temporary(target);
    if (!temporary) return nullptr;
    if (!write_replacement(steps, *temporary, bytes)) return nullptr;
    if (!steps.proceed(ReplaceStep::keep_permissions) || !temporary->take_permissions(old))
        return nullptr;
    if (!kFilesystemSync && (!steps.proceed(ReplaceStep::flush) || !temporary->flush()))
        return nullptr;
    if (!temporary->close()) return nullptr;
    return std::make_unique<PosixStaged>(std::move(target), std::move(held), std::move(temporary),
                                         static_cast<uint64_t>(old.st_dev));
}

std::vector<int> make_durable(std::span<StagedReplacement *const> staged, ReplaceSeam &steps) {
    std::vector<int> errors(staged.size(), 0);
    if (!kFilesystemSync) return errors;
#ifdef __linux__
    // One sync of each filesystem, through a descriptor of a directory on it.
    std::map<uint64_t, int> error_of;
    for (const StagedReplacement *s : staged) {
        if (error_of.contains(s->filesystem())) continue;
        int error = 0;
        if (!steps.proceed(ReplaceStep::sync)) {
            error = EIO;
        } else if (int fd = ::open(s->directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                   fd < 0) {
            error = errno;
        } else {
            if (::syncfs(fd) != 0) error = errno;
            ::close(fd);
        }
        error_of[s->filesystem()] = error;
    }
    for (size_t i = 0; i < staged.size(); ++i) errors[i] = error_of[staged[i]->filesystem()];
#endif
    return errors;
}

void sync_directory(const std::string &directory, ReplaceSeam &steps) {
    if (!steps.proceed(ReplaceStep::sync_directory)) return;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string system_error_text(int error) { return std::strerror(error); }

} // namespace vorufi::platform
