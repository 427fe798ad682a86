// No reader writes a byte of caller memory beyond the widths it names, on
// any file: every reader of the library against files that are empty,
// short, stamped with gate-edge versions, or filled with every byte value.
#include <gtest/gtest.h>

#include <limits>

#include "support/test_support.h"
#include "vorufi/version.h"

namespace {

std::vector<vt::Bytes> fixture_files() {
    std::vector<vt::Bytes> files = {{}, {0x0A, 0xD7}, vt::image_with_version(FORMAT_VERSION, 8)};
    const float versions[] = {0.01f, 0.02f, 0.0299f, 0.03f, 0.07f, 0.2f, 0.5f, 0.51f,
                              0.585f, 0.59f, 0.61f, 5.0f,
                              std::numeric_limits<float>::quiet_NaN()};
    for (float v : versions) {
        for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}}) {
            files.push_back(vt::image_with_version(v, 24000, fill));
        }
    }
    // A counting pattern reaches every byte value and odd offsets.
    vt::Bytes counting(24000);
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i * 31 + 7);
    vt::put(counting, 0, FORMAT_VERSION);
    files.push_back(counting);
    return files;
}

TEST(Guards, NoReaderWritesOutsideItsBuffers) {
    vt::TempDir dir;
    std::string path = dir.path("any.bin");
    const auto files = fixture_files();
    for (const vt::ReaderCall &reader : vt::all_readers()) {
        SCOPED_TRACE(reader.name);
        for (size_t f = 0; f < files.size(); ++f) {
            vt::write_file(path, files[f]);
            for (uint32_t mode : {1u, 0u}) {
                vt::GuardedBuffers buffers(reader.widths);
                fi_status status = reader.call(mode, path.c_str(), buffers.pointers());
                EXPECT_TRUE(status == FI_OK || status == FI_BAD_VERSION) << "file " << f;
                EXPECT_EQ(buffers.first_breached(), -1) << "file " << f << " mode " << mode;
                if (status != FI_OK) { EXPECT_TRUE(buffers.all_untouched()) << "file " << f; }
            }
        }
    }
}

} // namespace
