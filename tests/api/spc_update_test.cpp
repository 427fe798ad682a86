// The spectrum upgrade: old files made byte by byte, upgraded, and checked
// through the readers, as bytes, and against the same composition of
// section calls made one export at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

// Builds old spectrum files in memory, upgrades them with spc_update and checks the outcome. One
// test compares the bytes with upgrade_by_exports, which reads every section through the exports,
// recreates the file and writes the sections back; the others look at single sections through the
// readers or at fixed offsets. The order in that composition matters, since the old values have to
// be in memory before the file is recreated. This value becomes the header word at offset 4, which
// makes a rewritten header recognisable.
constexpr uint32_t kHeaderValue = 0x48454144u;

// A spectrum file as an older release wrote it: every section filled with
// recognisable values, in the encodings of `version`.
Bytes old_spectrum(float version, uint32_t data_offset = CHANNEL_DATA_OFFSET) {
    // 20300 bytes end before the float at 20736 and the z list at 20800, which with_z_list adds
    // for the releases that have them.
    Bytes image(20300, 0);
    // The pattern leaves non-zero bytes in most places not set below, so a field that the upgrade
    // should clear or replace does not pass by being zero already.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
    vt::put(image, 0, version);
    vt::put<uint32_t>(image, 4, 0x04040404u);
    vt::put<uint32_t>(image, 16, 0x16161616u); // item_a
    vt::put<uint32_t>(image, 20, 0x20202020u); // item_b
    vt::put<int32_t>(image, 28, static_cast<int32_t>(data_offset));
    vt::put<int16_t>(image, 32, 5);
    // Five channels hold -1, 99, 199, 299 and 399. Their 20 bytes must lie inside the image at
    // whatever offset the caller passes.
    for (int i = 0; i < 5; ++i) vt::put<int32_t>(image, data_offset + 4 * i, 100 * i - 1);
    std::memcpy(&image[64], "old label", 10);
    vt::put<int16_t>(image, 332, 0x3333); // item_c
    vt::put<int32_t>(image, 384, 12);
    vt::put<int16_t>(image, 388, 39);
    vt::put<int16_t>(image, 390, 7);
    // The field at 392 is a float from 0.07 on and an integer before. 6.5 cannot survive a detour
    // through an integer, so a wrong choice of encoding shows.
    if (version >= 0.07f)
        vt::put<float>(image, 392, 6.5f);
    else
        vt::put<int32_t>(image, 392, 6);
    vt::put<uint32_t>(image, 396, 0xEEEEu);
    vt::put<uint32_t>(image, 400, 0xFFFFu);
    vt::put<int16_t>(image, 404, 30);
    vt::put<int16_t>(image, 406, 60);
    vt::put<float>(image, 408, 2.5f);
    vt::put<int16_t>(image, 412, 4);
    // Present in every version built here, although readers deliver this word only from 0.57 on.
    vt::put<int16_t>(image, 442, 0x0101);
    vt::put<int32_t>(image, 444, 3);
    // Zero makes the reader put in its own defaults, 20 at block offset 4 and 1 at block offset
    // 20, which the upgrade then stores.
    vt::put<float>(image, 448 + 4, 0.0f); // the parameters block's defaulted floats
    vt::put<float>(image, 448 + 20, 0.0f);
    vt::put<uint32_t>(image, 582, 0x58585858u); // item_d
    vt::put<int16_t>(image, 638, 2);            // peak identifications
    vt::put<int16_t>(image, 1342, 2);           // regions of interest
    vt::put<int16_t>(image, 2226, 1);           // background
    vt::put<int16_t>(image, 2430, 2);           // display labels
    // Set even for versions without a z list, so an upgrade that copied it blindly would announce
    // a list that is not there.
    vt::put<int32_t>(image, 2812, 1);           // z-list flag
    return image;
}

// 0.58 on: a z list at 20800 behind the float form of parameters_b.
Bytes with_z_list(Bytes image) {
    // Growing with zeros leaves the second z-list array, from 20898 on, empty.
    image.resize(21000, 0);
    // Differs from the integer 39 at 388, so a test can tell which of the two forms was read.
    vt::put<float>(image, 20736, 39.75f);
    vt::put<int16_t>(image, 20800, 2);
    vt::put<int16_t>(image, 20802, 26);
    vt::put<int16_t>(image, 20804, 29);
    return image;
}

