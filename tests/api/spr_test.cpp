// Project data: the project block behind the z-list block and the result
// lines appended to the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

// Checks the project block and the 256-byte result lines of a spectrum file through the read_spr
// and write_spr calls. A test lays down an image of a chosen size, calls the functions by path,
// then inspects raw bytes or reads the values back. The block holds the name at 20994, the root at
// 21250, the esig bytes at 21506 and the flag at 21618, so the first result line starts at 21620.
// The fixture only forms the path; a test has to write the file before the write calls can
// succeed.
struct Project : ::testing::Test {
    vt::TempDir dir;
    // Members are initialised in declaration order, so dir has to stand before path.
    std::string path = dir.path("p.spc");
    const char *p() const { return path.c_str(); }
};

TEST_F(Project, LineCountFollowsTheFileSize) {
    // The count is the number of whole 256-byte lines from 21620 on: 21875 leaves 255 bytes and
    // gives 0, 21876 leaves 256 and gives 1. A file that ends before 21620 gives 0, not a negative
    // number.
    const std::pair<size_t, int32_t> cases[] = {
        {20300, 0}, {21620, 0}, {21875, 0}, {21876, 1}, {21620 + 3 * 256 + 255, 3},
    };
    for (auto [size, lines] : cases) {
        SCOPED_TRACE(size);
        vt::write_file(path, Bytes(size, 0x20));
        // Starts at -1 so that an expected 0 must have been stored by the call.
        int32_t count = -1;
        ASSERT_EQ(read_spr_NumQuantLines(p(), &count), FI_OK);
        EXPECT_EQ(count, lines);
    }
}

