// The standards file: its defaults, the method and table sections, and
// the header check of both readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

// Checks the standards file through its creators, readers and writers, mostly by comparing whole
// file images. The tested layout has the version at 0, a caller's word at 4, four parameter words
// from 64, the method at 80 and 240 four-byte values from 128 to 1087. Table holds the output of
// read_std_table and starts with every byte at 0xC3, so a read that delivers nothing can be told
// from one that stores zeros. Tests build an expected image, change the bytes a call should
// change, and compare it with the file.
struct Table {
    uint32_t p1 = 0xC3C3C3C3u, p2 = 0xC3C3C3C3u, p3 = 0xC3C3C3C3u, p4 = 0xC3C3C3C3u;
    uint8_t values[STD_VALUES_SIZE];
    Table() { std::memset(values, 0xC3, sizeof values); }
    fi_status read(const std::string &path) {
        return read_std_table(1, path.c_str(), &p1, &p2, &p3, &p4, values);
    }
    // Compares with a newly built Table, so it tells whether a read stored anything, provided that
    // the file's own data is not 0xC3 throughout.
    bool untouched() const {
        Table fresh;
        return p1 == fresh.p1 && p2 == fresh.p2 && p3 == fresh.p3 && p4 == fresh.p4 &&
               std::memcmp(values, fresh.values, sizeof values) == 0;
    }
};

// The factor 37 is odd, so the bytes repeat only after 256 positions (5, 42, 79 and so on) and
// data moved to a wrong offset shows up.
Bytes patterned(size_t size) {
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 37 + 5);
    return image;
}

struct Std : ::testing::Test {
    vt::TempDir dir;
    std::string path = dir.path("s.std");
};

// The defaults mix float and integer bit patterns; every byte that has no
// default keeps its content over an existing file and is zero in a new one.
TEST_F(Std, CreateDefStdWritesExactlyItsDefaults) {
    // The new-file case has to run first, while the directory is still empty; the second pass then
    // overwrites the same path.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a longer file" : "new file");
        // The last default ends at 1088, so with 1200 old bytes the comparison also proves that
        // the creator does not cut the file.
        Bytes expected = existing ? patterned(1200) : Bytes(STD_DEFAULT_FILE_SIZE, 0);
        if (existing) vt::write_file(path, expected);
        ASSERT_EQ(create_def_std(1, path.c_str(), 0x0BADF00Du), FI_OK);
        vt::put(expected, 0, FORMAT_VERSION);
        vt::put<uint32_t>(expected, 4, 0x0BADF00Du);
        vt::put<uint32_t>(expected, 64, 0x41700000u); // 15.0
        vt::put<uint32_t>(expected, 68, 0);
        vt::put<uint32_t>(expected, 72, 0x420C0000u); // 35.0
        vt::put<uint32_t>(expected, 76, 1);           // the integer 1
        vt::put<int16_t>(expected, 80, 1);
        for (size_t i = 0; i < 240; ++i) vt::put<uint32_t>(expected, 128 + 4 * i, 0x3F800000u);
        EXPECT_EQ(vt::read_file(path), expected);
    }

    Table t;
    ASSERT_EQ(t.read(path), FI_OK);
    // The parameters travel as raw 32-bit words. The first and third hold float bits, the fourth
    // the integer 1, so converting them all as floats would be wrong.
    EXPECT_EQ(vt::from_bits(t.p1), 15.0f);
    EXPECT_EQ(t.p2, 0u);
    EXPECT_EQ(vt::from_bits(t.p3), 35.0f);
    EXPECT_EQ(t.p4, 1u);
    // Offset 956 is the last of the 240 values, 239 * 4.
    EXPECT_EQ(vt::get<float>(Bytes(t.values, t.values + 960), 956), 1.0f);
    int16_t method = 0;
    ASSERT_EQ(read_std_method(1, path.c_str(), &method), FI_OK);
    EXPECT_EQ(method, 1);
}

