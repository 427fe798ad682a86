// The vorufi command on configuration files and their CSP variant: how
// the two kinds (one extension) are told apart, what show delivers
// against the library's readers, diff, new and the upgrade hook.
#include "api/cfg_test_support.h"
#include "cli/run_command.h"
#include "kinds.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vt::Bytes;
using vt::vorufi;
using vt::hex;
using vt::parsed;

class CfgCommand : public ::testing::Test {
protected:
    cfgt::DriveC drive; // no hardware settings or microscope data unless a test writes them
    vt::TempDir dir;

    // Only the version number changes for an older file: its length stays at 24717 bytes and its
    // fields where the creator put them. A test that wants an old slot filled has to write there
    // itself.
    std::string cfg(const std::string &name, float version = FORMAT_VERSION) {
        std::string path = dir.path(name);
        EXPECT_EQ(create_def_cfg(1, path.c_str(), 0x01020304), FI_OK);
        if (version != FORMAT_VERSION) stamp(path, version);
        return path;
    }
    // 5209 bytes long, and with a header value unlike that of `cfg`, so that the upgrade test can
    // tell whether each file kept its own.
    std::string csp(const std::string &name, float version = FORMAT_VERSION) {
        std::string path = dir.path(name);
        EXPECT_EQ(csp_create_def_cfg(1, path.c_str(), 0x05060708), FI_OK);
        if (version != FORMAT_VERSION) stamp(path, version);
        return path;
    }
    // The version is the float at offset 0; the header value follows at offset 4 and is left
    // alone.
    static void stamp(const std::string &path, float version) {
        Bytes image = vt::read_file(path);
        vt::put(image, 0, version);
        vt::write_file(path, image);
    }
    // Writes the first `size` bytes under another name and leaves the source whole. A `size` above
    // the source's length would pad with zeros instead.
    std::string cut(const std::string &from, const std::string &name, size_t size) {
        Bytes image = vt::read_file(from);
        image.resize(size);
        std::string path = dir.path(name);
        vt::write_file(path, image);
        return path;
    }
};

// Neither the length nor the name settles the kind: two CSP files here have the 24717 bytes of a
// standard file, and every file has the one extension, in small or capital letters.
TEST_F(CfgCommand, InfoTellsTheTwoKindsApartByContent) {
    // An upgraded CSP file has the standard length and keeps evch.
    std::string upgraded = csp("upgraded.cfg", 0.6f);
    ASSERT_EQ(csp_cfg_update(1, upgraded.c_str(), 0), FI_OK);
    // The CSP creator over a standard file leaves its length.
    std::string over = cfg("over.cfg");
    ASSERT_EQ(csp_create_def_cfg(1, over.c_str(), 0), FI_OK);
    // An old standard file keeps its name in the slot where evch lies.
    std::string old_cfg = cfg("old.cfg", 0.49f);
    Bytes image = vt::read_file(old_cfg);
    // Offset 10 is where a CSP file keeps evch, so these letters must not make the file pass for
    // one.
    cfgt::overlay(image, 10, cfgt::text("voru32d1.cfg"));
    vt::write_file(old_cfg, image);

    struct Case {
        std::string path, kind;
        float version;
        uint64_t size;
        bool current;
    };
    const Case cases[] = {
        {cfg("a.cfg"), "cfg", FORMAT_VERSION, 24717, true},
        {csp("b.CFG"), "csp", FORMAT_VERSION, 5209, true},
        {old_cfg, "cfg", 0.49f, 24717, false},
        {csp("old_csp.cfg", 0.49f), "csp", 0.49f, 5209, false},
        {cfg("sixty.cfg", 0.6f), "cfg", 0.6f, 24717, false},
        {upgraded, "csp", FORMAT_VERSION, 24717, true},
        {over, "csp", FORMAT_VERSION, 24717, true},
    };
    // One run for all files: the array comes back in the order of the arguments, so entry i
    // belongs to case i.
    std::vector<std::string> args = {"info", "--json"};
    for (const Case &c : cases) args.push_back(c.path);
    json doc = parsed(vorufi(args));
    ASSERT_EQ(doc.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.path);
        EXPECT_EQ(doc[i]["kind"], c.kind);
        EXPECT_FLOAT_EQ(doc[i]["version"].get<float>(), c.version);
        EXPECT_EQ(doc[i]["size"], c.size);
        EXPECT_EQ(doc[i]["current"], c.current);
        EXPECT_EQ(doc[i]["damaged"], false) << doc[i]["damage"];
    }
}

