// In binary mode neighbouring fields share a transfer; in text mode each
// field moves on its own. On a file that holds no byte text mode
// translates, both must deliver the same bytes to every caller variable,
// however short the file.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "support/test_support.h"
#include "vorufi/version.h"

namespace {

// Every byte value but LF, CR and Ctrl-Z, at every offset.
vt::Bytes untranslated(size_t size, float version) {
    vt::Bytes image(size);
    for (size_t i = 0; i < size; ++i) {
        auto b = static_cast<uint8_t>(i * 31 + 7);
        if (b == 0x0A || b == 0x0D || b == 0x1A) b = 0x55;
        image[i] = b;
    }
    if (size >= 4) std::memcpy(image.data(), &version, 4);
    for (size_t i = 0; i < std::min<size_t>(size, 4); ++i)
        if (image[i] == 0x0A || image[i] == 0x0D || image[i] == 0x1A) return {};
    return image;
}

TEST(GatherModes, BinaryDeliversWhatTextDeliversOnEveryLengthOfFile) {
    vt::TempDir dir;
    std::string path = dir.path("cut.bin");
    std::vector<size_t> lengths;
    for (size_t n = 0; n < 64; ++n) lengths.push_back(n);
    for (size_t n = 64; n < 24000; n += 89) lengths.push_back(n);
    for (float version : {FORMAT_VERSION, 0.585f, 0.3f, 0.025f}) {
        vt::Bytes full = untranslated(24000, version);
        ASSERT_FALSE(full.empty());
        for (size_t length : lengths) {
            vt::write_file(path, vt::Bytes(full.begin(), full.begin() + static_cast<ptrdiff_t>(length)));
            for (const vt::ReaderCall &reader : vt::all_readers()) {
                vt::GuardedBuffers binary(reader.widths), text(reader.widths);
                fi_status b = reader.call(1, path.c_str(), binary.pointers());
                fi_status t = reader.call(0, path.c_str(), text.pointers());
                ASSERT_EQ(b, t) << reader.name << " length " << length;
                for (size_t i = 0; i < reader.widths.size(); ++i)
                    ASSERT_EQ(0, std::memcmp(binary.pointers()[i], text.pointers()[i],
                                             reader.widths[i]))
                        << reader.name << " length " << length << " buffer " << i;
            }
        }
    }
}

} // namespace

namespace {

// A directory is no file: no reader takes it for an empty one and fills
// in substitutes.
TEST(GatherModes, NoReaderReadsADirectory) {
    vt::TempDir dir;
    std::string path = dir.path("");
    for (const vt::ReaderCall &reader : vt::all_readers()) {
        for (uint32_t mode : {1u, 0u}) {
            vt::GuardedBuffers buffers(reader.widths);
            reader.call(mode, path.c_str(), buffers.pointers());
            EXPECT_TRUE(buffers.all_untouched()) << reader.name;
        }
    }
}

} // namespace
