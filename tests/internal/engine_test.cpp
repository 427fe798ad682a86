// The section engine over an image in memory: gates, substitutes, moved
// blocks, and where a sequence of fields is placed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "frame/frame.h"
#include "support/test_support.h"
#include "vorufi/version.h"

namespace {

using namespace vorufi::frame;
using vorufi::platform::MemoryFile;
using vorufi::platform::TextModeFile;
using vt::Bytes;

// Each row gives an offset and width, the index of its pointer in the caller's list, a version
// gate and what to use when the gate fails. Row 1 starts at 18, where row 0 ends (16 + 2). Row 2
// is two int16 values: read at 40 from 0.59 on, at 60 from 0.2 up to 0.59, and filled with 7, 7
// below 0.2.
constexpr Row kRows[] = {
    {{16, 2}, 0},                                  // always there
    {{18, 4}, 1, since(0.34f), f32(1.5f)},          // follows without a seek
    {Place{40, 4}.moved(60, 0.59f), 2, since(0.2f), i16(7, 2)}, // moved in 0.59
    {{50, 2}, 3, above(0.03f), untouched},
};

// -1 occurs neither in sample() nor among the substitutes, so a field that still holds it was not
// filled.
struct Out {
    int16_t first = -1;
    float second = -1;
    int16_t moved[2] = {-1, -1};
    int16_t strict = -1;
};

// The image is taken by value, so stamping the version at offset 0 leaves the caller's copy alone.
// The pointers stand in the order of the row indices.
Out read_with(Bytes image, float version) {
    vt::put(image, 0, version);
    MemoryFile file(image);
    Cursor cursor(file);
    Out out;
    read_rows(cursor, cursor.version(), kRows, {&out.first, &out.second, out.moved, &out.strict});
    return out;
}

// The int16 units from 40 on hold their own offset or, for the second of a pair, one more than the
// first, so a value tells which place was read.
Bytes sample() {
    Bytes image(80, 0);
    vt::put<int16_t>(image, 16, 11);
    vt::put<float>(image, 18, 2.25f);
    vt::put<int16_t>(image, 40, 40);
    vt::put<int16_t>(image, 42, 41);
    vt::put<int16_t>(image, 60, 60);
    vt::put<int16_t>(image, 62, 61);
    vt::put<int16_t>(image, 50, 50);
    return image;
}

TEST(Engine, GatesChooseBetweenFileAndSubstitute) {
    struct Case {
        float version;
        float second;
        int16_t moved0, strict;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {FORMAT_VERSION, 2.25f, 40, 50},  // current positions
        {0.59f, 2.25f, 40, 50},  // the threshold itself passes >=
        {0.585f, 2.25f, 60, 50}, // below 0.59: the older position
        {0.34f, 2.25f, 60, 50},
        {0.33f, 1.5f, 60, 50},   // substitute
        {0.1f, 1.5f, 7, 50},
        {0.03f, 1.5f, 7, -1},    // fails the strict gate: untouched
        {nan, 1.5f, 7, -1},      // NaN is older than everything
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        Out out = read_with(sample(), c.version);
        EXPECT_EQ(out.first, 11);
        EXPECT_EQ(out.second, c.second);
        EXPECT_EQ(out.moved[0], c.moved0);
        // A substitute fills both elements with 7, while a read gives neighbours: 40 then 41, or
        // 60 then 61.
        EXPECT_EQ(out.moved[1], c.moved0 == 7 ? 7 : c.moved0 + 1);
        EXPECT_EQ(out.strict, c.strict);
    }
}

TEST(Engine, WritersUseCurrentPositionsAndHonourGatesOnlyWhenAsked) {
    for (bool honours : {false, true}) {
        SCOPED_TRACE(honours);
        // 0.25 passes the gates of rows 2 and 3 but not 0.34, so honouring the gates drops only b.
        Bytes image = vt::image_with_version(0.25f, 8);
        MemoryFile file(image);
        Cursor cursor(file);
        int16_t a = 1, moved[2] = {2, 3}, strict = 4;
        float b = 5;
        write_rows(cursor, cursor.version(), kRows, {&a, &b, moved, &strict}, honours);
        EXPECT_EQ(vt::get<int16_t>(image, 16), 1);
        EXPECT_EQ(vt::get<float>(image, 18), honours ? 0.0f : 5.0f); // since 0.34
        EXPECT_EQ(vt::get<int16_t>(image, 40), 2); // never the older position
        EXPECT_EQ(vt::get<int16_t>(image, 60), 0);
        EXPECT_EQ(vt::get<int16_t>(image, 50), 4);
        EXPECT_EQ(vt::get<int16_t>(image, 24), 0); // a gap reads back as zero
    }
}

// In text mode a translated byte shifts the fields that follow it without
// a seek, and no others.
TEST(Engine, OnlyFieldsThatDoNotFollowTheirPredecessorAreSought) {
    Bytes image = vt::image_with_version(FORMAT_VERSION, 8);
    TextModeFile file(std::make_unique<MemoryFile>(image));
    Cursor cursor(file);
    // The low byte goes first, so a is 01 0A and its 0A becomes 0D 0A: three bytes at 16 to 18,
    // pushing b to 19. No other field contains 0A.
    int16_t a = 0x0A01, moved[2] = {0x0202, 0x0303}, strict = 0x0404;
    float b;
    std::memcpy(&b, "\x05\x05\x05\x05", 4);
    write_rows(cursor, FORMAT_VERSION, kRows, {&a, &b, moved, &strict}, false);
    EXPECT_EQ(image[16], 0x01);
    EXPECT_EQ(image[17], 0x0D);
    EXPECT_EQ(image[18], 0x0A);
    EXPECT_EQ(vt::get<uint32_t>(image, 19), 0x05050505u); // b shifted by one
    EXPECT_EQ(vt::get<int16_t>(image, 40), 0x0202);        // sought: in place
}

TEST(Engine, FillsRenderTheirPattern) {
    uint8_t out[8];
    // 0xEE marks bytes not rendered: three int16 values take six bytes, and the last two must keep
    // the mark.
    std::memset(out, 0xEE, sizeof out);
    i16(0x0102, 3).render(out);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0x02, 0x01, 0x02, 0x01, 0x02, 0x01, 0xEE, 0xEE}));
    f32(100.0f).render(out);
    EXPECT_EQ(vt::get<float>(Bytes(out, out + 4), 0), 100.0f);
    const uint8_t text[] = {'a', 'b'};
    literal(text, 2).render(out + 6);
    EXPECT_EQ(out[7], 'b');
    std::memset(out, 0xEE, sizeof out);
    untouched.render(out);
    EXPECT_EQ(out[0], 0xEE);
}

TEST(Engine, TruncationTowardZeroAndTheLow16Bits) {
    EXPECT_EQ(truncate_i32(2.9f), 2);
    EXPECT_EQ(truncate_i32(-2.9f), -2);
    EXPECT_EQ(truncate_i32(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    // 3e9 is above INT32_MAX (2147483647) and gives the same result as NaN.
    EXPECT_EQ(truncate_i32(3e9f), INT32_MIN);
    EXPECT_EQ(truncate_i16(39.9f), 39);
    // 70000 fits in 32 bits, and keeping its low 16 leaves 4464.
    EXPECT_EQ(truncate_i16(70000.0f), static_cast<int16_t>(70000 - 65536));
}

TEST(Engine, TheVersionOfAFileTooShortToHoldOneIsNaN) {
    // The version is a four-byte float, so three bytes is the longest file that cannot hold one.
    for (size_t size : {0u, 1u, 3u}) {
        Bytes image(size, 0x3F);
        MemoryFile file(image);
        Cursor cursor(file);
        EXPECT_TRUE(std::isnan(cursor.version())) << size;
    }
}

} // namespace
