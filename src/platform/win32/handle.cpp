/*
 * Owns a Windows file handle and moves data through it at the handle's own file position, which
 * seek and seek_end set and each transfer advances. Large transfers are split into pieces of at
 * most 1 GiB.
 */
#include "platform/win32/handle.h"

#include <algorithm>

namespace vorufi::platform {

namespace {
// The most that one ReadFile or WriteFile is asked to move.
DWORD piece(size_t left) { return static_cast<DWORD>(std::min<size_t>(left, 1u << 30)); }
} // namespace

SystemHandle::~SystemHandle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
}

bool SystemHandle::close() {
    HANDLE h = h_;
    // Cleared first, so the destructor does not close the handle again, even when CloseHandle
    // fails.
    h_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(h) != 0;
}

bool SystemHandle::seek(int64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return offset >= 0 && ::SetFilePointerEx(h_, to, nullptr, FILE_BEGIN);
}

int64_t SystemHandle::seek_end(int64_t offset) {
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    if (!::SetFilePointerEx(h_, to, &now, FILE_END)) return -1;
    return now.QuadPart;
}

// A short count means the end of the file or an error; the two look alike to the caller.
size_t SystemHandle::read_here(void *buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        DWORD got = 0;
        if (!::ReadFile(h_, static_cast<char *>(buf) + done, piece(n - done), &got, nullptr) ||
            !got)
            break;
        done += got;
    }
    return done;
}

// An `n` of 0 makes no system call and returns 0.
size_t SystemHandle::write(const void *buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        DWORD put = 0;
        if (!::WriteFile(h_, static_cast<const char *>(buf) + done, piece(n - done), &put,
                         nullptr) ||
            !put)
            break;
        done += put;
    }
    return done;
}

// Asks for the length without moving the file position.
std::optional<int64_t> SystemHandle::size() {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(h_, &length)) return std::nullopt;
    return static_cast<int64_t>(length.QuadPart);
}

} // namespace vorufi::platform
