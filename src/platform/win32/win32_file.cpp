// Windows files: the C runtime's descriptors (with its own text mode) and
// the system file API with its share modes.
#include "platform/file.h"
#include "platform/win32/handle.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorufi::platform {

namespace {

class RuntimeFile final : public File {
public:
    RuntimeFile(int fd, bool binary) : fd_(fd), binary_(binary) {}
    ~RuntimeFile() override { ::_close(fd_); }
    RuntimeFile(const RuntimeFile &) = delete;
    RuntimeFile &operator=(const RuntimeFile &) = delete;

    bool seek(int64_t offset) override {
        return offset >= 0 && ::_lseeki64(fd_, offset, SEEK_SET) >= 0;
    }
    int64_t seek_end(int64_t offset) override { return ::_lseeki64(fd_, offset, SEEK_END); }
    // In text mode the runtime translates in the caller's buffer and may
    // leave raw bytes past the count it returns, so it reads into scratch
    // memory; it also returns early after dropping a CR, so keep reading.
    size_t read(void *buf, size_t n) override {
        std::vector<char> scratch(binary_ ? 0 : n);
        char *into = binary_ ? static_cast<char *>(buf) : scratch.data();
        size_t done = 0;
        while (done < n) {
            unsigned want = static_cast<unsigned>(std::min<size_t>(n - done, 1u << 30));
            int got = ::_read(fd_, into + done, want);
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        if (!binary_ && done) std::memcpy(buf, scratch.data(), done);
        return done;
    }
    size_t write(const void *buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            unsigned want = static_cast<unsigned>(std::min<size_t>(n - done, 1u << 30));
            int put = ::_write(fd_, static_cast<const char *>(buf) + done, want);
            if (put <= 0) break;
            done += static_cast<size_t>(put);
        }
        return done;
    }
    std::optional<int64_t> size() override {
        __int64 length = ::_filelengthi64(fd_);
        if (length < 0) return std::nullopt;
        return static_cast<int64_t>(length);
    }
    bool translates() const override { return !binary_; }
    bool share_rules_hold() const override { return true; } // the system keeps them

private:
    int fd_;
    bool binary_;
};

class HandleFile final : public SystemHandle {
public:
    explicit HandleFile(HANDLE h) : SystemHandle(h) {}
    size_t read(void *buf, size_t n) override { return read_here(buf, n); }
    bool share_rules_hold() const override { return true; } // the system keeps them
};

} // namespace

std::unique_ptr<File> open_descriptor(const char *path, DescriptorMode mode, bool binary) {
    if (!path) return nullptr;
    // Not inherited: a child process that the caller starts meanwhile must not
    // hold the file, and its share modes, after the call has closed it.
    int flags = (binary ? _O_BINARY : _O_TEXT) | _O_NOINHERIT;
    switch (mode) {
    case DescriptorMode::read: flags |= _O_RDONLY; break;
    case DescriptorMode::write: flags |= _O_WRONLY; break;
    case DescriptorMode::read_write: flags |= _O_RDWR; break;
    case DescriptorMode::create: flags |= _O_RDWR | _O_CREAT; break;
    case DescriptorMode::create_truncate: flags |= _O_WRONLY | _O_CREAT | _O_TRUNC; break;
    case DescriptorMode::create_truncate_read_write:
        flags |= _O_RDWR | _O_CREAT | _O_TRUNC;
        break;
    }
    int fd = ::_open(path, flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    return std::make_unique<RuntimeFile>(fd, binary);
}

std::unique_ptr<File> open_handle(const char *path, Access access, unsigned share,
                                  Disposition disposition) {
    if (!path) return nullptr;
    DWORD desired = (access == Access::read ? GENERIC_READ : 0) |
                    (access == Access::write ? GENERIC_WRITE : 0) |
                    (access == Access::read_write ? GENERIC_READ | GENERIC_WRITE : 0);
    DWORD sharing = ((share & share_read) ? FILE_SHARE_READ : 0) |
                    ((share & share_write) ? FILE_SHARE_WRITE : 0);
    DWORD how = disposition == Disposition::open_existing ? OPEN_EXISTING
                : disposition == Disposition::open_always ? OPEN_ALWAYS
                                                          : CREATE_ALWAYS;
    HANDLE h = ::CreateFileA(path, desired, sharing, nullptr, how, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<HandleFile>(h);
}

} // namespace vorufi::platform
