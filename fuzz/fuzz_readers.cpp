// Feeds arbitrary file bytes and versions to every reader of the library,
// with guarded caller buffers. Input: a flags byte (bit 0: binary mode), a
// version byte (0 keeps the file's own; otherwise picks a gate-edge
// version to stamp at offset 0), then the file's bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

#include "support/test_support.h"

namespace {

const float kVersions[] = {
    0.0f,  0.019999998f, 0.02f, 0.03f, 0.030000001f, 0.06f, 0.07f, 0.1f, 0.11f, 0.13f,
    0.14f, 0.16f, 0.2f, 0.22f, 0.28f, 0.29f, 0.31f, 0.32f, 0.34f, 0.35f, 0.5f, 0.51f,
    0.53f, 0.54f, 0.55f, 0.56f, 0.57f, 0.58f, 0.585f, 0.59f, 0.6f, 0.61f, 5.0f, -1.0f,
    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};

std::string scratch_path() {
    char name[] = "/tmp/vorufi-fuzz-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = scratch_path();
    if (size < 2) return 0;
    uint32_t binary_mode = data[0] & 1;
    uint8_t pick = data[1];
    vt::Bytes image(data + 2, data + size);
    if (pick) {
        float v = kVersions[pick % (sizeof kVersions / sizeof kVersions[0])];
        if (image.size() < 4) image.resize(4, 0);
        std::memcpy(image.data(), &v, 4);
    }
    vt::write_file(path, image);
    for (const vt::ReaderCall &reader : vt::all_readers()) {
        vt::GuardedBuffers buffers(reader.widths);
        fi_status status = reader.call(binary_mode, path.c_str(), buffers.pointers());
        const char *fault = nullptr;
        if (status != FI_OK && status != FI_BAD_VERSION) fault = "failed on an existing file";
        if (buffers.first_breached() >= 0) fault = "wrote outside a caller buffer";
        if (status != FI_OK && !buffers.all_untouched()) fault = "failed but wrote to the caller";
        if (fault) {
            std::fprintf(stderr, "%s %s (status %d)\n", reader.name, fault, status);
            std::abort();
        }
    }
    // Without a byte that text mode translates, binary mode (neighbouring
    // fields share a transfer) delivers what text mode (each field on its
    // own) delivers.
    bool translatable = std::any_of(image.begin(), image.end(),
                                    [](uint8_t b) { return b == 0x0A || b == 0x0D || b == 0x1A; });
    for (const vt::ReaderCall &reader : vt::all_readers()) {
        if (translatable) break;
        vt::GuardedBuffers binary(reader.widths), text(reader.widths);
        fi_status b = reader.call(1, path.c_str(), binary.pointers());
        fi_status t = reader.call(0, path.c_str(), text.pointers());
        bool same = b == t;
        for (size_t i = 0; same && i < reader.widths.size(); ++i)
            same = std::memcmp(binary.pointers()[i], text.pointers()[i], reader.widths[i]) == 0;
        if (!same) {
            std::fprintf(stderr, "%s delivers otherwise in binary and text mode\n", reader.name);
            std::abort();
        }
    }
    return 0;
}
