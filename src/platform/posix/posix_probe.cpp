// The inspector's looks at paths on POSIX.
#include "platform/posix/descriptor.h"
#include "platform/probe.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vorufi::platform {

namespace {

// Takes no share-mode locks, so looking at a file refuses nobody else's open.
class LookingFile final : public PositionedDescriptor {
public:
    explicit LookingFile(int fd) : PositionedDescriptor(fd) {}
    size_t read(void *buf, size_t n) override { return read_here(static_cast<char *>(buf), n); }
};

} // namespace

PathStatus path_status(const char *path) {
    struct stat st;
    if (::stat(path, &st) != 0) return {PathType::missing, errno, 0};
    if (S_ISDIR(st.st_mode)) return {PathType::directory, 0, 0};
    if (!S_ISREG(st.st_mode)) return {PathType::other, 0, 0};
    return {PathType::regular, 0, static_cast<uint64_t>(st.st_size)};
}

int open_error(const char *path, bool for_writing) {
    // Non-blocking, so that a pipe without a peer cannot hold up the call; without O_CREAT or
    // O_TRUNC the file stays unchanged.
    int fd = ::open(path, (for_writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

int access_error(const char *path, unsigned what) {
    int mode = ((what & may_read) ? R_OK : 0) | ((what & may_write) ? W_OK : 0) |
               ((what & may_enter) ? X_OK : 0);
    // access() judges by the real user id, where an open goes by the effective one. With no bits
    // set it tests existence alone.
    return ::access(path, mode) == 0 ? 0 : errno;
}

std::unique_ptr<File> open_for_looking(const char *path, int &error) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::make_unique<LookingFile>(fd);
}

std::string full_path(const std::string &path) {
    // Goes by the text alone: the path need not exist, and "x/../y" loses x even where x is a
    // link.
    return std::filesystem::absolute(path).lexically_normal().string();
}

} // namespace vorufi::platform
