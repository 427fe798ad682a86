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

namespace {

// Reads and drops up to n raw bytes; returns how many there were.
size_t skip(File &raw, size_t n) {
    std::array<uint8_t, kChunk> scratch;
    size_t skipped = 0;
    while (skipped < n) {
        const size_t want = std::min(n - skipped, kChunk);
        const size_t got = raw.read(scratch.data(), want);
        skipped += got;
        if (got < want) break;
    }
    return skipped;
}

// One read request as the runtime serves it: it takes min(n, bytes to the
// end) raw bytes and delivers them translated, CR LF as LF. A CR that ends
// the request looks at the next byte: an LF is taken and delivered in its
// place, anything else is given back. A Ctrl-Z ends the data, but the
// whole request stays taken, so the position is at its end. `pos` is the
// raw position before and after; the raw file stands there between calls.
size_t serve_request(File &raw, int64_t &pos, bool &at_ctrl_z, uint8_t *out, size_t n) {
    std::array<uint8_t, kChunk> bytes;
    size_t delivered = 0;
    size_t left = n; // raw bytes of the request not yet taken
    while (left > 0) {
        const size_t want = std::min(left, kChunk);
        const size_t got = raw.read(bytes.data(), want);
        const bool request_ends = got < want || got == left; // here or at the file's end
        size_t used = 0;
        while (used < got) {
            const uint8_t byte = bytes[used];
            if (byte == kCtrlZ) {
                at_ctrl_z = true;
                pos += static_cast<int64_t>(got);
                if (got == want) pos += static_cast<int64_t>(skip(raw, left - got));
                return delivered;
            }
            if (byte == kCr && used + 1 == got) {
                if (!request_ends) break; // read on from this CR with its successor
                uint8_t next = 0;
                const size_t peeked = got == want ? raw.read(&next, 1) : 0;
                pos += static_cast<int64_t>(got);
                if (peeked == 1 && next == kLf) {
                    out[delivered++] = kLf;
                    ++pos;
                } else {
                    if (peeked == 1) raw.seek(pos); // not an LF: given back
                    out[delivered++] = kCr;
                }
                return delivered;
            }
            if (byte == kCr && bytes[used + 1] == kLf) {
                out[delivered++] = kLf;
                used += 2;
                continue;
            }
            out[delivered++] = byte;
            ++used;
        }
        pos += static_cast<int64_t>(used);
        left -= used;
        if (used != got) raw.seek(pos);
        if (got < want) break; // the end of the file
    }
    return delivered;
}

} // namespace

// A read fills the whole request where the file allows, as the Windows
// build's reads do: the runtime returns early after each CR it drops, and
// those reads ask again for the rest.
size_t TextModeFile::read(void *buf, size_t n) {
    auto *out = static_cast<uint8_t *>(buf);
    size_t delivered = 0;
    while (delivered < n && !at_ctrl_z_) {
        const size_t got = serve_request(*raw_, pos_, at_ctrl_z_, out + delivered, n - delivered);
        if (got == 0) break;
        delivered += got;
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
