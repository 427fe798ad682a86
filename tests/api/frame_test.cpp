// What every export has in common: the header creator, the header check,
// unchecked transfers, text mode, and the exports that do nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

using Creator = fi_status(VORUFI_CALL *)(uint32_t, const char *, uint32_t);
// The creators share one signature, so a test can loop over this table. The name goes into
// SCOPED_TRACE; without it a failure inside the loop would not tell which creator was at work.
struct NamedCreator {
    const char *name;
    Creator create;
};
const NamedCreator kHeaderCreators[] = {
    {"create_cfg", create_cfg}, {"create_oxide", create_oxide}, {"create_std", create_std}};

TEST(HeaderCreator, NewFileHoldsVersionAndHeaderValue) {
    for (const auto &c : kHeaderCreators) {
        SCOPED_TRACE(c.name);
        vt::TempDir dir;
        std::string path = dir.path("new.bin");
        ASSERT_EQ(c.create(1, path.c_str(), 0xDEADBEEFu), FI_OK);
        Bytes image = vt::read_file(path);
        // Asserted rather than expected, because the reads at offsets 0 and 4 need all 8 bytes: a
        // 4-byte float and a 4-byte integer.
        ASSERT_EQ(image.size(), 8u);
        EXPECT_EQ(vt::get<float>(image, 0), FORMAT_VERSION);
        EXPECT_EQ(vt::get<uint32_t>(image, 4), 0xDEADBEEFu);
    }
}

TEST(HeaderCreator, ExistingFileKeepsItsLengthAndEveryByteFromEightOn) {
    for (const auto &c : kHeaderCreators) {
        SCOPED_TRACE(c.name);
        vt::TempDir dir;
        std::string path = dir.path("old.bin");
        Bytes old(1000);
        // The pattern repeats only every 256 bytes, so a cleared or shifted tail shows up. Offset
        // 8, the first that must survive, holds 8 * 7 + 1 = 57.
        for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<uint8_t>(i * 7 + 1);
        vt::write_file(path, old);
        ASSERT_EQ(c.create(1, path.c_str(), 0x01020304u), FI_OK);
        Bytes image = vt::read_file(path);
        ASSERT_EQ(image.size(), 1000u);
        EXPECT_EQ(vt::get<float>(image, 0), FORMAT_VERSION);
        EXPECT_EQ(vt::get<uint32_t>(image, 4), 0x01020304u);
        // This form of std::equal takes the length from the first range alone; the size assertion
        // above keeps it inside the image.
        EXPECT_TRUE(std::equal(old.begin() + 8, old.end(), image.begin() + 8));
    }
}

TEST(HeaderCreator, FailsWhereNoFileCanBeMade) {
    vt::TempDir dir;
    // The parent directory does not exist, and the creator is expected to fail rather than make
    // it.
    std::string path = dir.path("missing-dir/x.cfg");
    EXPECT_EQ(create_cfg(1, path.c_str(), 0), FI_OPEN_FAILED);
}

// In text mode each LF written becomes CR LF and shifts what follows.
TEST(TextMode, LineFeedInAValueStoresAnExtraByte) {
    vt::TempDir dir;
    std::string path = dir.path("text.cfg");
    ASSERT_EQ(create_cfg(0, path.c_str(), 0x0A0B0C0Du), FI_OK);
    Bytes image = vt::read_file(path);
    // The value lies low byte first as 0D 0C 0B 0A. Only the final 0A gains a CR, while the
    // leading 0D stays single, which makes 9 bytes instead of 8.
    Bytes expected = {0xF6, 0x28, 0x1C, 0x3F, 0x0D, 0x0C, 0x0B, 0x0D, 0x0A};
    EXPECT_EQ(image, expected);
}

// Only the low byte of binary_mode counts: 0x100 means text mode.
TEST(TextMode, OnlyTheLowByteOfBinaryModeCounts) {
    vt::TempDir dir;
    std::string text = dir.path("t.cfg"), binary = dir.path("b.cfg");
    ASSERT_EQ(create_cfg(0x100, text.c_str(), 0x0A), FI_OK);
    // 0x101 differs from 0x100 only in its low byte, so the one extra byte in the text file can
    // come from nothing else.
    ASSERT_EQ(create_cfg(0x101, binary.c_str(), 0x0A), FI_OK);
    EXPECT_EQ(vt::read_file(text).size(), 9u);
    EXPECT_EQ(vt::read_file(binary).size(), 8u);
}

// The header check, seen through a reader that checks it.
TEST(HeaderCheck, VersionsAtAndAroundTheMinimum) {
    struct Case {
        const char *what;
        Bytes first_bytes;
        fi_status expected;
    };
    // The bytes are floats, low byte first: 0x3CA3D70A is the float nearest to 0.02, and
    // 0x3CA3D709 is its neighbour below, so the first two cases pin the limit to a single step.
    const Case cases[] = {
        {"0.02 exactly", {0x0A, 0xD7, 0xA3, 0x3C}, FI_OK},
        {"just below 0.02", {0x09, 0xD7, 0xA3, 0x3C}, FI_BAD_VERSION},
        {"NaN", {0x00, 0x00, 0xC0, 0x7F}, FI_BAD_VERSION},
        {"negative", {0x00, 0x00, 0x80, 0xBF}, FI_BAD_VERSION},
        {"5.0, read as current", {0x00, 0x00, 0xA0, 0x40}, FI_OK},
        {"three bytes: no version", {0xF6, 0x28, 0x1C}, FI_BAD_VERSION},
        {"empty file: no version", {}, FI_BAD_VERSION},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vt::TempDir dir;
        std::string path = dir.path("v.spc");
        vt::write_file(path, c.first_bytes);
        vt::Guarded count(2), channels(4 * MAX_CHANNELS);
        EXPECT_EQ(read_spc_data(1, path.c_str(), static_cast<int16_t *>(count.data()),
                                static_cast<int32_t *>(channels.data())),
                  c.expected);
        // Accepted files hold no more than the 4 version bytes, so only the status is checked for
        // them. A refused file must leave both buffers alone.
        if (c.expected != FI_OK) { EXPECT_TRUE(count.untouched() && channels.untouched()); }
    }
}

TEST(Writers, AMissingFileIsNeitherWrittenNorCreated) {
    vt::TempDir dir;
    std::string path = dir.path("absent.spc");
    // A count of one with one value gives the writer something to store, so the missing file is
    // what stops it.
    int16_t count = 1;
    int32_t value = 5;
    EXPECT_EQ(write_spc_data(1, path.c_str(), &count, &value), FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(path));
}

} // namespace
