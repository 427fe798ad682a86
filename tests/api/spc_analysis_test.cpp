// The analysis sections and raw items: blocks at the caller's offset, the
// conditional writes, the two older region-of-interest forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

// Gives the largest float under a positive threshold, one step towards zero. Stamped into a file
// it lands just on the older side of a version limit, while the limit itself counts as newer:
// percentages read as 1.0 at below(0.2f) but as stored at 0.2f.
float below(float threshold) { return std::nextafter(threshold, 0.0f); }

// Each test gets a directory of its own. dir must stay declared above path, because members are
// initialized in declaration order and path is built from dir.
struct Analysis : ::testing::Test {
    vt::TempDir dir;
    std::string path = dir.path("s.spc");
    const char *p() const { return path.c_str(); }
    void write_image(const Bytes &image) { vt::write_file(path, image); }
};

// The caller's side of one region-of-interest block. Each array starts in its own range (a at
// 1000, b at 2000, c at 3000, d at 4000), so an array stored at the wrong place shows up as a
// wrong value.
struct Rois {
    int16_t count = -1;
    int16_t a[48], b[48], c[48];
    char labels[48][8];
    int16_t d[48], e[48];
    Rois() {
        for (int i = 0; i < 48; ++i) {
            a[i] = static_cast<int16_t>(1000 + i);
            b[i] = static_cast<int16_t>(2000 + i);
            c[i] = static_cast<int16_t>(3000 + i);
            d[i] = static_cast<int16_t>(4000 + i);
            // The cycle of seven includes -1 and 5, which lie outside the codes 0 to 4, so a round
            // trip shows whether the codes were altered on the way.
            e[i] = static_cast<int16_t>(i % 7 - 1); // -1 .. 5
            // All eight bytes are letters, with no terminating zero, so labels must be compared by
            // length and not as C strings.
            std::memset(labels[i], 'a' + i % 26, 8);
        }
    }
    fi_status read(const char *path, uint32_t offset = SPC_ROI_OFFSET) {
        return read_rois(1, offset, path, &count, a, b, c, labels, d, e);
    }
    fi_status write(const char *path, uint32_t offset = SPC_ROI_OFFSET) {
        return write_rois(1, offset, path, &count, a, b, c, labels, d, e);
    }
};

// In the file the block is the count, then a at +2, c at +6, d at +10, the 128-byte table at +14
// and b last at +142. This differs from the argument order a, b, c, d.
TEST_F(Analysis, BackgroundTableIsWrittenOnlyForAPositiveCount) {
    write_image(vt::image_with_version(FORMAT_VERSION, 3000, 0x77));
    int16_t count = 0;
    uint32_t a = 0xA, b = 0xB, c = 0xC, d = 0xD;
    uint8_t table[128];
    std::memset(table, 0x11, sizeof table);
    ASSERT_EQ(write_background(1, p(), SPC_BACKGROUND_OFFSET, &count, &a, &b, &c, &d, table), FI_OK);
    Bytes image = vt::read_file(path);
    EXPECT_EQ(vt::get<uint32_t>(image, 2226 + 2), 0xAu);
    EXPECT_EQ(vt::get<uint32_t>(image, 2226 + 6), 0xCu);
    EXPECT_EQ(vt::get<uint32_t>(image, 2226 + 10), 0xDu);
    // The first and last byte of the table, 14 + 127 = 141, still hold the fill, so a count of 0
    // skips the table. The field b behind it is written all the same, at its fixed place.
    EXPECT_EQ(image[2226 + 14], 0x77);
    EXPECT_EQ(image[2226 + 141], 0x77);
    EXPECT_EQ(vt::get<uint32_t>(image, 2226 + 142), 0xBu);

    count = 1;
    ASSERT_EQ(write_background(1, p(), SPC_BACKGROUND_OFFSET, &count, &a, &b, &c, &d, table), FI_OK);
    int16_t count_back;
    uint32_t a2, b2, c2, d2;
    uint8_t table_back[128];
    ASSERT_EQ(read_background(1, p(), SPC_BACKGROUND_OFFSET, &count_back, &a2, &b2, &c2, &d2,
                              table_back),
              FI_OK);
    EXPECT_EQ(count_back, 1);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
    EXPECT_EQ(d2, d);
    EXPECT_EQ(std::memcmp(table_back, table, 128), 0);

    // Before 0.12 the block ends with the table and bg_b reads as 1.
    image = vt::read_file(path);
    // Only the version changes here. The bytes of b are still 0xB in the file, so the 1 that comes
    // back is chosen by the version and not read from the block.
    vt::put(image, 0, below(0.12f));
    write_image(image);
    ASSERT_EQ(read_background(1, p(), SPC_BACKGROUND_OFFSET, &count_back, &a2, &b2, &c2, &d2,
                              table_back),
              FI_OK);
    EXPECT_EQ(b2, 1u);
    EXPECT_EQ(a2, a);
}