// The upgrade as a caller would compose it from the exports, in the order
// and with the starting values the upgrade has always used.
void upgrade_by_exports(const char *path, uint32_t header_value) {
    // The version has to be taken before create_spc overwrites it, because the z-list flag further
    // down depends on it.
    float v;
    uint8_t first[4];
    FILE *f = std::fopen(path, "rb");
    ASSERT_TRUE(f && std::fread(first, 1, 4, f) == 4);
    std::fclose(f);
    std::memcpy(&v, first, 4);

    // These starting values are part of the result: the statuses of the reads are ignored, so
    // whatever a reader leaves alone, for instance in a truncated file, is written into the new
    // file as it stands here. Changing one breaks the byte comparison with spc_update.
    int16_t item_c = 0;
    uint8_t item_a[4] = {}, item_b[4] = {}, item_d[4] = {};
    int16_t bg_count = 0;
    int32_t bg_a = 1, bg_b = 1, bg_c = 0;
    float bg_d = 20.0f;
    uint8_t bg_table[128] = {};
    uint8_t concen_flag = 0;
    int32_t concen_a = 0, concen_b = 0;
    std::vector<float> percents(64, 1.0f);
    uint8_t block[92] = {};
    float pa = 10.0f, pb = 40.0f, pd = 0.0f;
    int16_t pc = 3;
    int32_t pe = 200, pf = 0;
    char label[256] = {};
    int16_t disp_count = 0, disp_a[10] = {};
    char disp_texts[320] = {};
    uint8_t disp_b[40] = {};
    int16_t xa = 45, xb = 45, xd = 0;
    float xc = 10.0f;
    int32_t ma = 0, mb = 0;
    int16_t channel_count = 0;
    std::vector<int32_t> channels(MAX_CHANNELS);
    int16_t peak_count = 0, peak_a[48], peak_b[48], peak_e[48] = {};
    for (int i = 0; i < 48; ++i) peak_a[i] = peak_b[i] = 1;
    uint8_t peak_c[192] = {}, peak_d[192] = {};
    int16_t roi_count = 0, roi_a[48] = {}, roi_b[48] = {}, roi_c[48] = {}, roi_d[48] = {},
            roi_e[48] = {};
    char roi_labels[384] = {};
    // The 1 is kept where read_analyzer_type leaves the caller's value alone, as it does for
    // 0.555.
    int32_t type = 1, z_flag = 0;

    read_item(1, path, &item_c, 2, 332);
    read_item(1, path, item_a, 4, 16);
    read_item(1, path, item_b, 4, 20);
    read_item(1, path, item_d, 4, 582);
    read_background(1, path, 2226, &bg_count, &bg_a, &bg_b, &bg_c, &bg_d, bg_table);
    read_concen_bg(1, path, 2372, &concen_flag, &concen_a, &concen_b);
    read_bg_percents(1, path, 2816, percents.data());
    read_spc_parameters2(1, path, block, &pa, &pb, &pc, &pd, &pe, &pf);
    read_spc_spect_label(1, path, label);
    read_spc_disp_labels(1, path, &disp_count, disp_texts, disp_a, disp_b);
    read_spc_xrf_parm(1, path, &xa, &xb, &xc, &xd);
    read_spc_mdx_parm(1, path, &ma, &mb);
    read_spc_data(1, path, &channel_count, channels.data());
    read_peak_id(1, path, 638, &peak_count, peak_a, peak_b, peak_c, peak_d, peak_e);
    read_rois(1, 1342, path, &roi_count, roi_a, roi_b, roi_c, roi_labels, roi_d, roi_e);
    read_analyzer_type(1, path, &type);
    // Older files may hold any bytes at 2812, so below 0.58 the flag stays 0 and the upgraded file
    // reports no list.
    if (v >= 0.58f) read_item(1, path, &z_flag, 4, 2812);

    // Everything read so far is held only in memory from here on. The z-list entries and the
    // escape word at 442 are neither read nor written by this function; they reach the upgraded
    // file because recreating it leaves those bytes in place.
    create_spc(1, path, header_value, item_a, item_b);

    write_item(1, path, &item_c, 2, 332);
    write_item(1, path, item_a, 4, 16);
    write_item(1, path, item_b, 4, 20);
    write_item(1, path, item_d, 4, 582);
    write_background(1, path, 2226, &bg_count, &bg_a, &bg_b, &bg_c, &bg_d, bg_table);
    write_concen_bg(1, path, 2372, &concen_flag, &concen_a, &concen_b);
    write_bg_percents(1, path, 2816, percents.data());
    // The second float, pb, goes out in two forms: the integer at 388 and a float at 20736.
    write_spc_parameters2(1, path, block, &pa, &pb, &pc, &pd, &pe, &pf);
    write_spc_spect_label(1, path, label);
    write_spc_disp_labels(1, path, &disp_count, disp_texts, disp_a, disp_b);
    write_spc_xrf_parm(1, path, &xa, &xb, &xc, &xd);
    write_spc_mdx_parm(1, path, &ma, &mb);
    write_spc_data(1, path, &channel_count, channels.data());
    write_peak_id(1, path, 638, &peak_count, peak_a, peak_b, peak_c, peak_d, peak_e);
    write_rois(1, 1342, path, &roi_count, roi_a, roi_b, roi_c, roi_labels, roi_d, roi_e);
    write_analyzer_type(1, path, &type);
    // Written for every version, so a stray 1 from a file older than 0.58 is replaced by 0.
    write_item(1, path, &z_flag, 4, 2812);
}

