/*
 * Seeks only set pos_; the transfers hand it to the system and advance it by what moved, leaving
 * the descriptor's own offset alone.
 */
#include "platform/posix/descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vorufi::platform {

PositionedDescriptor::~PositionedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

bool PositionedDescriptor::close() {
    int fd = fd_;
    // Cleared before the system call, even if that fails, so that the destructor cannot close the
    // number again once another open has it.
    fd_ = -1;
    return ::close(fd) == 0;
}

bool PositionedDescriptor::seek(int64_t offset) {
    if (offset < 0) return false;
    pos_ = offset;
    return true;
}

int64_t PositionedDescriptor::seek_end(int64_t offset) {
    auto end = size();
    // On a 100-byte file, -30 gives 70, while -101 gives -1 and leaves the position.
    if (!end || *end + offset < 0) return -1;
    pos_ = *end + offset;
    return pos_;
}

size_t PositionedDescriptor::read_here(char *out, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t got = restarted([&] { return ::pread(fd_, out + done, n - done, pos_); });
        // End of file and an error both stop here; the caller sees just a short count.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        pos_ += got;
    }
    return done;
}

size_t PositionedDescriptor::write(const void *buf, size_t n) {
    auto *from = static_cast<const char *>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t put = restarted([&] { return ::pwrite(fd_, from + done, n - done, pos_); });
        if (put <= 0) break;
        done += static_cast<size_t>(put);
        pos_ += put;
    }
    return done;
}

std::optional<int64_t> PositionedDescriptor::size() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

} // namespace vorufi::platform