TEST_F(Analysis, PercentagesAndConcentrationBackgroundOfOlderFiles) {
    Bytes image = vt::image_with_version(below(0.2f), 3100, 0x40);
    write_image(image);
    float percents[64] = {};
    ASSERT_EQ(read_bg_percents(1, p(), SPC_BG_PERCENTS_OFFSET, percents), FI_OK);
    for (float f : percents) ASSERT_EQ(f, 1.0f);
    vt::put(image, 0, 0.2f);
    write_image(image);
    ASSERT_EQ(read_bg_percents(1, p(), SPC_BG_PERCENTS_OFFSET, percents), FI_OK);
    // The fill bytes come back unchanged once the version reaches 0.2. The last of the 64 entries
    // is compared by its bits, which shows that the whole array was moved.
    EXPECT_EQ(vt::bits(percents[63]), 0x40404040u);

    // The variables start at 9 and the file is filled with 0x40, so zeros can come neither from a
    // call that left them alone nor from the stored bytes.
    uint8_t flag = 9;
    uint32_t a = 9, b = 9;
    vt::put(image, 0, below(0.53f));
    write_image(image);
    ASSERT_EQ(read_concen_bg(1, p(), SPC_CONCEN_BG_OFFSET, &flag, &a, &b), FI_OK);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);

    vt::put(image, 0, 0.53f);
    write_image(image);
    uint8_t flag_in = 1;
    uint32_t a_in = 0x01020304u, b_in = 0x05060708u;
    ASSERT_EQ(write_concen_bg(1, p(), SPC_CONCEN_BG_OFFSET, &flag_in, &a_in, &b_in), FI_OK);
    Bytes written = vt::read_file(path);
    // The file holds a, b and then the one-byte flag, although the call takes the flag first. The
    // block is 9 bytes long, so the byte at 2381 keeps its fill.
    EXPECT_EQ(vt::get<uint32_t>(written, 2372), a_in);
    EXPECT_EQ(vt::get<uint32_t>(written, 2376), b_in);
    EXPECT_EQ(written[2380], 1);
    EXPECT_EQ(written[2381], 0x40);
    ASSERT_EQ(read_concen_bg(1, p(), SPC_CONCEN_BG_OFFSET, &flag, &a, &b), FI_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(a, a_in);
    EXPECT_EQ(b, b_in);
}

// The arrays follow the count at 638 without gaps: a at +2, b at +98, c at +194, d at +386 and e
// at +578, since 2 + 96 + 96 + 192 + 192 = 578.
TEST_F(Analysis, PeakIdentificationsArraysFollowAPositiveCountOnly) {
    write_image(vt::image_with_version(FORMAT_VERSION, 1400, 0x66));
    int16_t count = 0, a[48] = {1}, b[48] = {2}, e[48] = {5};
    uint8_t c[192] = {3}, d[192] = {4};
    ASSERT_EQ(write_peak_id(1, p(), SPC_PEAK_ID_OFFSET, &count, a, b, c, d, e), FI_OK);
    Bytes image = vt::read_file(path);
    EXPECT_EQ(vt::get<int16_t>(image, 638), 0);
    EXPECT_EQ(image[640], 0x66);

    // The reader moves every array whatever the count.
    int16_t count_back = -1, a2[48], b2[48], e2[48];
    uint8_t c2[192], d2[192];
    ASSERT_EQ(read_peak_id(1, p(), SPC_PEAK_ID_OFFSET, &count_back, a2, b2, c2, d2, e2), FI_OK);
    EXPECT_EQ(count_back, 0);
    // Two fill bytes of 0x66 make one 16-bit value. A caller must therefore go by the count,
    // because entries are delivered even when it is 0.
    EXPECT_EQ(a2[0], 0x6666);
    EXPECT_EQ(e2[47], 0x6666);

    count = 2;
    ASSERT_EQ(write_peak_id(1, p(), SPC_PEAK_ID_OFFSET, &count, a, b, c, d, e), FI_OK);
    ASSERT_EQ(read_peak_id(1, p(), SPC_PEAK_ID_OFFSET, &count_back, a2, b2, c2, d2, e2), FI_OK);
    EXPECT_EQ(count_back, 2);
    EXPECT_EQ(a2[0], 1);
    EXPECT_EQ(b2[0], 2);
    EXPECT_EQ(c2[0], 3);
    EXPECT_EQ(d2[0], 4);
    EXPECT_EQ(e2[0], 5);
    EXPECT_EQ(vt::get<int16_t>(vt::read_file(path), 638 + 578), 5);
}

