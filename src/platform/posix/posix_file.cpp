// POSIX files: descriptors with the Windows runtime's text mode, and the
// Windows share modes built from open-file-description locks.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE // F_OFD_SETLK and friends
#endif
#include "platform/file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vorufi::platform {

namespace {

// A descriptor with a position of its own: transfers use pread/pwrite, so
// a seek costs no system call.
class PosixFile final : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }
    PosixFile(const PosixFile &) = delete;
    PosixFile &operator=(const PosixFile &) = delete;

    bool seek(int64_t offset) override {
        if (offset < 0) return false;
        pos_ = offset;
        return true;
    }
    int64_t seek_end(int64_t offset) override {
        auto end = size();
        if (!end || *end + offset < 0) return -1;
        pos_ = *end + offset;
        return pos_;
    }
    size_t read(void *buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            ssize_t got = ::pread(fd_, static_cast<char *>(buf) + done, n - done, pos_);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
            pos_ += got;
        }
        return done;
    }
    size_t write(const void *buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            ssize_t put = ::pwrite(fd_, static_cast<const char *>(buf) + done, n - done, pos_);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            done += static_cast<size_t>(put);
            pos_ += put;
        }
        return done;
    }
    std::optional<int64_t> size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::nullopt;
        return static_cast<int64_t>(st.st_size);
    }

private:
    int fd_;
    int64_t pos_ = 0;
};

// Share modes. Every open of the library takes locks on bytes far past any
// data; the locks belong to the open file description, so they separate
// threads and processes alike and vanish with the descriptor, even when a
// process dies.
//
// Four classes of lock bytes: "has read access", "has write access",
// "denies read", "denies write". Each class is a run of kSlots bytes. An
// open holds one byte of each class that describes it, and fails when
// another open holds a byte of a class that it conflicts with:
//   has access r   conflicts with   denies r.
// Holding before testing makes two racing opens that conflict see each
// other (at worst both fail); compatible opens never touch each other's
// classes.
//
// A read lock needs a readable descriptor and a write lock a writable one,
// so readable opens share slot 0 under read locks, and write-only opens
// each take a free slot of their own under a write lock.
//
// An exclusive open conflicts with every other, so it simply holds the
// whole lock range and tests it.
constexpr off_t kLockBase = off_t{1} << 62;
constexpr off_t kSlots = 256;
enum LockClass : unsigned { has_read, has_write, denies_read, denies_write, kClasses };

off_t class_start(unsigned c) { return kLockBase + static_cast<off_t>(c) * kSlots; }

enum class LockResult { held, conflict, unsupported };

LockResult classify_error() {
    return (errno == EAGAIN || errno == EACCES) ? LockResult::conflict : LockResult::unsupported;
}

LockResult lock_range(int fd, short type, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return LockResult::held;
    return classify_error();
}

// Is any byte of the range locked through another open file description?
LockResult test_range(int fd, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return LockResult::unsupported;
    return fl.l_type == F_UNLCK ? LockResult::held : LockResult::conflict;
}

LockResult hold_class(int fd, bool readable, unsigned c) {
    if (readable) return lock_range(fd, F_RDLCK, class_start(c), 1);
    for (off_t slot = 1; slot < kSlots; ++slot) {
        LockResult r = lock_range(fd, F_WRLCK, class_start(c) + slot, 1);
        if (r != LockResult::conflict) return r;
        // A lock wider than one byte is an exclusive open's: no slot is free.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = class_start(c) + slot;
        fl.l_len = 1;
        if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK && fl.l_len != 1)
            return LockResult::conflict;
    }
    return LockResult::conflict;
}

// True when the open may go ahead. Filesystems without lock support give
// no share modes, rather than no access.
bool take_share_locks(int fd, bool readable, bool writable, unsigned share) {
    if (share == share_none) {
        off_t whole = kClasses * kSlots;
        LockResult r = lock_range(fd, readable ? F_RDLCK : F_WRLCK, kLockBase, whole);
        if (r != LockResult::held) return r == LockResult::unsupported;
        return test_range(fd, kLockBase, whole) != LockResult::conflict;
    }
    unsigned hold = 0, test = 0;
    auto bit = [](unsigned c) { return 1u << c; };
    if (readable) hold |= bit(has_read), test |= bit(denies_read);
    if (writable) hold |= bit(has_write), test |= bit(denies_write);
    if (!(share & share_read)) hold |= bit(denies_read), test |= bit(has_read);
    if (!(share & share_write)) hold |= bit(denies_write), test |= bit(has_write);
    for (unsigned c = 0; c < kClasses; ++c) {
        if (!(hold & bit(c))) continue;
        LockResult r = hold_class(fd, readable, c);
        if (r == LockResult::unsupported) return true;
        if (r == LockResult::conflict) return false;
    }
    for (unsigned c = 0; c < kClasses; ++c) {
        if (!(test & bit(c))) continue;
        LockResult r = test_range(fd, class_start(c), kSlots);
        if (r == LockResult::unsupported) return true;
        if (r == LockResult::conflict) return false;
    }
    return true;
}

// Opens, applies the share rules, and only then truncates, so that an open
// refused for sharing leaves the file as it was.
std::unique_ptr<File> open_shared(const char *path, int flags, bool truncate, unsigned share) {
    if (!path) return nullptr;
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    auto file = std::make_unique<PosixFile>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
    int access = flags & O_ACCMODE;
    bool readable = access == O_RDONLY || access == O_RDWR;
    bool writable = access == O_WRONLY || access == O_RDWR;
    if (!take_share_locks(fd, readable, writable, share)) return nullptr;
    if (truncate && ::ftruncate(fd, 0) != 0) return nullptr;
    return file;
}

} // namespace

std::unique_ptr<File> open_descriptor(const char *path, DescriptorMode mode, bool binary) {
    int flags = 0;
    bool truncate = false;
    switch (mode) {
    case DescriptorMode::read: flags = O_RDONLY; break;
    case DescriptorMode::write: flags = O_WRONLY; break;
    case DescriptorMode::read_write: flags = O_RDWR; break;
    case DescriptorMode::create: flags = O_RDWR | O_CREAT; break;
    case DescriptorMode::create_truncate:
        flags = O_WRONLY | O_CREAT;
        truncate = true;
        break;
    case DescriptorMode::create_truncate_read_write:
        flags = O_RDWR | O_CREAT;
        truncate = true;
        break;
    }
    auto file = open_shared(path, flags, truncate, share_read | share_write);
    if (!file || binary) return file;
    return std::make_unique<TextModeFile>(std::move(file));
}

std::unique_ptr<File> open_handle(const char *path, Access access, unsigned share,
                                  Disposition disposition) {
    int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    if (disposition != Disposition::open_existing) flags |= O_CREAT;
    return open_shared(path, flags, disposition == Disposition::create_always, share);
}

std::optional<std::string> environment(const char *name) {
    const char *value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

int32_t profile_int(const char *ini_path, const char *section, const char *key,
                    int32_t fallback) {
    auto file = open_descriptor(ini_path, DescriptorMode::read, true);
    if (!file) return fallback;
    std::string text;
    char chunk[4096];
    while (size_t got = file->read(chunk, sizeof chunk)) text.append(chunk, got);
    return profile_int_in_text(text, section, key, fallback);
}

std::optional<std::string> fixed_path(std::string_view windows_path) {
    auto drive = environment("VORUFI_DRIVE_C");
    if (drive && !drive->empty()) return map_fixed_path(windows_path, *drive);
    return std::nullopt; // no drive C: the library's fixed files count as absent
}

} // namespace vorufi::platform
