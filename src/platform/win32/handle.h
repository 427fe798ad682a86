// What the library's Windows files of the system file API are made of: a
// handle, with transfers in pieces that a DWORD counts.
#pragma once

#include "platform/file.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorufi::platform {

// Transfers run until all of n moved or the system moves nothing more.
class SystemHandle : public File {
public:
    ~SystemHandle() override;
    SystemHandle(const SystemHandle &) = delete;
    SystemHandle &operator=(const SystemHandle &) = delete;

    bool seek(int64_t offset) final;
    int64_t seek_end(int64_t offset) final;
    size_t write(const void *buf, size_t n) final;
    std::optional<int64_t> size() final;

protected:
    explicit SystemHandle(HANDLE h) : h_(h) {}
    size_t read_here(void *buf, size_t n);
    // Closes the handle now; false when the system reports an error.
    bool close();

    HANDLE h_;
};

} // namespace vorufi::platform
