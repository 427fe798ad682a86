// The spectrum file's labels, element lists and analyzer blocks: where
// each lands, what older files deliver, and counts that a file may damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

// Exercises the section readers and writers of the spectrum format on files built in a temporary
// directory. Images with chosen version words and damaged counts are written first, the exported
// calls then run on that path, and results are checked as bytes at fixed offsets and as values
// handed back. This helper gives the largest float under a positive threshold, so a test can stand
// directly on either side of a version gate. Sentinel values and guarded buffers show whether a
// reader wrote to its outputs at all.
float below(float threshold) { return std::nextafter(threshold, 0.0f); }

// GoogleTest builds a fresh fixture for every test, so no file exists under path until the test
// itself writes or creates one.
struct Sections : ::testing::Test {
    vt::TempDir dir;
    std::string path = dir.path("s.spc");
    // The pointer belongs to path and stays valid only while that string is neither changed nor
    // destroyed.
    const char *p() const { return path.c_str(); }
    void write_image(const Bytes &image) { vt::write_file(path, image); }
};

// The raw offsets are checked before the readers run, because a writer and a reader that shared
// the same wrong offset would still agree with each other.
TEST_F(Sections, WritersPlaceEveryFieldAndReadersGiveItBack) {
    write_image(vt::image_with_version(FORMAT_VERSION, 21000));
    char label[256] = "a spectrum";
    int16_t disp_count = 2, disp_a[10] = {5, 6};
    char disp_texts[320] = "first";
    uint8_t disp_b[40] = {1, 2, 3, 4};
    int16_t xrf_a = 30, xrf_b = 60, xrf_d = -2;
    float xrf_c = 2.5f;
    uint32_t mdx_a = 0xA1A2A3A4u, mdx_b = 0xB1B2B3B4u;
    int16_t z_a[48] = {26, 29}, z_b[48] = {1, 2};
    int32_t type = 7;
    ASSERT_EQ(write_spc_spect_label(1, p(), label), FI_OK);
    ASSERT_EQ(write_spc_disp_labels(1, p(), &disp_count, disp_texts, disp_a, disp_b), FI_OK);
    ASSERT_EQ(write_spc_xrf_parm(1, p(), &xrf_a, &xrf_b, &xrf_c, &xrf_d), FI_OK);
    ASSERT_EQ(write_spc_mdx_parm(1, p(), &mdx_a, &mdx_b), FI_OK);
    ASSERT_EQ(write_spc_zlist(1, p(), 0x10002, z_a, z_b), FI_OK); // low 16 bits: 2
    ASSERT_EQ(write_analyzer_type(1, p(), &type), FI_OK);
    // The argument is wider than the stored word: only the low 16 bits land at 442, so 0x7FFF0001
    // is kept as 1.
    ASSERT_EQ(write_escape_removed(1, p(), 0x7FFF0001), FI_OK);

    Bytes image = vt::read_file(path);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[64])), "a spectrum");
    EXPECT_EQ(vt::get<int16_t>(image, 404), 30);
    EXPECT_EQ(vt::get<int16_t>(image, 406), 60);
    EXPECT_EQ(vt::get<float>(image, 408), 2.5f);
    EXPECT_EQ(vt::get<int16_t>(image, 412), -2);
    EXPECT_EQ(vt::get<int16_t>(image, 442), 1);
    EXPECT_EQ(vt::get<int32_t>(image, 444), 7);
    EXPECT_EQ(vt::get<uint32_t>(image, 540), mdx_a);
    EXPECT_EQ(vt::get<uint32_t>(image, 544), mdx_b);
    EXPECT_EQ(vt::get<int16_t>(image, 2430), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[2432])), "first");
    // The display block is contiguous: 320 text bytes from 2432 end at 2752, ten 16-bit values end
    // at 2772, and 40 bytes end at 2812, where the z-list flag begins.
    EXPECT_EQ(vt::get<int16_t>(image, 2752), 5);
    EXPECT_EQ(image[2772], 1);
    // Nothing here sets this flag directly; write_spc_zlist raises it along with the list, and the
    // reader reports no entries without it.
    EXPECT_EQ(vt::get<int32_t>(image, 2812), 1);
    EXPECT_EQ(vt::get<int16_t>(image, 20800), 2);
    EXPECT_EQ(vt::get<int16_t>(image, 20802), 26);
    // The second array starts after all 48 slots of the first, whatever the count: 20802 + 48 * 2
    // = 20898.
    EXPECT_EQ(vt::get<int16_t>(image, 20898), 1);

    // These buffers start uninitialised on purpose of the check: the values compared below have to
    // come from the readers.
    char label_back[256];
    int16_t count_back, a_back[10], xa, xb, xd, z_count, za[48], zb[48], escape;
    char texts_back[320];
    uint8_t b_back[40];
    float xc;
    uint32_t ma, mb;
    int32_t type_back;
    ASSERT_EQ(read_spc_spect_label(1, p(), label_back), FI_OK);
    EXPECT_STREQ(label_back, "a spectrum");
    ASSERT_EQ(read_spc_disp_labels(1, p(), &count_back, texts_back, a_back, b_back), FI_OK);
    EXPECT_EQ(count_back, 2);
    EXPECT_STREQ(texts_back, "first");
    EXPECT_EQ(a_back[1], 6);
    EXPECT_EQ(std::memcmp(b_back, disp_b, 40), 0);
    ASSERT_EQ(read_spc_xrf_parm(1, p(), &xa, &xb, &xc, &xd), FI_OK);
    EXPECT_EQ(xa, 30);
    EXPECT_EQ(xb, 60);
    EXPECT_EQ(xc, 2.5f);
    EXPECT_EQ(xd, -2);
    ASSERT_EQ(read_spc_mdx_parm(1, p(), &ma, &mb), FI_OK);
    EXPECT_EQ(ma, mdx_a);
    EXPECT_EQ(mb, mdx_b);
    ASSERT_EQ(read_spc_zlist(1, p(), &z_count, za, zb), FI_OK);
    EXPECT_EQ(z_count, 2);
    EXPECT_EQ(za[1], 29);
    EXPECT_EQ(zb[1], 2);
    ASSERT_EQ(read_analyzer_type(1, p(), &type_back), FI_OK);
    EXPECT_EQ(type_back, 7);
    ASSERT_EQ(read_escape_removed(1, p(), &escape), FI_OK);
    EXPECT_EQ(escape, 1);
}