TEST_F(Project, ProjectDataExtendsASpectrumToTheFirstLineAndResetsTheFlag) {
    vt::write_file(path, vt::image_with_version(FORMAT_VERSION, 20300, 0x33));
    char name[256] = "project", root[256] = "c:\\root";
    ASSERT_EQ(write_spr_projData(p(), name, root), FI_OK);
    Bytes image = vt::read_file(path);
    ASSERT_EQ(image.size(), size_t{RESULT_LINES_OFFSET});
    EXPECT_STREQ(reinterpret_cast<const char *>(&image[20994]), "project");
    EXPECT_STREQ(reinterpret_cast<const char *>(&image[21250]), "c:\\root");

    int16_t flag = -1;
    ASSERT_EQ(read_spr_QuantFlag(p(), &flag), FI_OK);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(write_spr_QuantFlag(p()), FI_OK);
    ASSERT_EQ(read_spr_QuantFlag(p(), &flag), FI_OK);
    EXPECT_EQ(flag, 1);
    // The flag is 1 at this point, so the 0 read next comes from this write and not from zero
    // filling when the file was extended.
    ASSERT_EQ(write_spr_projData(p(), name, root), FI_OK);
    ASSERT_EQ(read_spr_QuantFlag(p(), &flag), FI_OK);
    EXPECT_EQ(flag, 0);

    char back[256];
    ASSERT_EQ(read_spr_ProjName(p(), back), FI_OK);
    EXPECT_STREQ(back, "project");
    ASSERT_EQ(read_spr_root(p(), back), FI_OK);
    EXPECT_STREQ(back, "c:\\root");

    uint8_t esig[112], esig_back[112];
    for (int i = 0; i < 112; ++i) esig[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(write_spr_esig(p(), esig), FI_OK);
    ASSERT_EQ(read_spr_esig(p(), esig_back), FI_OK);
    EXPECT_EQ(std::memcmp(esig, esig_back, 112), 0);
    // The 112 bytes end at 21617, directly before the flag at 21618; one byte more would overwrite
    // it.
    EXPECT_EQ(vt::read_file(path)[21506 + 111], 111);
}

TEST_F(Project, ResultLinesAreAppendedAndReadBackByIndex) {
    vt::write_file(path, vt::image_with_version(FORMAT_VERSION, RESULT_LINES_OFFSET));
    char line[256];
    std::memset(line, 'x', sizeof line);
    std::string text(253, 'a');
    // Copies 253 characters and the NUL, the longest text that still leaves room for CR, LF and
    // NUL in 256 bytes.
    std::memcpy(line, text.c_str(), text.size() + 1);
    ASSERT_EQ(write_spr_QuantResult(p(), line), FI_OK);
    // The writer adds the line end in the caller's own buffer, so that buffer must be writable and
    // 256 bytes long.
    EXPECT_EQ(std::string(line), text + "\r\n");
    // Overwrites 7 bytes only. After the writer's CR, LF and NUL the text fills bytes 0 to 8, so
    // byte 9 is still an 'a' from the first line.
    std::strcpy(line, "second");
    ASSERT_EQ(write_spr_QuantResult(p(), line), FI_OK);

    Bytes image = vt::read_file(path);
    ASSERT_EQ(image.size(), size_t{RESULT_LINES_OFFSET} + 2 * 256);
    EXPECT_EQ(image[RESULT_LINES_OFFSET + 253], '\r');
    EXPECT_EQ(image[RESULT_LINES_OFFSET + 254], '\n');
    EXPECT_EQ(image[RESULT_LINES_OFFSET + 255], 0);
    // Behind the NUL, whatever the caller's buffer held.
    EXPECT_EQ(image[RESULT_LINES_OFFSET + 256 + 9], 'a');

    int32_t count = 0;
    ASSERT_EQ(read_spr_NumQuantLines(p(), &count), FI_OK);
    EXPECT_EQ(count, 2);
    char back[256];
    ASSERT_EQ(read_spr_QuantResult(p(), back, 0), FI_OK);
    EXPECT_EQ(std::string(back), text + "\r\n");
    ASSERT_EQ(read_spr_QuantResult(p(), back, 1), FI_OK);
    EXPECT_EQ(std::string(back), "second\r\n");
    // Two lines exist, so 2 is the first index past the end. An index outside the range still
    // returns FI_OK and leaves the buffer alone; the status does not tell a caller that no line
    // was delivered.
    for (int32_t index : {2, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(index);
        vt::Guarded untouched(256);
        ASSERT_EQ(read_spr_QuantResult(p(), untouched.data(), index), FI_OK);
        EXPECT_TRUE(untouched.untouched());
    }
}

// The line has room for 253 characters; a longer text, or a buffer with
// no NUL at all, is cut there, and nothing past the buffer is touched.
TEST_F(Project, OverlongResultTextIsCutToTheLine) {
    vt::write_file(path, vt::image_with_version(FORMAT_VERSION, RESULT_LINES_OFFSET));
    // All 256 bytes are 'q' with no NUL, so the writer has to stop looking for the end of the text
    // by itself.
    vt::Guarded line(256, 'q');
    ASSERT_EQ(write_spr_QuantResult(p(), line.data()), FI_OK);
    EXPECT_TRUE(line.guards_intact());
    const uint8_t *bytes = line.bytes();
    EXPECT_EQ(bytes[252], 'q');
    EXPECT_EQ(bytes[253], '\r');
    EXPECT_EQ(bytes[254], '\n');
    EXPECT_EQ(bytes[255], 0);
    Bytes image = vt::read_file(path);
    ASSERT_EQ(image.size(), size_t{RESULT_LINES_OFFSET} + 256);
    EXPECT_EQ(std::memcmp(&image[RESULT_LINES_OFFSET], bytes, 256), 0);
}

TEST_F(Project, LinesGoToTheEndOfAShortFileOffTheGrid) {
    vt::write_file(path, Bytes(20300, 0));
    char line[256] = "early";
    ASSERT_EQ(write_spr_QuantResult(p(), line), FI_OK);
    Bytes image = vt::read_file(path);
    // The line goes to the end of the file, at 20300, and is not moved up to 21620. The new size
    // of 20556 is still below 21620, which is why the count below stays 0.
    ASSERT_EQ(image.size(), 20300u + 256u);
    EXPECT_STREQ(reinterpret_cast<const char *>(&image[20300]), "early\r\n");
    int32_t count = -1;
    ASSERT_EQ(read_spr_NumQuantLines(p(), &count), FI_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(Project, NoFunctionCreatesTheFileOrChangesTheCallersBuffersOnFailure) {
    vt::Guarded buffer(256);
    int32_t count = 5;
    int16_t flag = 5;
    EXPECT_EQ(read_spr_ProjName(p(), buffer.data()), FI_OPEN_FAILED);
    EXPECT_EQ(read_spr_NumQuantLines(p(), &count), FI_OPEN_FAILED);
    EXPECT_EQ(read_spr_QuantFlag(p(), &flag), FI_OPEN_FAILED);
    // On success this call would add CR and LF to the buffer, so the file must be opened before
    // the buffer is edited.
    EXPECT_EQ(write_spr_QuantResult(p(), buffer.data()), FI_OPEN_FAILED);
    EXPECT_EQ(write_spr_QuantFlag(p()), FI_OPEN_FAILED);
    EXPECT_EQ(write_spr_projData(p(), buffer.data(), buffer.data()), FI_OPEN_FAILED);
    EXPECT_TRUE(buffer.untouched());
    EXPECT_EQ(count, 5);
    EXPECT_EQ(flag, 5);
    EXPECT_FALSE(vt::file_exists(path));
}

// No version is read: a file with none at all serves as well.
TEST_F(Project, VersionPlaysNoPart) {
    // One full line behind 21620 makes index 0 valid, while the zeroed start of the file gives a
    // version of 0.0.
    Bytes image(21620 + 256, 0);
    vt::put<int16_t>(image, 21618, 7);
    image[21620] = 'L';
    vt::write_file(path, image);
    int16_t flag = 0;
    ASSERT_EQ(read_spr_QuantFlag(p(), &flag), FI_OK);
    EXPECT_EQ(flag, 7);
    char line[256] = {};
    ASSERT_EQ(read_spr_QuantResult(p(), line, 0), FI_OK);
    EXPECT_EQ(line[0], 'L');
}

} // namespace