struct Update : ::testing::Test {
    vt::TempDir dir;
    std::string path = dir.path("old.spc");
    const char *p() const { return path.c_str(); }
    // Replaces the file with old and upgrades it in place. A failed ASSERT ends only this helper,
    // not the test that called it.
    void upgrade(const Bytes &old) {
        vt::write_file(path, old);
        ASSERT_EQ(spc_update(1, p(), kHeaderValue), FI_OK);
    }
};

// Packed labels (0.05), channels elsewhere (0.30), and the releases around
// the z list, the escape flag and the analyzer type.
TEST_F(Update, BytesAreThoseOfTheCompositionOfSectionCalls) {
    Bytes packed = old_spectrum(0.05f);
    // The labels start 290 bytes into the block, which fits the 2-byte count and three arrays of
    // 48 16-bit values: 2 + 3 * 96. The explicit length of 19 is needed because the text contains
    // NULs.
    std::memcpy(&packed[1342 + 290], "ABCDEFGH\0\0IJKLMNOP\0", 19);
    const std::pair<const char *, Bytes> files[] = {
        {"0.02", old_spectrum(0.02f)},
        {"0.05 packed labels", packed},
        {"0.30 channels at 4000", old_spectrum(0.30f, 4000)},
        {"0.45", old_spectrum(0.45f)},
        {"0.56", old_spectrum(0.56f)},
        {"0.57", old_spectrum(0.57f)},
        {"0.58 z list", with_z_list(old_spectrum(0.58f))},
        {"0.60 project", [] {
             Bytes b = with_z_list(old_spectrum(0.60f));
             // The bytes from 21000 to 22131 become 'r', so data behind the z list takes part in
             // the comparison.
             b.resize(21620 + 2 * 256, 'r');
             return b;
         }()},
        {"0.45 short", [] {
             Bytes b = old_spectrum(0.45f);
             // Cuts off regions, background, display labels and everything later, so the starting
             // values decide much of the result.
             b.resize(1000);
             return b;
         }()},
    };
    std::string reference = dir.path("ref.spc");
    for (const auto &[name, old] : files) {
        SCOPED_TRACE(name);
        // Both routes begin with the same old bytes but work on separate paths, so neither sees
        // the other's output.
        vt::write_file(reference, old);
        upgrade_by_exports(reference.c_str(), kHeaderValue);
        // The upgraded file names the path it was upgraded under.
        Bytes expected = vt::read_file(reference);
        upgrade(old);
        Bytes actual = vt::read_file(path);
        ASSERT_EQ(actual.size(), expected.size());
        // The two stored names differ by design, so their 256 bytes are blanked in both images.
        // The upgrade writes a float at 20736, so both files reach past this range.
        std::memset(&expected[20224], 0, 256);
        std::memset(&actual[20224], 0, 256);
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(Update, OldSectionsComeOutInTheCurrentForm) {
    upgrade(old_spectrum(0.45f));
    Bytes image = vt::read_file(path);
    // Comparing bit patterns demands the exact stored version word.
    EXPECT_EQ(vt::bits(vt::get<float>(image, 0)), vt::bits(FORMAT_VERSION));
    EXPECT_EQ(vt::get<uint32_t>(image, 4), kHeaderValue);
    // create_spc and write_item receive the same two items, so the words at 8 and 12 have to
    // repeat those at 16 and 20.
    EXPECT_EQ(vt::get<uint32_t>(image, 8), vt::get<uint32_t>(image, 16));
    EXPECT_EQ(vt::get<uint32_t>(image, 12), vt::get<uint32_t>(image, 20));
    EXPECT_EQ(vt::get<int16_t>(image, 332), 0x3333);
    EXPECT_EQ(vt::get<uint32_t>(image, 582), 0x58585858u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[20224])), path);

    int16_t xa, xb, xd;
    float xc;
    ASSERT_EQ(read_spc_xrf_parm(1, p(), &xa, &xb, &xc, &xd), FI_OK);
    EXPECT_EQ(xa, 30);
    EXPECT_EQ(xc, 2.5f);
    int32_t type = -1;
    ASSERT_EQ(read_analyzer_type(1, p(), &type), FI_OK);
    // The old file stores 3, but a 0.45 file delivers 0 for the type, and that delivered value is
    // what gets written.
    EXPECT_EQ(type, 0);
    int16_t z_count = -1, z[48];
    // One array can serve for both outputs since only the count is examined.
    ASSERT_EQ(read_spc_zlist(1, p(), &z_count, z, z), FI_OK);
    EXPECT_EQ(z_count, 0);
    uint8_t block[92];
    float a, b, d;
    int16_t c;
    uint32_t e, f;
    ASSERT_EQ(read_spc_parameters2(1, p(), block, &a, &b, &c, &d, &e, &f), FI_OK);
    // Comes from the integer 12 at 384, handed back as a float.
    EXPECT_EQ(a, 12.0f);
    EXPECT_EQ(b, 39.0f); // the former integer at 388, now also a float at 20736
    EXPECT_EQ(vt::get<float>(image, 20736), 39.0f);
    EXPECT_EQ(d, 6.5f);
    // The readers' defaults of the block were written back.
    EXPECT_EQ(vt::get<float>(image, 448 + 4), 20.0f);
    EXPECT_EQ(vt::get<float>(image, 448 + 20), 1.0f);
}