// Files one step below a threshold get the substitutes; files that store
// exactly the threshold's single-precision value get the stored fields.
TEST_F(Sections, OlderFilesDeliverTheSubstitutes) {
    // Every stored value differs from its substitute, for example 30 against 45 and 2.5 against
    // 10, so a result tells which of the two was delivered. The version given here is overwritten
    // for each case.
    Bytes stored = vt::image_with_version(FORMAT_VERSION, 21000);
    vt::put<int16_t>(stored, 404, 30);
    vt::put<int16_t>(stored, 406, 60);
    vt::put<float>(stored, 408, 2.5f);
    vt::put<int16_t>(stored, 412, 4);
    vt::put<int16_t>(stored, 442, 9);
    vt::put<int32_t>(stored, 444, 7);
    vt::put<uint32_t>(stored, 540, 0x11111111u);
    vt::put<uint32_t>(stored, 544, 0x22222222u);
    vt::put<int16_t>(stored, 2430, 3);
    // Expected results for one version. The second and fourth xrf values and the second mdx value
    // have no column, since they switch together with xrf_a and mdx_a and are derived from them in
    // the loop.
    struct Case {
        float version;
        int16_t xrf_a;
        float xrf_c;
        uint32_t mdx_a;
        int16_t disp_count;
        int32_t type; // -5: left as the caller had it
        int16_t escape;
    };
    // Rows come mostly in pairs around a gate. The analyzer type has the most steps: 0 before
    // 0.50, 1 from 0.50 to 0.55, untouched at 0.555, and the stored 7 from 0.56 on.
    const Case cases[] = {
        {0.02f, 45, 10.0f, 0, 0, 0, 0},
        {below(0.11f), 45, 10.0f, 0, 0, 0, 0},
        {0.11f, 45, 10.0f, 0, 3, 0, 0},
        {below(0.14f), 45, 10.0f, 0, 3, 0, 0},
        {0.14f, 30, 2.5f, 0, 3, 0, 0},
        {below(0.32f), 30, 2.5f, 0, 3, 0, 0},
        {0.32f, 30, 2.5f, 0x11111111u, 3, 0, 0},
        {0.49f, 30, 2.5f, 0x11111111u, 3, 0, 0},
        {0.50f, 30, 2.5f, 0x11111111u, 3, 1, 0},
        {0.55f, 30, 2.5f, 0x11111111u, 3, 1, 0},
        {0.555f, 30, 2.5f, 0x11111111u, 3, -5, 0},
        {0.56f, 30, 2.5f, 0x11111111u, 3, 7, 0},
        {below(0.57f), 30, 2.5f, 0x11111111u, 3, 7, 0},
        {0.57f, 30, 2.5f, 0x11111111u, 3, 7, 9},
        {5.0f, 30, 2.5f, 0x11111111u, 3, 7, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // Only the four version bytes change between cases, so any difference in the results comes
        // from the version alone.
        vt::put(stored, 0, c.version);
        write_image(stored);
        // The starting values match neither a substitute nor a stored field, so an output that a
        // reader skipped shows up. For type, -5 surviving is itself the expected result at 0.555.
        int16_t xa = -1, xb = -1, xd = -1, count = -1, escape = -1;
        float xc = -1;
        uint32_t ma = 1, mb = 1;
        int32_t type = -5;
        char texts[320];
        int16_t a[10];
        uint8_t b[40];
        ASSERT_EQ(read_spc_xrf_parm(1, p(), &xa, &xb, &xc, &xd), FI_OK);
        EXPECT_EQ(xa, c.xrf_a);
        // 45 serves as the mark of a substituted block: the 0.11 row expects 45 here and 0 for xd,
        // while the 0.14 row expects the stored 60 and 4.
        EXPECT_EQ(xb, c.xrf_a == 45 ? 45 : 60);
        EXPECT_EQ(xc, c.xrf_c);
        EXPECT_EQ(xd, c.xrf_a == 45 ? 0 : 4);
        ASSERT_EQ(read_spc_mdx_parm(1, p(), &ma, &mb), FI_OK);
        EXPECT_EQ(ma, c.mdx_a);
        EXPECT_EQ(mb, c.mdx_a ? 0x22222222u : 0u);
        ASSERT_EQ(read_spc_disp_labels(1, p(), &count, texts, a, b), FI_OK);
        EXPECT_EQ(count, c.disp_count);
        ASSERT_EQ(read_analyzer_type(1, p(), &type), FI_OK);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(read_escape_removed(1, p(), &escape), FI_OK);
        EXPECT_EQ(escape, c.escape);
    }
}

TEST_F(Sections, DisplayLabelCountsOutsideOneToTenMeanNoLabels) {
    for (int16_t stored : {int16_t{0}, int16_t{11}, int16_t{-1}, int16_t{10}}) {
        SCOPED_TRACE(stored);
        // 0.11 is the first version that delivers display labels, so the result depends on the
        // count and not on the version. The 0x44 fill gives the block content that would show in
        // the buffers if it were copied.
        Bytes image = vt::image_with_version(0.11f, 3000, 0x44);
        vt::put<int16_t>(image, 2430, stored);
        write_image(image);
        int16_t count = -7;
        // Guarded sizes are in bytes: ten 16-bit values take 20.
        vt::Guarded texts(320), a(20), b(40);
        ASSERT_EQ(read_spc_disp_labels(1, p(), &count, texts.data(),
                                       static_cast<int16_t *>(a.data()), b.data()),
                  FI_OK);
        // Ten is the largest count accepted, and the arrays have exactly ten slots; 0, 11 and -1
        // all have to give a count of 0 with the call still succeeding.
        bool labels = stored == 10;
        EXPECT_EQ(count, labels ? 10 : 0);
        EXPECT_EQ(texts.untouched(), !labels);
        EXPECT_EQ(b.untouched(), !labels);
    }
}

TEST_F(Sections, ZListCountsOnlyWithItsFlagAndClearsTheTail) {
    Bytes image = vt::image_with_version(FORMAT_VERSION, 21000, 0x33);
    // With the flag cleared, the count word at 20800 still holds the fill, 0x3333 or 13107, so the
    // 0 expected below is not simply a stored zero.
    vt::put<int32_t>(image, 2812, 0);
    write_image(image);
    int16_t count = -1, a[48], b[48];
    ASSERT_EQ(read_spc_zlist(1, p(), &count, a, b), FI_OK);
    EXPECT_EQ(count, 0);

    int16_t za[48], zb[48];
    // All 48 slots get non-zero values although only 3 are declared, so entries 3 to 47 can read
    // back as 0 only if the tail is cleared.
    for (int i = 0; i < 48; ++i) za[i] = zb[i] = static_cast<int16_t>(100 + i);
    ASSERT_EQ(write_spc_zlist(1, p(), 3, za, zb), FI_OK);
    ASSERT_EQ(read_spc_zlist(1, p(), &count, a, b), FI_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(a[2], 102);
    EXPECT_EQ(b[2], 102);
    for (int i = 3; i < 48; ++i) ASSERT_TRUE(a[i] == 0 && b[i] == 0) << i;

    // 0.57 files have no list, whatever the flag says.
    image = vt::read_file(path);
    // The writer above left the flag at 1 and a valid list in place, so the version is the one
    // thing that can suppress it.
    vt::put(image, 0, below(0.58f));
    write_image(image);
    count = -1;
    ASSERT_EQ(read_spc_zlist(1, p(), &count, a, b), FI_OK);
    EXPECT_EQ(count, 0);
}

// A damaged count below zero would clear entries before the arrays.
TEST_F(Sections, NegativeZListCountLeavesTheArraysAlone) {
    Bytes image = vt::image_with_version(FORMAT_VERSION, 21000, 0x33);
    vt::put<int32_t>(image, 2812, 1);
    // The flag is set and the version current, so the reader does reach this count. Both arrays
    // must stay untouched, and the count of 9 held by the caller must become 0.
    vt::put<int16_t>(image, 20800, -5);
    write_image(image);
    int16_t count = 9;
    vt::Guarded a(96), b(96);
    ASSERT_EQ(read_spc_zlist(1, p(), &count, static_cast<int16_t *>(a.data()),
                             static_cast<int16_t *>(b.data())),
              FI_OK);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(a.untouched() && a.guards_intact());
    EXPECT_TRUE(b.untouched() && b.guards_intact());
}

TEST_F(Sections, ReadersWithoutHeaderCheckTakeAnyVersion) {
    // Comparisons with NaN are false, so a gate written as "older than" and one written as "at
    // least" treat it differently; here it has to behave like a very old file.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float v : {0.0f, nan}) {
        Bytes image = vt::image_with_version(v, 21000, 0x01);
        write_image(image);
        int16_t escape = -1, count = -1, a[48], b[48];
        EXPECT_EQ(read_escape_removed(1, p(), &escape), FI_OK);
        // The fill would make the stored word 0x0101, so 0 shows that the substitute was used.
        EXPECT_EQ(escape, 0);
        EXPECT_EQ(read_spc_zlist(1, p(), &count, a, b), FI_OK);
        EXPECT_EQ(count, 0);
        char name[256];
        EXPECT_EQ(read_spc_filename(p(), name), FI_OK);
        // The name is delivered whatever the version. Only one byte is compared because the fill
        // contains no NUL to end a string.
        EXPECT_EQ(static_cast<uint8_t>(name[0]), 0x01);
    }
}

TEST_F(Sections, HeaderCheckingReadersRefuseOldFilesAndWriteNothing) {
    // One float step under 0.02, the oldest version these readers accept.
    write_image(vt::image_with_version(below(0.02f), 21000, 0x01));
    vt::Guarded label(256), count(2), texts(320), a(20), b(40), type(4), x(2), c(4), m(4);
    EXPECT_EQ(read_spc_spect_label(1, p(), label.data()), FI_BAD_VERSION);
    EXPECT_EQ(read_spc_disp_labels(1, p(), static_cast<int16_t *>(count.data()), texts.data(),
                                   static_cast<int16_t *>(a.data()), b.data()),
              FI_BAD_VERSION);
    EXPECT_EQ(read_analyzer_type(1, p(), static_cast<int32_t *>(type.data())), FI_BAD_VERSION);
    // One buffer can stand in for three outputs because a refused read must not write to any of
    // them.
    EXPECT_EQ(read_spc_xrf_parm(1, p(), static_cast<int16_t *>(x.data()),
                                static_cast<int16_t *>(x.data()), static_cast<float *>(c.data()),
                                static_cast<int16_t *>(x.data())),
              FI_BAD_VERSION);
    EXPECT_EQ(read_spc_mdx_parm(1, p(), m.data(), m.data()), FI_BAD_VERSION);
    for (auto *g : {&label, &count, &texts, &a, &b, &type, &x, &c, &m}) EXPECT_TRUE(g->untouched());
}

TEST_F(Sections, WritersNeverCreateAMissingFile) {
    char label[256] = {};
    int32_t type = 1;
    int16_t z[48] = {};
    EXPECT_EQ(write_spc_spect_label(1, p(), label), FI_OPEN_FAILED);
    EXPECT_EQ(write_analyzer_type(1, p(), &type), FI_OPEN_FAILED);
    EXPECT_EQ(write_spc_zlist(1, p(), 1, z, z), FI_OPEN_FAILED);
    EXPECT_EQ(write_escape_removed(1, p(), 1), FI_OPEN_FAILED);
    // An error status alone would not reveal an empty file left behind by the failed open.
    EXPECT_FALSE(vt::file_exists(path));
}

TEST_F(Sections, StoredFileNameIsThePathTheFileWasCreatedUnder) {
    uint32_t b = 0, c = 0;
    ASSERT_EQ(create_spc(1, p(), 0, &b, &c), FI_OK);
    char name[256];
    // The 0x55 fill makes the bytes that the read does not reach recognisable.
    std::memset(name, 0x55, sizeof name);
    ASSERT_EQ(read_spc_filename(p(), name), FI_OK);
    EXPECT_EQ(std::string(name), path);
    // A new file ends with the name's NUL: the rest of the buffer stays.
    EXPECT_EQ(name[255], 0x55);
}

} // namespace
