#include "platform/file.h"

#include <algorithm>
#include <array>

namespace vorufi::platform {

namespace {
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kChunk = 4096;
} // namespace

bool TextModeFile::seek(int64_t offset) {
    if (!raw_->seek(offset)) return false;
    pos_ = offset;
    at_ctrl_z_ = false;
    return true;
}

int64_t TextModeFile::seek_end(int64_t offset) {
    int64_t pos = raw_->seek_end(offset);
    if (pos < 0) return -1;
    pos_ = pos;
    at_ctrl_z_ = false;
    return pos_;
}

// The raw file is read ahead by up to one chunk; whatever was not consumed
// is given back by seeking the raw file to the consumed position, so that
// the raw position is always pos_ between calls.
size_t TextModeFile::read(void *buf, size_t n) {
    auto *out = static_cast<uint8_t *>(buf);
    size_t delivered = 0;
    std::array<uint8_t, kChunk> raw{};
    while (delivered < n && !at_ctrl_z_) {
        // One byte more than needed, so that a CR can see its LF.
        size_t want = std::min(n - delivered + 1, kChunk);
        size_t got = raw_->read(raw.data(), want);
        bool end_of_file = got < want;
        size_t used = 0;
        while (used < got && delivered < n) {
            uint8_t byte = raw[used];
            if (byte == kCtrlZ) {
                at_ctrl_z_ = true;
                break;
            }
            if (byte == kCr) {
                if (used + 1 < got) {
                    if (raw[used + 1] == kLf) {
                        out[delivered++] = kLf;
                        used += 2;
                        continue;
                    }
                } else if (!end_of_file) {
                    break; // read again from this CR with its successor
                }
            }
            out[delivered++] = byte;
            ++used;
        }
        pos_ += static_cast<int64_t>(used);
        if (used != got) raw_->seek(pos_);
        if (end_of_file && used == got) break;
    }
    return delivered;
}

size_t TextModeFile::write(const void *buf, size_t n) {
    const auto *in = static_cast<const uint8_t *>(buf);
    std::array<uint8_t, 2 * kChunk> raw{};
    size_t taken = 0;
    while (taken < n) {
        size_t filled = 0;
        size_t start = taken;
        while (taken < n && filled + 2 <= raw.size()) {
            if (in[taken] == kLf) raw[filled++] = kCr;
            raw[filled++] = in[taken++];
        }
        size_t put = raw_->write(raw.data(), filled);
        pos_ += static_cast<int64_t>(put);
        if (put != filled) return start; // the raw file refused; report what is known
    }
    return n;
}

} // namespace vorufi::platform