TEST_F(CfgCommand, InfoMarksTruncatedFilesOfEitherKindAndCheckFails) {
    std::string short_cfg = cut(cfg("whole.cfg"), "short.cfg", 10000);
    std::string short_csp = cut(csp("whole_csp.cfg"), "short_csp.cfg", 3000);
    // Three bytes cannot hold the four-byte version, hence the null and the note below.
    std::string no_version = cut(cfg("whole2.cfg"), "tiny.cfg", 3);
    // Before 0.28 the readers read nothing past overlay_text (4953 + 96).
    std::string early = cut(cfg("early.cfg", 0.2f), "early_short.cfg", 5048);
    // The layout a file is measured against depends on its version: the 0.2 file needs 5049 bytes
    // and is one short with 5048, while a current one needs 24717.
    vt::Outcome o = vorufi({"info", "--check", "--json", short_cfg, short_csp, no_version, early});
    // --check turns the damage into status 1, and the JSON is still complete.
    EXPECT_EQ(o.status, 1);
    json doc = json::parse(o.out);
    ASSERT_EQ(doc.size(), 4u);
    EXPECT_EQ(doc[3]["damage"][0], "shorter than its layout (5048 of 5049 bytes)");
    EXPECT_EQ(doc[0]["kind"], "cfg");
    EXPECT_EQ(doc[0]["damage"][0], "shorter than its layout (10000 of 24717 bytes)");
    EXPECT_EQ(doc[1]["kind"], "csp");
    EXPECT_EQ(doc[1]["damage"][0], "shorter than its layout (3000 of 5209 bytes)");
    EXPECT_EQ(doc[2]["damaged"], true);
    EXPECT_EQ(doc[2]["version"], nullptr);
    EXPECT_EQ(doc[2]["note"], "the file is too short to hold a version");

    // show refuses a damaged file with one line.
    vt::Outcome shown = vorufi({"show", short_cfg});
    EXPECT_EQ(shown.status, 1);
    ASSERT_EQ(shown.err_lines().size(), 1u) << shown.err;
    EXPECT_NE(shown.err.find("short.cfg: damaged: shorter than its layout"), std::string::npos);
}

TEST_F(CfgCommand, AKindGivenAgainstTheContentIsNamedNotGuessed) {
    std::string path = csp("b.cfg");
    // --kind does not override the content: the command names both kinds and stops, rather than
    // reading a CSP file as a standard one.
    vt::Outcome o = vorufi({"show", "--kind", "cfg", path});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("holds a CSP configuration file (version " +
                         vt::version_text(FORMAT_VERSION) +
                         ", 5209 bytes), not a configuration file"),
              std::string::npos)
        << o.err;
}