TEST_F(Update, ChannelsMoveToTheirCurrentPlace) {
    upgrade(old_spectrum(0.30f, 4000));
    Bytes image = vt::read_file(path);
    EXPECT_EQ(vt::get<int32_t>(image, 28), CHANNEL_DATA_OFFSET);
    // The word at 24 marks the end of the channel data: five channels of 4 bytes put it 20 past
    // the start.
    EXPECT_EQ(vt::get<int32_t>(image, 24), CHANNEL_DATA_OFFSET + 20);
    int16_t count = 0;
    int32_t values[MAX_CHANNELS];
    ASSERT_EQ(read_spc_data(1, p(), &count, values), FI_OK);
    ASSERT_EQ(count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], 100 * i - 1);
}

TEST_F(Update, PackedLabelsAreRewrittenUnpacked) {
    Bytes old = old_spectrum(0.05f);
    std::memcpy(&old[1342 + 290], "ABCDEFGH\0\0IJKLMNOP\0", 19);
    vt::put<int32_t>(old, 392, 6); // parameters_d, an integer before 0.07
    upgrade(old);
    Bytes image = vt::read_file(path);
    // The length of 16 keeps the embedded NULs in the comparison. Labels now sit 8 bytes apart
    // instead of 10 and always end in NUL, so the eighth letters H and P are dropped.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[1342 + 290]), 16),
              std::string("ABCDEFG\0IJKLMNO\0", 16));
    EXPECT_EQ(vt::get<float>(image, 392), 6.0f);
    int16_t count, a[48], b[48], c[48], d[48], e[48];
    char labels[48][8];
    ASSERT_EQ(read_rois(1, SPC_ROI_OFFSET, p(), &count, a, b, c, labels, d, e), FI_OK);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(labels[1], "IJKLMNO");
    // Slots beyond the count of 2 must be empty and not show leftover pattern bytes.
    for (int i = 2; i < 48; ++i) ASSERT_EQ(labels[i][0], 0) << i;
    // The old image never sets these values and leaves pattern bytes there, yet they must come
    // back between 0 and 4.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(e[i] >= 0 && e[i] <= 4);
}

