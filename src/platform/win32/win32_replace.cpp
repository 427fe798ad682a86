// Replacing a file's content in one step on Windows: a new file in the
// same directory, flushed, with the old file's attributes, moved over the
// old one by the system's replacing rename.
#include "platform/replace.h"
#include "platform/win32/handle.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace vorufi::platform {

namespace {

// The temporary file; it is deleted unless it was moved into place.
class Temporary final : public SystemHandle {
public:
    Temporary(std::string name, HANDLE h) : SystemHandle(h), name_(std::move(name)) {}
    ~Temporary() override {
        if (h_ != INVALID_HANDLE_VALUE) close();
        if (!placed_) ::DeleteFileA(name_.c_str());
    }

    size_t read(void *, size_t) override { return 0; } // opened for writing only

    bool flush() { return ::FlushFileBuffers(h_) != 0; }
    using SystemHandle::close;
    const std::string &name() const { return name_; }
    bool move_over(const char *target) {
        if (!::MoveFileExA(name_.c_str(), target,
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        placed_ = true;
        return true;
    }

private:
    std::string name_;
    bool placed_ = false;
};

// The attributes that a new file can be given; read-only is not among
// them, since a read-only file is never opened for an upgrade.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::unique_ptr<Temporary> create_temporary(const char *target) {
    HANDLE h = INVALID_HANDLE_VALUE;
    auto name = create_under_own_name(
        target, ::GetCurrentProcessId(), [&](const std::string &candidate) {
            h = ::CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) return Creation::made;
            return ::GetLastError() == ERROR_FILE_EXISTS ? Creation::name_taken : Creation::failed;
        });
    if (!name) return nullptr;
    return std::make_unique<Temporary>(std::move(*name), h);
}

// A process that cannot be opened for another reason than its absence
// (access denied) counts as running: its file stays.
bool process_alive(unsigned long pid) {
    if (pid == 0) return true;
    HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

} // namespace

// The system matches the names: only the file's temporary files are
// listed, however many files the directory holds.
void remove_dead_temporaries(const std::string &target, bool (*alive)(unsigned long pid)) {
    const TemporaryPattern pattern = temporary_pattern(target);
    WIN32_FIND_DATAA found;
    std::string wildcard = pattern.directory + pattern.name_prefix + "*";
    HANDLE search = ::FindFirstFileA(wildcard.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if (found.dwFileAttributes & kNotPlain) continue;
        auto owner = temporary_owner(target, found.cFileName);
        if (!owner || alive(*owner)) continue;
        ::DeleteFileA((pattern.directory + found.cFileName).c_str());
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

// Always by the dead-process rule: the held file is closed just before the
// rename, so another upgrade may hold the file while this one's temporary
// file is still there.
void remove_stale_temporaries(const char *path, const File &) {
    if (path) remove_dead_temporaries(path, process_alive);
}

bool replace_file(const char *path, std::unique_ptr<File> held, std::span<const uint8_t> bytes,
                  ReplaceSeam *seam) {
    ReplaceSeam no_seam;
    ReplaceSeam &steps = seam ? *seam : no_seam;
    if (!path || !held) return false;
    DWORD old = ::GetFileAttributesA(path);
    if (old == INVALID_FILE_ATTRIBUTES) return false;

    if (!steps.proceed(ReplaceStep::create)) return false;
    auto temporary = create_temporary(path);
    if (!temporary) return false;
    if (!write_replacement(steps, *temporary, bytes)) return false;
    if (!steps.proceed(ReplaceStep::flush) || !temporary->flush() || !temporary->close())
        return false;
    DWORD kept = old & kKeptAttributes;
    if (!steps.proceed(ReplaceStep::keep_permissions) ||
        !::SetFileAttributesA(temporary->name().c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL))
        return false;
    if (!steps.proceed(ReplaceStep::rename)) return false;
    held.reset();
    return temporary->move_over(path);
}

namespace {

std::string directory_of(const std::string &target) {
    size_t cut = target.find_last_of("/\\:");
    return cut == std::string::npos ? ".\\" : target.substr(0, cut + 1);
}

// The held file is let go just before the rename, which a file held open
// would refuse.
class Win32Staged final : public StagedReplacement {
public:
    Win32Staged(std::string target, std::unique_ptr<File> held,
                std::unique_ptr<Temporary> temporary)
        : target_(std::move(target)), directory_(directory_of(target_)), held_(std::move(held)),
          temporary_(std::move(temporary)) {}

    const std::string &directory() const override { return directory_; }
    uint64_t filesystem() const override { return 0; }
    int place(ReplaceSeam &steps) override {
        if (!steps.proceed(ReplaceStep::rename)) return ERROR_WRITE_FAULT;
        held_.reset();
        if (!temporary_->move_over(target_.c_str())) return static_cast<int>(::GetLastError());
        return 0;
    }

private:
    std::string target_, directory_;
    std::unique_ptr<File> held_;
    std::unique_ptr<Temporary> temporary_; // closed; deleted unless placed
};

} // namespace

// No call syncs a whole volume for a process that is not its
// administrator: each replacement is flushed as it is staged.
std::unique_ptr<StagedReplacement> stage_replacement(const char *path, std::unique_ptr<File> held,
                                                     std::span<const uint8_t> bytes,
                                                     ReplaceSeam &steps) {
    if (!path || !held) return nullptr;
    DWORD old = ::GetFileAttributesA(path);
    if (old == INVALID_FILE_ATTRIBUTES) return nullptr;

    if (!steps.proceed(ReplaceStep::create)) return nullptr;
    auto temporary = create_temporary(path);
    if (!temporary) return nullptr;
    if (!write_replacement(steps, *temporary, bytes)) return nullptr;
    if (!steps.proceed(ReplaceStep::flush) || !temporary->flush() || !temporary->close())
        return nullptr;
    DWORD kept = old & kKeptAttributes;
    if (!steps.proceed(ReplaceStep::keep_permissions) ||
        !::SetFileAttributesA(temporary->name().c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL))
        return nullptr;
    return std::make_unique<Win32Staged>(path, std::move(held), std::move(temporary));
}

std::vector<int> make_durable(std::span<StagedReplacement *const> staged, ReplaceSeam &) {
    return std::vector<int>(staged.size(), 0);
}

// The moves were made with MOVEFILE_WRITE_THROUGH: they are durable once made.
void sync_directory(const std::string &, ReplaceSeam &) {}

std::string system_error_text(int error) {
    return std::system_category().message(error);
}

} // namespace vorufi::platform