// Values written through the writers, read back through the command and
// through the readers.
TEST_F(CfgCommand, ShowJsonIsWhatTheReadersDeliver) {
    std::string path = cfg("a.cfg");
    const char *p = path.c_str();
    // The fractions here are exact in binary, so the JSON numbers can be compared without a
    // tolerance.
    float ca = 2.5f, cb = -7.25f;
    int16_t cc = -3;
    int32_t cd = 123456;
    ASSERT_EQ(write_cfg_calib(1, p, &ca, &cb, &cc, &cd), FI_OK);
    uint8_t grid_flag = 1;
    int16_t grid_a = 7, grid_b = -8;
    ASSERT_EQ(write_cfg_grid(1, p, &grid_flag, &grid_a, &grid_b), FI_OK);
    // Sixteen labels of 15 bytes: `second` goes to slot 1 at byte 15, the other text to slot 15 at
    // byte 225. The rest stay zero, and slot 0 must read as an empty text.
    uint8_t labels[240] = {};
    std::memcpy(labels + 15, "second", 7);
    std::memcpy(labels + 15 * 15, "last label 15c", 15); // no NUL: fills its 15 bytes
    ASSERT_EQ(write_cfg_samp_labels(1, p, labels), FI_OK);
    uint8_t flag1 = 1;
    int16_t mode1 = 9;
    float value1 = 0.5f;
    // Preset 0 is left as the creator made it, with mode 3, to show that the selector reaches the
    // right entry.
    ASSERT_EQ(write_cfg_preset(1, p, 1, &flag1, &mode1, &value1), FI_OK);
    // Detector 2 unlike detector 1, so that each section shows its own.
    uint8_t record_2[92], table_2[16] = {0x2A};
    // Bytes 1 to 92 in order, so a group names its place: the first four print as 01020304.
    for (size_t k = 0; k < sizeof record_2; ++k) record_2[k] = static_cast<uint8_t>(k + 1);
    ASSERT_EQ(write_cfg_detect(1, p, 2, record_2, table_2, table_2), FI_OK);
    float resolution_2[8] = {1.5f, 2.5f, 3.5f, 4.5f};
    ASSERT_EQ(write_cfg_resolution(1, p, 2, resolution_2), FI_OK);

    json doc = parsed(vorufi({"show", "--json", path}));
    EXPECT_EQ(doc["kind"], "cfg");
    const json &s = doc["sections"];

    const json &calib = s["calib"]["fields"];
    EXPECT_EQ(calib["calib_a"]["value"], 2.5);
    EXPECT_EQ(calib["calib_b"]["value"], -7.25);
    EXPECT_EQ(calib["calib_c"]["value"], -3);
    EXPECT_EQ(calib["calib_d"]["value"], 123456);
    EXPECT_EQ(calib["calib_d"]["offset"], 429);

    // Byte 1807 is both grid_flag and look_flag_1.
    EXPECT_EQ(s["grid"]["fields"]["grid_flag"]["value"], true);
    EXPECT_EQ(s["look"]["fields"]["look_flag_1"]["value"], true);
    EXPECT_EQ(s["look"]["fields"]["look_flag_1"]["offset"], 1807);
    EXPECT_EQ(s["grid"]["fields"]["grid_b"]["value"], -8);

    const json &texts = s["samp_labels"]["fields"]["sample_labels"]["value"];
    ASSERT_EQ(texts.size(), 16u);
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "second");
    EXPECT_EQ(texts[15], "last label 15c");

    // One section per selector value, each the reader's delivery for it.
    for (int detector : {1, 2}) {
        SCOPED_TRACE(detector);
        uint8_t record[92], table_a[16], table_b[16];
        ASSERT_EQ(read_cfg_detect(1, p, detector, record, table_a, table_b), FI_OK);
        const json &f = s["detect_" + std::to_string(detector)]["fields"];
        // The 92 bytes are shown as 23 groups of four, so entry 1 covers bytes 4 to 7.
        ASSERT_EQ(f["detector_record"]["value"].size(), 23u);
        for (int k = 0; k < 23; ++k)
            EXPECT_EQ(f["detector_record"]["value"][k], hex(record + 4 * k, 4)) << k;
        EXPECT_EQ(f["detector_table_a"]["value"], hex(table_a, 16));
        if (detector == 2) {
            EXPECT_EQ(f["detector_record"]["value"][0], "01020304");
        }
        float resolution[8];
        ASSERT_EQ(read_cfg_resolution(1, p, detector, resolution), FI_OK);
        const json &r = s["resolution_" + std::to_string(detector)]["fields"]["resolution_table"];
        ASSERT_EQ(r["value"].size(), 8u);
        for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(r["value"][k].get<float>(), resolution[k]);
        // Detector 1 was not written and keeps the creator's 136; a mix-up of the two would show
        // here.
        EXPECT_EQ(r["value"][0], detector == 2 ? 1.5 : 136.0);
    }
    const json &preset = s["preset_1"]["fields"];
    EXPECT_EQ(preset["preset_flag"]["value"], true);
    EXPECT_EQ(preset["preset_mode"]["value"], 9);
    EXPECT_EQ(preset["preset_value"]["value"], 0.5);
    EXPECT_EQ(s["preset_0"]["fields"]["preset_mode"]["value"], 3);

    // The pulse-processor table, record by record as the record accessor
    // delivers each.
    const json &records = s["nilo3_dynamic"]["fields"]["nilo3_table"]["value"];
    // Two banks of eight rows by eight columns, flattened in that order: bank 0, row 3, column 5
    // is entry 29, and bank 1, row 7, column 7 is the last, 127.
    ASSERT_EQ(records.size(), 128u);
    for (auto [bank, row, column] : {std::tuple{0, 0, 0}, {0, 3, 5}, {1, 7, 7}}) {
        uint8_t record[112];
        ASSERT_EQ(read_cfg_nilo3_detect(1, p, bank, row, column, record), FI_OK);
        EXPECT_EQ(records[64 * bank + 8 * row + column], hex(record, 112));
    }
    // A file of the current version and full length has each of its fields, so none may be marked.
    for (const auto &[name, section] : s.items())
        for (const auto &[field, value] : section["fields"].items())
            EXPECT_EQ(value["substitute"], false) << name << "." << field;
}