TEST_F(Analysis, RoisAreWrittenInTheCurrentFormWithUnusedLabelsCleared) {
    // The image is stamped 0.05, an age whose labels are read as packed, yet the block is written
    // with labels at a fixed spacing of 8. The test has to raise the version before it can read
    // the block back as written.
    write_image(vt::image_with_version(0.05f, 2300, 0x55));
    Rois in;
    in.count = 3;
    ASSERT_EQ(in.write(p()), FI_OK);
    // The caller's labels of unused entries are zeroed, and so written.
    for (int i = 3; i < 48; ++i)
        for (int k = 0; k < 8; ++k) ASSERT_EQ(in.labels[i][k], 0) << i;
    EXPECT_EQ(in.labels[2][0], 'c');
    Bytes image = vt::read_file(path);
    EXPECT_EQ(vt::get<int16_t>(image, 1342), 3);
    EXPECT_EQ(vt::get<int16_t>(image, 1342 + 2), 1000);
    // Label 2 starts 16 bytes into the labels and keeps its 'c', while label 3 at +24 is the first
    // one not in use. After 48 labels come d at 290 + 384 = 674 and e at 770, and the block ends
    // at 866.
    EXPECT_EQ(image[1342 + 290 + 16], 'c');
    EXPECT_EQ(image[1342 + 290 + 24], 0);
    EXPECT_EQ(vt::get<int16_t>(image, 1342 + 674), 4000);
    EXPECT_EQ(vt::get<int16_t>(image, 1342 + 770), -1);
    EXPECT_EQ(image[1342 + 866], 0x55);

    // The current form delivers codes as stored.
    vt::put(image, 0, 0.07f);
    write_image(image);
    Rois out;
    // Filled with 'z' beforehand, so the zeros of the unused labels must have come from the file.
    for (auto &row : out.labels) std::memset(row, 'z', 8);
    ASSERT_EQ(out.read(p()), FI_OK);
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(out.e[0], -1);
    EXPECT_EQ(out.d[47], 4047);
    EXPECT_EQ(std::memcmp(out.labels, in.labels, sizeof in.labels), 0);
}

TEST_F(Analysis, RoiReadersAndTheWriterJudgeTheVersion) {
    write_image(vt::image_with_version(below(0.02f), 2300, 0x01));
    Rois r;
    r.count = 2;
    // Just under 0.02 both directions refuse. The write leaves the file byte for byte as it was,
    // and the read leaves the caller's count at 2.
    EXPECT_EQ(r.write(p()), FI_BAD_VERSION);
    EXPECT_EQ(vt::read_file(path), vt::image_with_version(below(0.02f), 2300, 0x01));
    EXPECT_EQ(r.read(p()), FI_BAD_VERSION);
    EXPECT_EQ(r.count, 2);

    // A count of 0 or less reads nothing more.
    for (int16_t stored : {int16_t{0}, int16_t{-3}}) {
        Bytes image = vt::image_with_version(FORMAT_VERSION, 2300, 0x01);
        vt::put<int16_t>(image, 1342, stored);
        write_image(image);
        // Two objects start out with identical arrays, so the second serves as the picture of what
        // the first held before the read. The count itself is delivered as stored, -3 included.
        Rois fresh, untouched;
        ASSERT_EQ(fresh.read(p()), FI_OK);
        EXPECT_EQ(fresh.count, stored);
        EXPECT_EQ(std::memcmp(fresh.a, untouched.a, sizeof fresh.a), 0);
        EXPECT_EQ(std::memcmp(fresh.e, untouched.e, sizeof fresh.e), 0);
    }
}