TEST_F(Std, SectionsRoundTripAndTouchOnlyTheirOwnBytes) {
    ASSERT_EQ(create_def_std(1, path.c_str(), 0), FI_OK);
    // This image is carried through the test: each write is applied to it as well, so a stray byte
    // from either writer breaks the next comparison.
    Bytes expected = vt::read_file(path);

    const int16_t method = -1234;
    ASSERT_EQ(write_std_method(1, path.c_str(), &method), FI_OK);
    vt::put(expected, 80, method);
    EXPECT_EQ(vt::read_file(path), expected);

    // Four different words reveal swapped arguments or offsets.
    const uint32_t p[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    Bytes values = patterned(STD_VALUES_SIZE);
    ASSERT_EQ(write_std_table(1, path.c_str(), &p[0], &p[1], &p[2], &p[3], values.data()), FI_OK);
    for (int i = 0; i < 4; ++i) vt::put(expected, 64 + 4 * i, p[i]);
    std::copy(values.begin(), values.end(), expected.begin() + 128);
    EXPECT_EQ(vt::read_file(path), expected);

    Table t;
    ASSERT_EQ(t.read(path), FI_OK);
    EXPECT_EQ((std::vector<uint32_t>{t.p1, t.p2, t.p3, t.p4}), (std::vector<uint32_t>(p, p + 4)));
    EXPECT_EQ(Bytes(t.values, t.values + STD_VALUES_SIZE), values);
    int16_t got = 0;
    ASSERT_EQ(read_std_method(1, path.c_str(), &got), FI_OK);
    EXPECT_EQ(got, method);
}

TEST_F(Std, ReadersJudgeTheHeaderAndMoveOnlyWhatTheFileHolds) {
    struct Case {
        const char *what;
        Bytes file;
        fi_status status;
    };
    Bytes bare;
    ASSERT_EQ(create_std(1, path.c_str(), 0), FI_OK);
    bare = vt::read_file(path);
    // 1088 bytes hold both sections in full, so these two files can be refused only for their
    // version. NaN compares false with any number, so a plain "less than the minimum" test would
    // let it through.
    Bytes old = patterned(1088), nan = patterned(1088);
    vt::put(old, 0, 0.01f);
    vt::put(nan, 0, std::numeric_limits<float>::quiet_NaN());
    const Case cases[] = {
        {"empty", {}, FI_BAD_VERSION},
        {"three bytes", {0xF6, 0x28, 0x1C}, FI_BAD_VERSION},
        {"version 0.01", old, FI_BAD_VERSION},
        {"version NaN", nan, FI_BAD_VERSION},
        {"header only, from create_std", bare, FI_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vt::write_file(path, c.file);
        Table t;
        EXPECT_EQ(t.read(path), c.status);
        // This holds for the FI_OK case too: the bare file ends before the sections, so the
        // caller's values stay as they were although the status reports success.
        EXPECT_TRUE(t.untouched());
        int16_t method = 0x3C3C;
        EXPECT_EQ(read_std_method(1, path.c_str(), &method), c.status);
        EXPECT_EQ(method, 0x3C3C);
    }
}

TEST_F(Std, AMissingFileIsNeitherReadNorWrittenNorCreated) {
    Table t;
    EXPECT_EQ(t.read(path), FI_OPEN_FAILED);
    EXPECT_TRUE(t.untouched());
    int16_t method = 3;
    EXPECT_EQ(read_std_method(1, path.c_str(), &method), FI_OPEN_FAILED);
    // Only the creators make a file; the section writers need one that is already there.
    EXPECT_EQ(write_std_method(1, path.c_str(), &method), FI_OPEN_FAILED);
    EXPECT_EQ(write_std_table(1, path.c_str(), &t.p1, &t.p2, &t.p3, &t.p4, t.values),
              FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(path));
    // A creator makes the file but not the directory above it.
    EXPECT_EQ(create_def_std(1, dir.path("no-such-dir/s.std").c_str(), 0), FI_OPEN_FAILED);
}

} // namespace