TEST_F(CfgCommand, ShowOfACspFileHasEvchAndMarksWhatLiesPastItsEnd) {
    std::string path = csp("b.cfg");
    ASSERT_EQ(csp_write_cfg_evch(0, path.c_str(), 0.25f), FI_OK);
    Bytes before = vt::read_file(path);
    // The raw output is kept beside its parse, because `json` sorts its keys by name and the order
    // of the sections can only be seen through `ordered_json`.
    vt::Outcome shown = vorufi({"show", "--json", path});
    json doc = parsed(shown);
    const json &s = doc["sections"];
    // First, in the document's own order.
    EXPECT_EQ(nlohmann::ordered_json::parse(shown.out)["sections"].begin().key(), "evch");
    EXPECT_EQ(s["evch"]["reader"], "csp_read_cfg_evch");
    EXPECT_EQ(s["evch"]["fields"]["evch"]["value"], 0.25);
    EXPECT_EQ(s["evch"]["fields"]["evch"]["offset"], 10);
    EXPECT_EQ(s["calib"]["fields"]["calib_d"]["value"], 800);
    // What the 5209 bytes hold is the file's; what lies beyond is not.
    EXPECT_EQ(s["overlay"]["fields"]["overlay_text"]["substitute"], false);
    const json &name = s["auto_spectrum"]["fields"]["auto_spectrum_name"];
    EXPECT_EQ(name["substitute"], true);
    EXPECT_EQ(name["note"], "not in this file: it ends before this field does");
    // Marks go by field, not by section: parameters_h still fits in the 5209 bytes and
    // parameters_i does not.
    EXPECT_EQ(s["parameters"]["fields"]["parameters_i"]["substitute"], true);
    EXPECT_EQ(s["parameters"]["fields"]["parameters_h"]["substitute"], false);
    EXPECT_EQ(s["nilo3_dynamic"]["fields"]["nilo3_table"]["substitute"], true);
    EXPECT_EQ(vt::read_file(path), before);
}

