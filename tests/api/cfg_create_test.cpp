// The default configuration file and the CSP variant: every byte of a new
// file, what an existing file keeps, the hardware settings, the
// microscope data and the file name, and the CSP file's evch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/cfg_test_support.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using namespace cfgt;

// Builds the expected configuration files from lists of offsets and values and compares them with
// what the creators write. An expected image starts as zeros with the listed fields laid over it,
// so a new file must hold zero wherever no field is named. Tuning carries the values that follow
// the hardware, the microscope data or the path; its defaults are what a creator picks when none
// of these says otherwise. The tests change one such source, run a creator on the fixture's path
// and check the whole file or the few offsets concerned.
struct Tuning {
    float workdist_a = 10.0f, workdist_b = 10.0f, detector_entry_16 = 35.0f;
    const char *cfg_name = "voru32d1.cfg";
    int analyzer_type = 1, front_end_type = 1;
};

// The block is 23 entries of 4 bytes, 92 in all. Entry 16 is a parameter because it changes with
// the working distance.
Bytes detector(float entry_16) {
    const float e[23] = {0.0f,  20.0f, 1.0f,  0.0f,     35.0f,   1.0f, 136.0f, 0,
                         0.0f,  0.04f, 0.0f,  0.008f,   0.085f,  0.3f, 0.0f,   45.0f,
                         entry_16, 0.6055f, 1.0f, 6.0f, 3.0f, 20.0f, 0.3f};
    Bytes out;
    for (int k = 0; k < 23; ++k) {
        // Entry 7 is the integer 13 among floats; the 0 in its slot of the array only keeps the
        // later indexes right and is never written.
        Bytes b = k == 7 ? le<int32_t>(13) : le(e[k]);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// The pulse-processor table as the default content gives it: rows by
// their scale, identical in both banks and every column but entries 20
// and 22.
Bytes nilo3_table(int analyzer_type, int front_end_type) {
    // One line for each row r. Entry 12 repeats e10 and so has no member of its own, and e20 holds
    // values for columns 0 to 2 only, the later columns being 0.
    struct Row {
        int32_t e8, e9, e10, e11, e16, e20[3];
    } rows[8] = {{53, 18, 73, 173, 0, {28, 14, 7}},         {86, 30, 118, 278, 0, {26, 13, 7}},
                 {130, 46, 178, 178, 0, {24, 12, 6}},       {218, 78, 298, 298, 1, {22, 11, 6}},
                 {372, 134, 508, 508, 1, {20, 10, 5}},      {768, 278, 1048, 1048, 1, {18, 9, 5}},
                 {1098, 398, 1498, 1498, 1, {16, 8, 4}},    {2198, 798, 2998, 2998, 1, {14, 7, 4}}};
    Bytes table;
    // The nesting is the file order: bank, row, column, entry. A column takes 28 * 4 = 112 bytes,
    // so row 1, column 2 of the first bank starts (8 + 2) * 112 = 1120 bytes in, and its entry 20
    // is 7. The whole table is 2 * 8 * 8 * 112 = 14336 bytes, from 5899 up to 20235 in the file.
    for (int b = 0; b < 2; ++b)
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 8; ++k) {
                const Row &row = rows[r];
                // Analyzer type 1 gives 10 in every row; any other type gives 125 in row 0 and 250
                // below it.
                const int32_t e2 = analyzer_type == 1 ? 10 : (r == 0 ? 125 : 250);
                // Only row 0 follows the front end, and only above 1: type 2 gives -1500 there,
                // while 0 or a negative type gives -1000 as type 1 does.
                const int32_t e5 = r == 0 && front_end_type > 1 ? -1500 : -1000;
                const int32_t e[28] = {0, 0, e2, r == 0 ? 0 : r + 16, 1182, e5, 4095, 0,
                                       row.e8, row.e9, row.e10, row.e11, row.e10, r, 1, 1,
                                       row.e16, 3233, 1616, 494, k < 3 ? row.e20[k] : 0, 4095,
                                       k == 0 ? 5 : k == 1 ? 10 : 20, 0, 0, 0, 0, 0};
                for (int n = 0; n < 28; ++n) {
                    // Entry 7 is the one float of the 28, so it bypasses the integer array.
                    Bytes v = n == 7 ? le(134.0f) : le(e[n]);
                    table.insert(table.end(), v.begin(), v.end());
                }
            }
    return table;
}

// Every field that create_def_cfg writes, stated on its own.
std::vector<std::pair<size_t, Bytes>> default_fields(uint32_t header_value, const Tuning &t) {
    // The name fills its 256 bytes, from 3929 up to 4185 where the next name begins, so the zeros
    // after the text are part of what is expected.
    Bytes name(256, 0);
    overlay(name, 0, text(t.cfg_name));
    return {
        {0, le(FORMAT_VERSION)},
        {4, le(header_value)},
        {8, le<int16_t>(0)},
        {3929, name},
        {4185, text("qmvoru.qzf")},
        {394, le<int16_t>(0, 2)},
        {398, le<int16_t>(1)},
        {400, le<int16_t>(0, 2)},
        {404, le<int32_t>(10)},
        {408, {0}},
        {409, le<int16_t>(1)},
        {411, le<int16_t>(100)},
        {413, le<int16_t>(3)},
        {415, le(0.0f)},
        {419, le(1.486f)},
        {423, le(8.04f)},
        {427, le<int16_t>(6)},
        {429, le<int32_t>(8000)},
        {433, le<int16_t>(0)},
        {435, le(t.workdist_a)},
        {439, le(t.workdist_b)},
        {443, le(50.0f)},
        {447, {0}},
        {448, detector(t.detector_entry_16)},
        {572, le(136.0f, 4)},
        {588, {0}},
        {589, le<int16_t>(3)},
        {591, le(0.0f)},
        {595, le<int16_t>(0, 2)},
        {599, detector(t.detector_entry_16)},
        {723, le(136.0f, 4)},
        {739, le<int32_t>(10, 2)},
        {747, le<int16_t>(50, 2)},
        {771, le(1.0f)},
        {775, le<int32_t>(0)},
        {779, {0}},
        {780, le<int32_t>(0)},
        {784, le<int16_t>(4)},
        {786, le<int32_t>(100)},
        {790, {1, 1, 0, 1, 0}},
        {795, {1}},
        {796, le<int16_t>(0)},
        {1790, le<int32_t>(0)},
        {1794, le(20.0f)},
        {1798, le<int32_t>(0)},
        {1802, le<int32_t>(200)},
        {1806, {1, 0, 1, 1, 1, 1, 0}},
        {1813, {0, 1, 0, 1, 1}},
        {1818, le<int32_t>(200)},
        {1822, {1, 0, 0, 0, 0}},
        {1827, le<int32_t>(0)},
        {1831, le<int16_t>(0, 2)},
        {1835, {0}},
        {1836, le<int16_t>(40)},
        {1838, le<int32_t>(0)},
        {1842, le(40.0f)},
        {1846, le<int16_t>(25)},
        {1848, le<int16_t>(1)},
        {1850, le<int32_t>(1000)},
        {1854, words({0xFF, 0xFFFFFF, 0, 0xFF0000, 0, 0, 0xC0C0C0, 0, 0xFFFF00})},
        {2014, le(0.01f)},
        {2018, le<int16_t>(0)},
        {2020, le<int32_t>(0)},
        {2024, {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1}},
        {2038, le(1.0f, 2)},
        {2046, {0, 1, 1, 1, 1, 1, 1, 0}},
        {2388, {0}},
        {2389, le<int16_t>(1, 2)},
        {5209, text("qmvoru")},
        {5721, le(50.0f, 3)},
        {5733, le<int16_t>(0)},
        {5735, words({t.front_end_type > 1 ? 239u : 219u, 19, 123, 0, 1, 1})},
        {5815, words({100, 50000, 5, 0, 0, 2048, 99, 1, 2048, 2048, 0, 1, 1, 3584, 1024, 5, 0, 1024,
                      3584, 0, 0})},
        {5899, nilo3_table(t.analyzer_type, t.front_end_type)},
    };
}

Bytes default_file(uint32_t header_value, const Tuning &t) {
    // The last listed field, the table at 5899, ends at 20235; the 4482 bytes from there to the
    // end are expected as zeros.
    Bytes image(24717, 0);
    for (const auto &[at, bytes] : default_fields(header_value, t)) overlay(image, at, bytes);
    return image;
}

void expect_same(const Bytes &got, const Bytes &expected) {
    // The sizes must agree before the loop may index both. ASSERT leaves only this helper, at the
    // first differing byte, so one shift does not report thousands of offsets, and the calling
    // test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "offset " << i;
}

// The path is built from dir, so dir has to stay declared before it: members are initialized in
// the order of their declaration.
struct CreateCfg : ::testing::Test {
    DriveC drive;
    vt::TempDir dir;
    std::string path = dir.path("analyzer.cfg");
};

TEST_F(CreateCfg, ANewFileHoldsExactlyTheDefaults) {
    ASSERT_EQ(create_def_cfg(1, path.c_str(), 0xCAFEF00Du), FI_OK);
    expect_same(vt::read_file(path), default_file(0xCAFEF00Du, {}));
}

// Bytes that no step writes keep their contents; the run 0..2520 and the
// blocks written whole are laid down afresh.
TEST_F(CreateCfg, AnExistingFileKeepsWhatNoStepWrites) {
    // 30000 bytes is longer than the 24717 of a new file, so the old tail must also survive: a
    // creator that truncated the file would fail here.
    const Bytes old = patterned(0.3f, 30000);
    vt::write_file(path, old);
    ASSERT_EQ(create_def_cfg(1, path.c_str(), 7), FI_OK);
    Bytes expected = old;
    // These half-open ranges are what the creator lays down. The old pattern stays in 2521 to
    // 3928, in 5465 to 5720 and from 24717 on. The clearing comes before the fields, which lie
    // inside the ranges and would otherwise be wiped out.
    for (auto [from, to] : {std::pair{0, 2521}, {3929, 5465}, {5721, 24717}})
        std::fill(expected.begin() + from, expected.begin() + to, 0);
    for (const auto &[at, bytes] : default_fields(7, {})) overlay(expected, at, bytes);
    expect_same(vt::read_file(path), expected);
}

// Text mode stores each LF as CR LF and shifts the rest of its block;
// every block that the creator names by offset starts there afresh.
TEST_F(CreateCfg, TextModeShiftsOnlyWithinABlock) {
    ASSERT_EQ(create_def_cfg(1, path.c_str(), 0), FI_OK);
    const Bytes binary = vt::read_file(path);
    const std::string text_path = dir.path("text.cfg");
    ASSERT_EQ(create_def_cfg(0, text_path.c_str(), 0), FI_OK);
    const Bytes text = vt::read_file(text_path);
    // The integer 10 is stored as 0A 00 00 00, and its first byte is an LF, so the field takes
    // five bytes here.
    EXPECT_EQ(slice(text, 404, 5), (Bytes{0x0D, 0x0A, 0, 0, 0})); // parameters_f = 10
    // The extra byte at 404 has not moved the detector. Its first 36 bytes are entries 0 to 8,
    // none of which holds an LF; entry 9 follows at 448 + 36 = 484, and 0.04 begins with the byte
    // 0A.
    EXPECT_EQ(slice(text, 448, 36), slice(binary, 448, 36));      // detector 1 at 448
    EXPECT_EQ(slice(text, 484, 5), (Bytes{0x0D, 0x0A, 0xD7, 0x23, 0x3D})); // entry 9, 0.04
    EXPECT_EQ(slice(text, 1662, 40), slice(binary, 1662, 40));
}

TEST_F(CreateCfg, FailsWhereNoFileCanBeMade) {
    // The creators make no directories, so a missing parent fails at the open. A null path gives
    // the same status.
    EXPECT_EQ(create_def_cfg(1, dir.path("no-such-dir/a.cfg").c_str(), 0), FI_OPEN_FAILED);
    EXPECT_EQ(csp_create_def_cfg(1, dir.path("no-such-dir/a.cfg").c_str(), 0), FI_OPEN_FAILED);
    EXPECT_EQ(create_def_cfg(1, nullptr, 0), FI_OPEN_FAILED);
}

TEST_F(CreateCfg, TheHardwareTunesThePulseProcessor) {
    // The pairs change the analyzer alone, the front end alone, then both with values above 2, and
    // last try front ends below 1, which must act like 1.
    for (auto [analyzer, front_end] : {std::pair{2, 1}, {1, 2}, {3, 5}, {1, 0}, {1, -3}}) {
        SCOPED_TRACE(testing::Message() << analyzer << " " << front_end);
        drive.hardware(analyzer, front_end);
        // Each pass writes over the file of the pass before, so the full comparison also shows
        // that no tuned value is left behind.
        ASSERT_EQ(create_def_cfg(1, path.c_str(), 0), FI_OK);
        Tuning t;
        t.analyzer_type = analyzer;
        t.front_end_type = front_end;
        expect_same(vt::read_file(path), default_file(0, t));
    }
}

// The name is voru32d2.cfg exactly when the path holds one of its two
// spellings, anywhere; other cases do not count.
TEST_F(CreateCfg, TheNameFollowsThePath) {
    // The creator needs this directory for the last case, where the file itself is called
    // voru32d1.cfg and only the directory's name holds the other spelling.
    std::filesystem::create_directories(dir.path("voru32d2.cfg.d"));
    struct Case {
        std::string name;
        const char *cfg_name;
    } cases[] = {
        {"VORU32d2.cfg", "voru32d2.cfg"},     {"voru32d2.cfg", "voru32d2.cfg"},
        {"Voru32d2.cfg", "voru32d1.cfg"},     {"VORU32D2.CFG", "voru32d1.cfg"},
        {"voru32d1.cfg", "voru32d1.cfg"},     {"old-voru32d2.cfg.bak", "voru32d2.cfg"},
        {"voru32d2.cfg.d/voru32d1.cfg", "voru32d2.cfg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir.path(c.name);
        ASSERT_EQ(create_def_cfg(1, p.c_str(), 0), FI_OK);
        // All 256 bytes are compared, so the zeros after the name count too.
        Bytes name(256, 0);
        overlay(name, 0, text(c.cfg_name));
        EXPECT_EQ(slice(vt::read_file(p), 3929, 256), name);
    }
}

// Working distance, gun type and objective lens from the microscope data
// file; lines end with CR, and a line feed starts the next line.
TEST_F(CreateCfg, TheMicroscopeTunesTheWorkingDistance) {
    // The LF comes first and the CR last, so joined lines read as CR LF between them. The space
    // keeps the number off the LF, which the case without a value below depends on.
    auto line = [](const std::string &value, const char *key) {
        return "\n " + value + " // " + key + "\r";
    };
    const std::string wd12 = line("12", "MD_WORKDIST_EUC");
    // a and b are the two stored distances. They differ only when gun type 2 meets lens 3, which
    // sets b to 5; entry_16 then follows b, giving 46 as for a plain distance of 5, although a is
    // still 12. Distances such as 12.5 and 4.9 are stored as given but leave entry_16 at 35.
    struct Case {
        std::string md;
        float a, b, entry_16;
    } cases[] = {
        {wd12, 12.0f, 12.0f, 16.5f},
        {line("12.5", "MD_WORKDIST_EUC"), 12.5f, 12.5f, 35.0f},
        {line("4.9", "MD_WORKDIST_EUC"), 4.9f, 4.9f, 35.0f},
        {line("5", "MD_WORKDIST_EUC"), 5.0f, 5.0f, 46.0f},
        {line("10.0", "MD_WORKDIST_EUC"), 10.0f, 10.0f, 35.0f},
        {line("34", "MD_WORKDIST_EUC"), 34.0f, 34.0f, 25.5f},
        {wd12 + line("2", "IMD_GUN_TYPE") + line("3", "IMD_OBJ_LENS"), 12.0f, 5.0f, 46.0f},
        {line("2", "IMD_GUN_TYPE") + line("3", "IMD_OBJ_LENS"), 10.0f, 5.0f, 46.0f},
        {wd12 + line("2", "IMD_GUN_TYPE") + line("2", "IMD_OBJ_LENS"), 12.0f, 12.0f, 16.5f},
        {wd12 + line("1", "IMD_GUN_TYPE") + line("3", "IMD_OBJ_LENS"), 12.0f, 12.0f, 16.5f},
        // The number starts right after the line feed: no value.
        {"\n12 // MD_WORKDIST_EUC long enough\r", 10.0f, 10.0f, 35.0f},
        // The last line has no CR; lines ended by LF alone hold no CR at all.
        {"\n 12 // MD_WORKDIST_EUC", 10.0f, 10.0f, 35.0f},
        {" 12 // MD_WORKDIST_EUC\n 2 // IMD_GUN_TYPE\n", 10.0f, 10.0f, 35.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.md);
        drive.microscope(c.md);
        ASSERT_EQ(create_def_cfg(1, path.c_str(), 0), FI_OK);
        const Bytes image = vt::read_file(path);
        EXPECT_EQ(vt::get<float>(image, 435), c.a);
        EXPECT_EQ(vt::get<float>(image, 439), c.b);
        // Entry 16 lies 16 * 4 = 64 bytes into a detector block, and both blocks, at 448 and 599,
        // must get the same value.
        EXPECT_EQ(vt::get<float>(image, 448 + 64), c.entry_16);
        EXPECT_EQ(vt::get<float>(image, 599 + 64), c.entry_16);
    }
}

#ifndef _WIN32
// Where names differ in case, the lower-case name is tried first.
TEST_F(CreateCfg, TheMicroscopeFileIsTriedUnderBothNames) {
    const std::string lower = drive.path("xl/mc/md.txt");
    std::filesystem::create_directories(std::filesystem::path(lower).parent_path());
    vt::write_file(lower, cfgt::text("\n 34 // MD_WORKDIST_EUC\r"));
    // The two files hold different distances, so the 34 expected below can only come from the
    // lower-case name.
    drive.microscope("\n 12 // MD_WORKDIST_EUC\r");
    ASSERT_EQ(create_def_cfg(1, path.c_str(), 0), FI_OK);
    EXPECT_EQ(vt::get<float>(vt::read_file(path), 435), 34.0f);
}
#endif

// ---- the CSP file ----

Bytes csp_detector(float e10, float e11, float e16) {
    // Entries 10, 11 and 16 are parameters because the two detector blocks of the CSP file differ
    // in just these.
    const float e[23] = {0.0f, 10.0f, 1.0f, 0.0f, 35.0f, 1.0f, 15.0f, 0, 0.0f, 0.04f, e10, e11,
                         0.0f, 0.0f, 0.0f, 45.0f, e16, 0.6055f, 1.0f, 6.0f, 3.0f, 12.0f, 0.0f};
    Bytes out;
    for (int k = 0; k < 23; ++k) {
        // As in the standard file, entry 7 is an integer, but 100 here.
        Bytes b = k == 7 ? le<int32_t>(100) : le(e[k]);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

Bytes csp_default_file(uint32_t header_value) {
    // The CSP image ends at 5209, where the standard file goes on with its next name.
    Bytes image(5209, 0);
    Bytes name(256, 0);
    overlay(name, 0, text("Vev100.cfg"));
    const std::vector<std::pair<size_t, Bytes>> fields = {
        {0, le(FORMAT_VERSION)},
        {4, le(header_value)},
        {10, words({0x3E1C408E})},
        {3929, name},
        {4185, text("qmvoru.qzf")},
        {398, le<int16_t>(1)},
        {409, le<int16_t>(1)},
        {413, le<int16_t>(3)},
        {419, le(1.486f)},
        {423, le(8.04f)},
        {427, le<int16_t>(6)},
        {429, le<int32_t>(800)},
        {443, le(50.0f)},
        {448, csp_detector(10.0f, 0.027f, 20.0f)},
        {572, le(15.0f, 4)},
        {589, le<int16_t>(3)},
        {599, csp_detector(0.0f, 0.008f, 35.0f)},
        {723, le(15.0f, 8)}, // det_ev_adc and stage keep these bytes
        {771, le(1.0f)},
        {784, le<int16_t>(4)},
        {786, le<int32_t>(100)},
        {790, {1, 1, 0, 1, 0, 1}},
        {1794, le(10.0f)},
        {1802, le<int32_t>(200)},
        {1806, {1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1}},
        {1818, le<int32_t>(200)},
        {1822, {1}},
        {1836, le<int16_t>(40)},
        {1842, le(40.0f)},
        {1846, le<int16_t>(25)},
        {1848, le<int16_t>(1)},
        {1850, le<int32_t>(1000)},
        {1854, words({0xFF, 0xFFFFFF, 0, 0xFF0000, 0, 0, 0xC0C0C0, 0, 0xFFFF00})},
        {2025, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1}},
        {2038, le(1.0f, 2)},
        {2046, {0, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const auto &[at, bytes] : fields) overlay(image, at, bytes);
    return image;
}

TEST_F(CreateCfg, ANewCspFileHoldsItsOwnDefaults) {
    drive.hardware(2, 2); // nothing of the CSP file depends on them
    drive.microscope("\n 12 // MD_WORKDIST_EUC\r");
    ASSERT_EQ(csp_create_def_cfg(1, path.c_str(), 0x01020304u), FI_OK);
    expect_same(vt::read_file(path), csp_default_file(0x01020304u));
    float evch = 0;
    // The file was written in binary mode and is read in text mode. The bytes 8E 40 1C 3E hold no
    // CR or LF, so the value comes through unchanged.
    ASSERT_EQ(csp_read_cfg_evch(0, path.c_str(), &evch), FI_OK);
    // Comparing the bits checks the stored pattern itself, with no rounding of a decimal constant
    // in between.
    EXPECT_EQ(vt::bits(evch), 0x3E1C408Eu);
}

TEST_F(CreateCfg, ACspFileOverAStandardOneKeepsItsTail) {
    ASSERT_EQ(create_def_cfg(1, path.c_str(), 0), FI_OK);
    const Bytes standard = vt::read_file(path);
    ASSERT_EQ(csp_create_def_cfg(1, path.c_str(), 0), FI_OK);
    const Bytes image = vt::read_file(path);
    // The size stays at 24717: the CSP creator does not cut an existing file down to its own 5209
    // bytes.
    ASSERT_EQ(image.size(), 24717u);
    EXPECT_EQ(slice(image, 5209, 24717 - 5209), slice(standard, 5209, 24717 - 5209));
    // The CSP creator must also write its zeros: offset 435 held 10.0 from the standard file and
    // has to be 0 now.
    expect_same(slice(image, 0, 5209), csp_default_file(0));
}

// evch moves four bytes at 10 and nothing else; the version is not judged.
TEST_F(CreateCfg, EvchReadsAndWritesItsFourBytesAlone) {
    ASSERT_EQ(csp_create_def_cfg(1, path.c_str(), 0), FI_OK);
    const Bytes before = vt::read_file(path);
    ASSERT_EQ(csp_write_cfg_evch(1, path.c_str(), 0.25f), FI_OK);
    Bytes expected = before;
    overlay(expected, 10, le(0.25f));
    EXPECT_EQ(vt::read_file(path), expected);
    float evch = 0;
    ASSERT_EQ(csp_read_cfg_evch(1, path.c_str(), &evch), FI_OK);
    EXPECT_EQ(evch, 0.25f);

    // The version is a NaN and the file ends at 14, right after the four bytes at 10, so the read
    // succeeds with the least that can hold the value.
    Bytes odd = patterned(std::numeric_limits<float>::quiet_NaN(), 14);
    vt::put(odd, 10, 3.5f);
    vt::write_file(path, odd);
    ASSERT_EQ(csp_read_cfg_evch(1, path.c_str(), &evch), FI_OK);
    EXPECT_EQ(evch, 3.5f);
    // One byte is now missing. The call still reports FI_OK, but the caller's 9.0 must stay whole:
    // had the three bytes present, 00 00 60, been copied over it, the result would be 14.0.
    vt::write_file(path, slice(odd, 0, 13));
    evch = 9.0f;
    ASSERT_EQ(csp_read_cfg_evch(1, path.c_str(), &evch), FI_OK);
    EXPECT_EQ(evch, 9.0f);
}

} // namespace