TEST_F(Update, ZListFlagIsCarriedFromTheReleaseThatHasIt) {
    upgrade(with_z_list(old_spectrum(0.58f)));
    int16_t count = -1, a[48], b[48];
    ASSERT_EQ(read_spc_zlist(1, p(), &count, a, b), FI_OK);
    EXPECT_EQ(count, 2);
    // The upgrade carries only the flag; the entry 29 is still found because the list's own bytes
    // stay where they were.
    EXPECT_EQ(a[1], 29);
    EXPECT_EQ(vt::get<float>(vt::read_file(path), 20736), 39.75f);

    // The same image one release earlier: flag and list are present in the bytes, but 0.57 has no
    // z list, so the flag must end up 0.
    upgrade(with_z_list(old_spectrum(0.57f)));
    EXPECT_EQ(vt::get<int32_t>(vt::read_file(path), 2812), 0);
    ASSERT_EQ(read_spc_zlist(1, p(), &count, a, b), FI_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(Update, EscapeRemovedWordIsLeftWhereItStands) {
    Bytes old = old_spectrum(0.56f);
    int16_t escape = -1;
    vt::write_file(path, old);
    ASSERT_EQ(read_escape_removed(1, p(), &escape), FI_OK);
    EXPECT_EQ(escape, 0);
    upgrade(old);
    ASSERT_EQ(read_escape_removed(1, p(), &escape), FI_OK);
    // The word was hidden by the 0.56 version, not absent. With the version now current the reader
    // delivers the stored 0x0101 instead of 0.
    EXPECT_EQ(escape, 0x0101);
    int32_t type = -1;
    ASSERT_EQ(read_analyzer_type(1, p(), &type), FI_OK);
    EXPECT_EQ(type, 3);
}

TEST_F(Update, FilesWithoutAnUpgradeAreLeftAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Current and newer files succeed without being rewritten. A version under 0.02, a NaN, and a
    // file too short to hold the four version bytes are refused.
    const std::pair<Bytes, fi_status> cases[] = {
        {old_spectrum(FORMAT_VERSION), FI_OK},
        {old_spectrum(5.0f), FI_OK},
        {old_spectrum(std::nextafter(0.02f, 0.0f)), FI_BAD_VERSION},
        {old_spectrum(nan), FI_BAD_VERSION},
        {Bytes{0x0A, 0xD7, 0xA3}, FI_BAD_VERSION},
        {Bytes{}, FI_BAD_VERSION},
    };
    for (const auto &[old, status] : cases) {
        vt::write_file(path, old);
        EXPECT_EQ(spc_update(1, p(), kHeaderValue), status);
        // Checked for the successful cases too, because FI_OK alone would not show that the file
        // was left as it was.
        EXPECT_EQ(vt::read_file(path), old);
    }
    std::string missing = dir.path("missing.spc");
    EXPECT_EQ(spc_update(1, missing.c_str(), kHeaderValue), FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(missing));
}

TEST_F(Update, AnUpgradedFileIsCurrentAndStaysAsItIs) {
    upgrade(old_spectrum(0.45f));
    Bytes once = vt::read_file(path);
    // The header value 0 differs from the one used first, so a second rewrite would show at offset
    // 4 even if all else came out the same.
    ASSERT_EQ(spc_update(1, p(), 0), FI_OK);
    EXPECT_EQ(vt::read_file(path), once);
}

} // namespace
