/*
 * Reads and writes a byte image in memory at one shared position, which the seeks may set past the
 * end; a read there returns 0. Without writable_, writes move nothing.
 */
#include "platform/file.h"

#include <algorithm>
#include <cstring>

namespace vorufi::platform {

bool MemoryFile::seek(int64_t offset) {
    if (offset < 0) return false;
    pos_ = offset;
    return true;
}

int64_t MemoryFile::seek_end(int64_t offset) {
    int64_t target = static_cast<int64_t>(image_.size()) + offset;
    if (target < 0) return -1;
    pos_ = target;
    return pos_;
}

size_t MemoryFile::read(void *buf, size_t n) {
    auto size = static_cast<int64_t>(image_.size());
    if (pos_ >= size) return 0;
    size_t got = std::min(n, static_cast<size_t>(size - pos_));
    std::memcpy(buf, image_.data() + pos_, got);
    pos_ += static_cast<int64_t>(got);
    return got;
}

size_t MemoryFile::write(const void *buf, size_t n) {
    if (!writable_) return 0;
    size_t end = static_cast<size_t>(pos_) + n;
    // Growth zero-fills any gap: 3 bytes written at position 10 of a 4-byte vector make 13, with
    // bytes 4 to 9 zero.
    if (end > writable_->size()) writable_->resize(end, 0);
    if (n) std::memcpy(writable_->data() + pos_, buf, n);
    pos_ = static_cast<int64_t>(end);
    return n;
}

} // namespace vorufi::platform
