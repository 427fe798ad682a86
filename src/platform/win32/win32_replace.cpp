// Replacing a file's content in one step on Windows: a new file in the
// same directory, flushed, with the old file's attributes, moved over the
// old one by the system's replacing rename.
#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace vorufi::platform {

namespace {

// The temporary file; it is deleted unless it was moved into place.
class Temporary final : public File {
public:
    Temporary(std::string name, HANDLE h) : name_(std::move(name)), h_(h) {}
    ~Temporary() override {
        if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
        if (!placed_) ::DeleteFileA(name_.c_str());
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    bool seek(int64_t offset) override {
        LARGE_INTEGER to;
        to.QuadPart = offset;
        return offset >= 0 && ::SetFilePointerEx(h_, to, nullptr, FILE_BEGIN);
    }
    int64_t seek_end(int64_t offset) override {
        LARGE_INTEGER to, now;
        to.QuadPart = offset;
        if (!::SetFilePointerEx(h_, to, &now, FILE_END)) return -1;
        return now.QuadPart;
    }
    size_t read(void *, size_t) override { return 0; } // opened for writing only
    size_t write(const void *buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            DWORD put = 0;
            DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
            if (!::WriteFile(h_, static_cast<const char *>(buf) + done, want, &put, nullptr) ||
                !put)
                break;
            done += put;
        }
        return done;
    }
    std::optional<int64_t> size() override {
        LARGE_INTEGER length;
        if (!::GetFileSizeEx(h_, &length)) return std::nullopt;
        return static_cast<int64_t>(length.QuadPart);
    }

    bool flush() { return ::FlushFileBuffers(h_) != 0; }
    bool close() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(h) != 0;
    }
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
    HANDLE h_;
    bool placed_ = false;
};

// The attributes that a new file can be given; read-only is not among
// them, since a read-only file is never opened for an upgrade.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::unique_ptr<Temporary> create_temporary(const char *target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporary_name(target, ::GetCurrentProcessId(), counter++);
        HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::make_unique<Temporary>(name, h);
        if (::GetLastError() != ERROR_FILE_EXISTS) return nullptr;
    }
    return nullptr;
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
    if (!steps.proceed(ReplaceStep::write)) return false;
    File &out = steps.writes_through(*temporary);
    if (!out.seek(0) || out.write(bytes.data(), bytes.size()) != bytes.size()) return false;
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

} // namespace vorufi::platform
