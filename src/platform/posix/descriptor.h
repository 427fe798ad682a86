// What every POSIX file of the library is made of: a descriptor with a
// position of its own, so that a seek costs no system call, and the
// system calls made again when a signal interrupts them.
#pragma once

#include "platform/file.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorufi::platform {

// Makes `call` again while it fails with EINTR (a signal arrived before it
// did anything); its result otherwise.
template <class Call> auto restarted(Call call) {
    decltype(call()) r;
    do r = call();
    while (r < 0 && errno == EINTR);
    return r;
}

// Transfers use pread/pwrite at the kept position, and run until all of n
// moved or the system moves nothing more.
class PositionedDescriptor : public File {
public:
    ~PositionedDescriptor() override;
    PositionedDescriptor(const PositionedDescriptor &) = delete;
    PositionedDescriptor &operator=(const PositionedDescriptor &) = delete;

    bool seek(int64_t offset) final;
    int64_t seek_end(int64_t offset) final;
    size_t write(const void *buf, size_t n) final;
    std::optional<int64_t> size() final;

protected:
    explicit PositionedDescriptor(int fd) : fd_(fd) {}
    // Reads at the position into `out`, which n bytes fit.
    size_t read_here(char *out, size_t n);
    // Closes the descriptor now; false when the system reports an error
    // (late write errors, on network filesystems).
    bool close();

    int fd_;
    int64_t pos_ = 0;
};

} // namespace vorufi::platform