// A 0.49 file: names in the old slots, the pulse-processor blocks refused
// by their readers, and the substitutes of the later fields marked.
TEST_F(CfgCommand, ShowMarksTheSubstitutesOfA049File) {
    std::string path = cfg("old.cfg", 0.49f);
    Bytes image = vt::read_file(path);
    // A 0.49 file keeps last_path at 298, and show has to report this offset as well as the text.
    cfgt::overlay(image, 298, cfgt::text("c:\\old\\path"));
    vt::write_file(path, image);
    const char *p = path.c_str();

    json doc = parsed(vorufi({"show", "--json", path}));
    EXPECT_FLOAT_EQ(doc["version"].get<float>(), 0.49f);
    const json &s = doc["sections"];

    const json &last = s["last_path"]["fields"]["last_path"];
    EXPECT_EQ(last["offset"], 298);
    EXPECT_EQ(last["value"], "c:\\old\\path");
    EXPECT_EQ(last["substitute"], false);

    // The reader succeeds on an old file and puts a substitute into i_value. Show must give that
    // same value and mark it, so the test takes the expected number from the reader.
    float i_value = 0, l_value = 0, wa = 0, wb = 0;
    int16_t a, b, c, d, e, h;
    int32_t f;
    uint8_t g;
    ASSERT_EQ(read_cfg_parameters(1, p, &a, &b, &c, &d, &e, &f, &g, &h, &i_value, &wa, &wb,
                                  &l_value),
              FI_OK);
    const json &pi = s["parameters"]["fields"]["parameters_i"];
    EXPECT_EQ(pi["value"].get<float>(), i_value);
    EXPECT_EQ(pi["substitute"], true);
    EXPECT_EQ(pi["note"], "substitute: not in files before 0.51");
    EXPECT_EQ(s["parameters"]["fields"]["workdist_a"]["substitute"], false);

    // Filled with 0xEE so that a reader which leaves them alone is not mistaken for one that
    // delivers 0.
    uint8_t display_a = 0xEE, display_b = 0xEE;
    ASSERT_EQ(read_cfg_print_display(1, p, &display_a, &display_b), FI_OK);
    EXPECT_EQ(s["print_display"]["fields"]["print_display_a"]["value"], display_a);
    EXPECT_EQ(s["print_display"]["fields"]["print_display_a"]["note"],
              "substitute: not in files before 0.52");
    EXPECT_EQ(s["ref_std_info"]["fields"]["ref_std_count"]["substitute"], true);

    // Refused by the reader: shown empty and marked, not failed.
    uint8_t block[80];
    EXPECT_EQ(read_cfg_nilo3_static(1, p, block), FI_BAD_VERSION);
    for (const char *section : {"nilo3_static", "iob_static", "nilo3_dynamic"}) {
        SCOPED_TRACE(section);
        // The first field in key order stands for its section. The command as a whole still
        // succeeds although the reader refuses the block.
        const json &field = s[section]["fields"].begin().value();
        EXPECT_EQ(field["substitute"], true);
        EXPECT_TRUE(field["value"].empty());
        EXPECT_EQ(field["note"], "substitute: not in files before 0.51");
    }
    // Sections that a 0.49 file has are its own.
    for (const char *section : {"look", "calib", "detect_1", "resolution_2", "preset_1", "qmfeg"})
        for (const auto &[name, field] : s[section]["fields"].items())
            EXPECT_EQ(field["substitute"], false) << section << "." << name;

    // Plain text says the same to a person.
    vt::Outcome plain = vorufi({"show", path, "--section", "nilo3_static", "--section",
                                "print_display"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("(substitute: not in files before 0.52)"), std::string::npos);
    EXPECT_NE(plain.out.find("(substitute: not in files before 0.51)"), std::string::npos);
}

TEST_F(CfgCommand, DiffOfTwoConfigurationsNamesTheTwoFieldsThatDiffer) {
    std::string a = cfg("a.cfg"), b = cfg("b.cfg");
    float ca, cb;
    int16_t cc;
    int32_t cd;
    // The four calibration values go out in one call, so the present ones are read first and only
    // calib_b is changed; otherwise more than one field would differ.
    ASSERT_EQ(read_cfg_calib(1, b.c_str(), &ca, &cb, &cc, &cd), FI_OK);
    cb = 9.5f;
    ASSERT_EQ(write_cfg_calib(1, b.c_str(), &ca, &cb, &cc, &cd), FI_OK);
    // The creator sets this flag, so writing 0 makes the second difference.
    uint8_t back = 0;
    ASSERT_EQ(write_cfg_back(1, b.c_str(), &back), FI_OK);
    // Taken after the writes: what follows only reads, and the last lines check that.
    Bytes before_a = vt::read_file(a), before_b = vt::read_file(b);

    vt::Outcome differing = vorufi({"diff", "--json", a, b});
    // As with the usual diff, 1 means that the files differ; a pair that cannot be compared gives
    // 2.
    EXPECT_EQ(differing.status, 1) << differing.err;
    json doc = json::parse(differing.out);
    EXPECT_EQ(doc["kind"], "cfg");
    EXPECT_EQ(doc["differing_fields"], 2);
    EXPECT_EQ(doc["sections"].size(), 2u);
    // Floats are printed in their shortest form, so the stored single-precision value compares
    // equal to the literal 8.04.
    EXPECT_EQ(doc["sections"]["calib"]["calib_b"]["a"], 8.04);
    EXPECT_EQ(doc["sections"]["calib"]["calib_b"]["b"], 9.5);
    EXPECT_EQ(doc["sections"]["back"]["back_flag"], (json{{"a", true}, {"b", false}}));

    vt::Outcome plain = vorufi({"diff", a, b});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.out.find("[calib]"), std::string::npos);
    EXPECT_NE(plain.out.find("2 fields differ"), std::string::npos);

    // A configuration and its CSP variant do not compare.
    vt::Outcome mixed = vorufi({"diff", a, csp("c.cfg")});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find("only files of one kind compare"), std::string::npos);

    EXPECT_EQ(vt::read_file(a), before_a);
    EXPECT_EQ(vt::read_file(b), before_b);
}