// An older block: count, a, b, c, then the labels packed with the padding
// given, then d and e: at +674 (above 0.02, where they may cover the last
// labels) or directly behind the labels (0.02). Returns where the labels
// ended.
size_t put_packed_rois(Bytes &image, uint32_t at, int16_t count, const int *padding,
                       bool at_674) {
    // The array b at +98 is not set and keeps the image's fill.
    vt::put<int16_t>(image, at, count);
    for (int i = 0; i < 48; ++i) {
        vt::put<int16_t>(image, at + 2 + 2 * i, static_cast<int16_t>(10 + i));
        vt::put<int16_t>(image, at + 194 + 2 * i, static_cast<int16_t>(30 + i));
    }
    size_t pos = at + 290;
    for (int i = 0; i < 48; ++i) {
        // Label i is eight letters starting at the i-th: "ABCDEFGH", "BCDEFGHI" and so on. Without
        // padding the labels end at +674, and each padding byte pushes that end further.
        for (int k = 0; k < 8; ++k) image[pos++] = static_cast<uint8_t>('A' + (i + k) % 26);
        for (int k = 0; k < padding[i]; ++k) image[pos++] = 0;
    }
    // With at_674 set, d and e are written after the labels and so replace any that padding has
    // pushed past +674.
    size_t rest = at_674 ? at + 674 : pos;
    for (int i = 0; i < 48; ++i) {
        vt::put<int16_t>(image, rest + 2 * i, static_cast<int16_t>(40 + i));
        // Odd entries hold 7. Even ones cycle through -1, 1, 3, 0 and 2, so valid and invalid
        // codes are mixed.
        vt::put<int16_t>(image, rest + 96 + 2 * i, static_cast<int16_t>(i % 2 ? 7 : i % 5 - 1));
    }
    return pos;
}

TEST_F(Analysis, PackedLabelsOfOlderFilesAreUnpacked) {
    int padding[48];
    for (int i = 0; i < 48; ++i) padding[i] = i % 3; // 0, 1 or 2 zero bytes
    // The padding sums to 50 bytes, so the labels run to +724 and d overwrites the last of them.
    // The checks below keep to labels well before that.
    padding[0] = 2;
    Bytes image = vt::image_with_version(0.05f, 2400, 0x01);
    put_packed_rois(image, 1342, 2, padding, true);
    write_image(image);
    Rois r;
    ASSERT_EQ(r.read(p()), FI_OK);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(std::string(r.labels[0], 8), std::string("ABCDEFG\0", 8));
    EXPECT_EQ(std::string(r.labels[1], 8), std::string("BCDEFGH\0", 8));
    // Label 10 starts 80 + 11 bytes into the labels, so it is found only if each padding before it
    // was skipped. It is unpacked although the count is 2, and as in the others its eighth letter
    // gives way to a zero.
    EXPECT_EQ(std::string(r.labels[10], 8), std::string("KLMNOPQ\0", 8));
    EXPECT_EQ(r.a[47], 57);
    EXPECT_EQ(r.c[0], 30);
    EXPECT_EQ(r.d[0], 40);
    EXPECT_EQ(r.d[47], 87);
    // Codes outside 0..4 become 0 for the entries in use only.
    EXPECT_EQ(r.e[0], 0); // stored -1
    EXPECT_EQ(r.e[1], 0); // stored 7
    // Entry 3 also holds 7, but with a count of 2 it is not in use and stays as stored.
    EXPECT_EQ(r.e[3], 7);
    EXPECT_EQ(r.e[2], 1);
}

TEST_F(Analysis, VersionTwoContinuesWhereThePackedLabelsEnd) {
    int padding[48];
    // Again 0, 1 or 2 bytes per label, 48 in all. The labels end at 290 + 384 + 48 = 722, so d[0]
    // reads as 40 only if all the padding was counted.
    for (int i = 0; i < 48; ++i) padding[i] = (i * 7) % 3;
    Bytes image = vt::image_with_version(0.02f, 2400, 0x01);
    put_packed_rois(image, 1342, 48, padding, false);
    write_image(image);
    Rois r;
    ASSERT_EQ(r.read(p()), FI_OK);
    EXPECT_EQ(r.d[0], 40);
    EXPECT_EQ(r.d[47], 87);
    for (int i = 0; i < 48; ++i) {
        int16_t stored = static_cast<int16_t>(i % 2 ? 7 : i % 5 - 1);
        ASSERT_EQ(r.e[i], stored >= 0 && stored <= 4 ? stored : 0) << i;
    }
    // Just above 0.02 the same bytes are taken from +674.
    vt::put(image, 0, std::nextafter(0.02f, 1.0f));
    write_image(image);
    Rois above;
    ASSERT_EQ(above.read(p()), FI_OK);
    // At +674 lie label bytes in this image, so the expected value is taken from the image itself
    // instead of being 40.
    EXPECT_EQ(above.d[0], vt::get<int16_t>(image, 1342 + 674));
}