// The creators' files, with the hardware settings and the microscope data
// of the stand-in drive C applied as the library applies them.
TEST_F(CfgCommand, NewMakesWhatTheCreatorsMake) {
    // Set before either creator runs, in the command or in this process, since the settings go
    // into the file as it is made.
    drive.hardware(2, 2);
    drive.microscope("\n 12 // MD_WORKDIST_EUC\r");
    // Two directories, because the file name itself is stored in the file: with different names
    // the bytes could not match.
    fs::create_directories(dir.path("by_command"));
    fs::create_directories(dir.path("by_library"));
    for (auto [kind, name] : {std::pair{"cfg", "VORU32d2.cfg"}, {"csp", "Vev100.cfg"}}) {
        SCOPED_TRACE(kind);
        std::string made = dir.path(std::string("by_command/") + name);
        std::string expected = dir.path(std::string("by_library/") + name);
        vt::Outcome o = vorufi({"new", kind, made});
        ASSERT_EQ(o.status, 0) << o.err;
        fi_status status = std::string(kind) == "cfg" ? create_def_cfg(1, expected.c_str(), 0)
                                                     : csp_create_def_cfg(1, expected.c_str(), 0);
        ASSERT_EQ(status, FI_OK);
        EXPECT_EQ(vt::read_file(made), vt::read_file(expected));
    }
    // The drive reached the command: front-end type 2 and the working distance.
    Bytes image = vt::read_file(dir.path("by_command/VORU32d2.cfg"));
    EXPECT_EQ(vt::get<int32_t>(image, 5735), 239);
    EXPECT_EQ(vt::get<float>(image, 435), 12.0f);
    EXPECT_EQ(cfgt::slice(image, 3929, 13), cfgt::text("voru32d2.cfg"));
}

// The upgrade that the kinds offer is the library's, and the file keeps
// its own header_value.
TEST_F(CfgCommand, TheKindsUpgradeThroughTheLibraryKeepingHeaderValue) {
    for (const char *kind : {"cfg", "csp"}) {
        SCOPED_TRACE(kind);
        bool standard = std::string(kind) == "cfg";
        std::string by_kind = standard ? cfg("k.cfg", 0.49f) : csp("k_csp.cfg", 0.49f);
        std::string by_library = dir.path(std::string("l_") + kind + ".cfg");
        fs::copy_file(by_kind, by_library);
        // The library's function is handed this value; the kind's upgrade gets only the path and
        // has to keep what the file holds.
        const uint32_t header_value = standard ? 0x01020304 : 0x05060708;
        ASSERT_EQ(standard ? cfg_update(1, by_library.c_str(), header_value)
                           : csp_cfg_update(1, by_library.c_str(), header_value),
                  FI_OK);
        const vorufi::cli::Kind *k = vorufi::cli::kind_named(kind);
        ASSERT_NE(k, nullptr);
        // `upgrade` can be empty, so it is tested before the call.
        ASSERT_TRUE(k->upgrade);
        EXPECT_STREQ(k->upgrade.export_name, standard ? "cfg_update" : "csp_cfg_update");
        ASSERT_EQ(k->upgrade(by_kind.c_str()), FI_OK);
        Bytes upgraded = vt::read_file(by_kind);
        EXPECT_EQ(upgraded, vt::read_file(by_library));
        EXPECT_EQ(vt::get<uint32_t>(upgraded, 4), header_value);
        // And the upgraded file is still told as its kind.
        json info = parsed(vorufi({"info", "--json", by_kind}));
        EXPECT_EQ(info[0]["kind"], kind);
        EXPECT_EQ(info[0]["current"], true);
    }
}

} // namespace