// Three zero bytes after a label: two are padding, the third starts the
// next label.
TEST_F(Analysis, AThirdZeroByteStartsTheNextLabel) {
    Bytes image = vt::image_with_version(0.05f, 2400, 0x01);
    int padding[48] = {};
    put_packed_rois(image, 1342, 1, padding, true);
    // Rewrite the first two labels: "ABCDEFGH" 00 00 00 then "XYZ....."
    size_t at = 1342 + 290;
    // The 19 bytes include the literal's own terminating zero. Label 1 is the third zero followed
    // by "XYZWVUT", and its last byte T is then replaced by zero.
    std::memcpy(&image[at], "ABCDEFGH\0\0\0XYZWVUT", 19);
    write_image(image);
    Rois r;
    ASSERT_EQ(r.read(p()), FI_OK);
    EXPECT_EQ(std::string(r.labels[1], 8), std::string("\0XYZWVU\0", 8));
}

TEST_F(Analysis, StoredCountAboveTheArraysFixesOnlyTheirEntries) {
    int padding[48] = {};
    Bytes image = vt::image_with_version(0.05f, 2400, 0x01);
    put_packed_rois(image, 1342, 300, padding, true);
    write_image(image);
    // The 96 bytes are exactly 48 codes, so correcting codes up to the stored 300 would run into
    // the guard behind them. The count still arrives as 300, and a caller must bound it before
    // using it as an index.
    vt::Guarded e(96);
    Rois r;
    ASSERT_EQ(read_rois(1, SPC_ROI_OFFSET, p(), &r.count, r.a, r.b, r.c, r.labels, r.d,
                        static_cast<int16_t *>(e.data())),
              FI_OK);
    EXPECT_EQ(r.count, 300);
    EXPECT_TRUE(e.guards_intact());
}

TEST_F(Analysis, BlocksServeAnyOffsetOfAnyFile) {
    // The configuration file keeps its region-of-interest block at 1150.
    write_image(vt::image_with_version(FORMAT_VERSION, 1200));
    Rois in;
    in.count = 48;
    ASSERT_EQ(in.write(p(), 1150), FI_OK);
    // The file grows from 1200 bytes to the end of the block, 1150 + 866 = 2016.
    EXPECT_EQ(vt::read_file(path).size(), 1150u + 866u);
    Rois out;
    ASSERT_EQ(out.read(p(), 1150), FI_OK);
    EXPECT_EQ(out.count, 48);
    EXPECT_EQ(std::memcmp(out.labels, in.labels, sizeof in.labels), 0);
    EXPECT_EQ(std::memcmp(out.e, in.e, sizeof in.e), 0);
}

TEST_F(Analysis, ItemsMoveRawBytesAtAnyOffset) {
    uint32_t b = 0, c = 0;
    ASSERT_EQ(create_spc(1, p(), 0, &b, &c), FI_OK);
    int16_t item = -1;
    ASSERT_EQ(read_item(1, p(), &item, 2, 332), FI_OK);
    EXPECT_EQ(item, 0);

    const char bytes[] = "raw item";
    // The size 65544 is cut to its low 16 bits, 8, and the file is extended to 30000 + 8 bytes.
    ASSERT_EQ(write_item(1, p(), bytes, 0x10000 + 8, 30000), FI_OK); // low 16 bits: 8
    Bytes image = vt::read_file(path);
    ASSERT_EQ(image.size(), 30008u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[30000]), 8), "raw item");
    char back[8] = {};
    ASSERT_EQ(read_item(1, p(), back, 8, 30000), FI_OK);
    EXPECT_EQ(std::string(back, 8), "raw item");

    // Sizes of 0 or less move nothing.
    vt::Guarded none(64);
    EXPECT_EQ(read_item(1, p(), none.data(), -1, 0), FI_OK);
    // 0xFFFF is -1 as a signed 16-bit value, so it moves nothing. Taken as 65535 it would overrun
    // the 64 guarded bytes.
    EXPECT_EQ(read_item(1, p(), none.data(), 0xFFFF, 0), FI_OK);
    EXPECT_TRUE(none.untouched());
    EXPECT_EQ(write_item(1, p(), bytes, -8, 0), FI_OK);
    EXPECT_EQ(vt::read_file(path), image);

    // The reader checks the header; the writer does not.
    vt::write_file(path, vt::image_with_version(below(0.02f), 64));
    EXPECT_EQ(read_item(1, p(), none.data(), 4, 8), FI_BAD_VERSION);
    EXPECT_EQ(write_item(1, p(), bytes, 4, 8), FI_OK);
    EXPECT_EQ(read_item(1, dir.path("missing").c_str(), none.data(), 4, 8), FI_OPEN_FAILED);
    EXPECT_EQ(write_item(1, dir.path("missing").c_str(), bytes, 4, 8), FI_OPEN_FAILED);
    // A failed write leaves no new file behind, so the writer needs a file that exists.
    EXPECT_FALSE(vt::file_exists(dir.path("missing")));
}

} // namespace
