// The vorufi command run as a program on files that the library makes,
// its output read back and held against the library's readers.
#include "cli/run_command.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vt::vorufi;
using vt::hex;
using vt::parsed;
using vt::set_version;

// A spectrum of eight channels with parameters, as the example client makes it.
std::string make_spectrum(const vt::TempDir &dir, const std::string &name) {
    std::string path = dir.path(name);
    uint32_t b = 0xB0B0, c = 0xC0C0;
    // The checks in this helper are EXPECT, as the ASSERT forms return without a value and so
    // cannot stand in a function that returns a string.
    EXPECT_EQ(create_spc(1, path.c_str(), 0xA0A0, &b, &c), FI_OK);
    // All zero, so the reader's defaults for two of its floats show up when the spectrum is read
    // back.
    uint8_t block[92] = {};
    // A beam value with a fraction lets the tests tell the float from its integer form, which
    // gives 39.
    float a = 2.5f, beam = 39.9f, d = 35.0f;
    int16_t gain = 3;
    uint32_t e = 0x11111111, f = 0x22222222;
    EXPECT_EQ(write_spc_parameters2(1, path.c_str(), block, &a, &beam, &gain, &d, &e, &f), FI_OK);
    int16_t count = 8;
    int32_t channels[8];
    // Runs from -50 to 125 in steps of 25, so negative counts, zero and positive ones all pass
    // through the readers and the exports.
    for (int i = 0; i < 8; ++i) channels[i] = (i - 2) * 25;
    EXPECT_EQ(write_spc_data(1, path.c_str(), &count, channels), FI_OK);
    return path;
}

// Holds the temporary directory that the files of a test live in. `qzf` makes a default
// quantification file of 6342 bytes there; the spectra come from `make_spectrum`, which takes the
// directory as an argument.
class Command : public ::testing::Test {
protected:
    vt::TempDir dir;
    std::string qzf(const std::string &name) {
        std::string path = dir.path(name);
        EXPECT_EQ(create_def_qzf(1, path.c_str(), 7), FI_OK);
        return path;
    }
};

TEST_F(Command, InfoGivesKindVersionCurrencyAndSize) {
    std::string spectrum = make_spectrum(dir, "s.spc");
    std::string old = make_spectrum(dir, "old.spc");
    // Only the stored version changes; the layout stays the current one, which is enough for info
    // to call the file not current.
    set_version(old, 0.5f);
    std::string settings = qzf("q.qzf");
    std::string standards = dir.path("t.std");
    ASSERT_EQ(create_def_std(1, standards.c_str(), 0), FI_OK);

    json doc = parsed(vorufi({"info", "--json", spectrum, old, settings, standards}));
    ASSERT_EQ(doc.size(), 4u);
    EXPECT_EQ(doc[0]["kind"], "spc");
    EXPECT_EQ(doc[0]["version"].get<double>(), vt::version_number(FORMAT_VERSION));
    EXPECT_EQ(doc[0]["current"], true);
    EXPECT_EQ(doc[0]["size"], fs::file_size(spectrum));
    EXPECT_EQ(doc[1]["current"], false);
    EXPECT_EQ(doc[1]["version"].get<double>(), 0.5);
    EXPECT_EQ(doc[2]["kind"], "qzf");
    EXPECT_EQ(doc[2]["size"], 6342);
    EXPECT_TRUE(doc[2]["current"].is_null()) << "the quantification file has no upgrades";
    EXPECT_EQ(doc[3]["kind"], "std");
    EXPECT_EQ(doc[3]["size"], 1088);
    for (const auto &file : doc) EXPECT_EQ(file["damaged"], false);

    vt::Outcome plain = vorufi({"info", old});
    EXPECT_EQ(plain.status, 0);
    EXPECT_NE(plain.out.find("version 0.5 (not current: " + vt::version_text(FORMAT_VERSION) + ")"),
              std::string::npos)
        << plain.out;
}

// The release that --version names is the version the library writes.
TEST_F(Command, VersionIsTheWrittenVersion) {
    // The expected text is built from FORMAT_VERSION, so it follows a change of the written
    // version.
    vt::Outcome o = vorufi({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "vorufi " + vt::version_text(FORMAT_VERSION) + "\n");
}

// Damage is a finding: the status says it only with --check.
TEST_F(Command, InfoMarksDamageAndCheckFails) {
    std::string nan_version = qzf("nan.qzf");
    // A NaN cannot be written as a JSON number, so the version turns into null with a note, and
    // the damage says why.
    set_version(nan_version, std::nanf(""));
    std::string low = qzf("low.qzf");
    set_version(low, 0.01f);
    std::string header_only = dir.path("bare.qzf");
    // create_qzf writes the 8-byte header and no more, unlike create_def_qzf, which fills the
    // whole layout of 6342 bytes.
    ASSERT_EQ(create_qzf(1, header_only.c_str(), 0), FI_OK);

    vt::Outcome o = vorufi({"info", "--json", nan_version, low, header_only});
    // Damage alone leaves the status at 0 and standard error empty; --check is what changes the
    // status, in each output form tried below.
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    json doc = json::parse(o.out);
    for (const char *as : {"--json", "--ndjson", "-r"})
        EXPECT_EQ(vorufi({"info", "--check", as, nan_version, low}).status, 1) << as;
    EXPECT_EQ(vorufi({"info", "--check", make_spectrum(dir, "whole.spc")}).status, 0);
    EXPECT_EQ(doc[0]["version"], nullptr);
    EXPECT_EQ(doc[0]["note"], "the stored version is not a number, which JSON has not");
    EXPECT_EQ(doc[0]["damage"][0], "its version is not a number");
    EXPECT_EQ(doc[1]["damage"][0], "its version 0.01 is below 0.02");
    EXPECT_EQ(doc[2]["damage"][0], "shorter than its layout (8 of 6342 bytes)");
}

TEST_F(Command, InfoWalksADirectoryWithR) {
    fs::create_directories(dir.path("tree/sub"));
    qzf("tree/b.qzf");
    make_spectrum(dir, "tree/sub/a.spc");
    // Not a file of a known kind: the walk has to pass over it without a line or an error.
    vt::write_file(dir.path("tree/notes.txt"), {'h', 'i'});
    vt::Outcome o = vorufi({"info", "-r", dir.path("tree")});
    ASSERT_EQ(o.status, 0) << o.err;
    std::istringstream lines(o.out);
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    // `rfind` from position 0 can match only at the start, so this is a test for a prefix. b.qzf
    // comes before the subdirectory.
    EXPECT_EQ(first.rfind(dir.path("tree/b.qzf") + ": quantification settings file", 0), 0u)
        << first;
    EXPECT_EQ(second.rfind(dir.path("tree/sub/a.spc") + ": spectrum file", 0), 0u) << second;
    // A third line would mean that notes.txt was listed.
    EXPECT_FALSE(std::getline(lines, third));
}

TEST_F(Command, ShowJsonIsWhatTheQuantificationReadersDeliver) {
    std::string path = qzf("q.qzf");
    const int16_t element = 26;
    const float value = 2.5f;
    const uint8_t flag = 1;
    ASSERT_EQ(write_qzf_coat(1, path.c_str(), &element, &value, &flag), FI_OK);
    // Two slots of 96 bytes; the initialiser zeroes the rest of the array, so each name ends in a
    // NUL. The byte 0xE9 in the second is é in Latin-1.
    char names[192] = "c:\\voru32\\eds\\iron.std";
    std::strcpy(names + 96, "second\xE9.std");
    const int16_t two = 2;
    ASSERT_EQ(write_qzf_std_table(1, path.c_str(), &two, names), FI_OK);
    uint8_t zaf_c[48];
    // The largest is 47 * 5 = 235, so no value wraps and each byte shows its own position.
    for (int i = 0; i < 48; ++i) zaf_c[i] = static_cast<uint8_t>(i * 5);
    const int16_t zaf_a = -4;
    uint8_t zaf_b[48] = {};
    ASSERT_EQ(write_qzf_zaf(1, path.c_str(), &zaf_a, zaf_b, zaf_c), FI_OK);

    json doc = parsed(vorufi({"show", "--json", path}));
    EXPECT_EQ(doc["kind"], "qzf");
    EXPECT_EQ(doc["version"].get<double>(), 0.59);
    const json &s = doc["sections"];

    // Written above, but read back through the library: the command is held against the reader's
    // delivery, not against the constants.
    int16_t coat_element;
    float coat_value;
    uint8_t coat_flag;
    ASSERT_EQ(read_qzf_coat(1, path.c_str(), &coat_element, &coat_value, &coat_flag), FI_OK);
    EXPECT_EQ(s["coat"]["reader"], "read_qzf_coat");
    EXPECT_EQ(s["coat"]["fields"]["coat_element"]["value"], coat_element);
    EXPECT_EQ(s["coat"]["fields"]["coat_element"]["type"], "integer");
    EXPECT_EQ(s["coat"]["fields"]["coat_value"]["value"].get<float>(), coat_value);
    EXPECT_EQ(s["coat"]["fields"]["coat_value"]["type"], "float");
    EXPECT_EQ(s["coat"]["fields"]["coat_flag"]["value"], true);
    EXPECT_EQ(s["coat"]["fields"]["coat_flag"]["type"], "flag");

    int16_t count, omitted[48];
    float peak[10];
    ASSERT_EQ(read_qzf_omitted_elems(1, path.c_str(), &count, omitted, peak), FI_OK);
    const json &oe = s["omitted_elems"]["fields"];
    EXPECT_EQ(oe["omitted_count"]["value"], count);
    // The size has to be right before the loop indexes all 48 entries.
    ASSERT_EQ(oe["omitted_z"]["value"].size(), 48u);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(oe["omitted_z"]["value"][i], omitted[i]);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(oe["peak_params"]["value"][i].get<float>(), peak[i]);
    // Widened to double, the float 1.05 would print as 1.0499999523162842.
    EXPECT_EQ(oe["peak_params"]["value"][2].dump(), "1.05")
        << "floats print in their shortest form";

    int16_t num;
    char read_names[192];
    ASSERT_EQ(read_qzf_std_table(1, path.c_str(), &num, read_names), FI_OK);
    const json &st = s["std_table"]["fields"];
    EXPECT_EQ(st["std_table_num"]["value"], num);
    EXPECT_EQ(st["std_table_names"]["type"], "text");
    // As an initialiser `read_names` gives only its first name, up to the NUL; the expected list
    // has two entries, as many as std_table_num says.
    EXPECT_EQ(st["std_table_names"]["value"], json({read_names, "second\u00e9.std"}))
        << "names end at their NUL; bytes above 0x7F read as Latin-1";

    int16_t ra;
    uint8_t rb[48], rc[48];
    ASSERT_EQ(read_qzf_zaf(1, path.c_str(), &ra, rb, rc), FI_OK);
    EXPECT_EQ(s["zaf"]["fields"]["zaf_a"]["value"], ra);
    EXPECT_EQ(s["zaf"]["fields"]["zaf_c"]["type"], "raw");
    EXPECT_EQ(s["zaf"]["fields"]["zaf_c"]["value"], hex(rc, 48));
    EXPECT_EQ(s["zaf"]["fields"]["zaf_c"]["offset"], 4640);
}

TEST_F(Command, ShowMarksTheSubstitutesOfAnOlderFile) {
    std::string path = qzf("old.qzf");
    set_version(path, 0.3f);
    // --section may be given more than once; only the sections named come out.
    json doc = parsed(vorufi({"show", "--json", path, "--section", "coat", "--section", "zaf"}));
    ASSERT_EQ(doc["sections"].size(), 2u);
    int16_t element;
    float value;
    uint8_t flag;
    ASSERT_EQ(read_qzf_coat(1, path.c_str(), &element, &value, &flag), FI_OK);
    const json &coat = doc["sections"]["coat"]["fields"];
    EXPECT_EQ(coat["coat_element"]["value"], element);
    // The creator stores 0 here, as the diff test shows, so this 6 is the reader's answer for a
    // file before 0.34 and not the stored bytes.
    EXPECT_EQ(element, 6);
    EXPECT_EQ(coat["coat_element"]["substitute"], true);
    EXPECT_EQ(coat["coat_element"]["note"], "substitute: not in files before 0.34");
    EXPECT_EQ(coat["coat_value"]["value"].get<float>(), value);
    const json &zaf = doc["sections"]["zaf"]["fields"];
    // Stamped below 0.59, the file has the block 48 bytes earlier than the 4640 of a current one.
    // It is still read from the file, so it is no substitute.
    EXPECT_EQ(zaf["zaf_c"]["offset"], 4592) << "the block's place before 0.59";
    EXPECT_EQ(zaf["zaf_c"]["substitute"], false);

    vt::Outcome plain = vorufi({"show", path, "--section", "coat"});
    EXPECT_NE(plain.out.find("(substitute: not in files before 0.34)"), std::string::npos)
        << plain.out;
}

TEST_F(Command, ShowJsonIsWhatTheSpectrumAndStandardsReadersDeliver) {
    std::string path = make_spectrum(dir, "s.spc");
    json s = parsed(vorufi({"show", "--json", path}))["sections"];
    int16_t count;
    // The reader is given no buffer size, so the array is made MAX_CHANNELS long although this
    // spectrum has eight.
    int32_t channels[MAX_CHANNELS];
    ASSERT_EQ(read_spc_data(1, path.c_str(), &count, channels), FI_OK);
    EXPECT_EQ(s["data"]["fields"]["channel_count"]["value"], count);
    ASSERT_EQ(s["data"]["fields"]["channels"]["value"].size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(s["data"]["fields"]["channels"]["value"][i], channels[i]);

    uint8_t block[92];
    int32_t a_int;
    float a, b, d;
    int16_t c;
    uint32_t e, f;
    // Two readers for the same fields: the first gives parameters_a as an integer, the second as a
    // float. The second call overwrites the shared variables, so what follows is held against its
    // values.
    ASSERT_EQ(read_spc_parameters(1, path.c_str(), block, &a_int, &b, &c, &d, &e, &f), FI_OK);
    ASSERT_EQ(read_spc_parameters2(1, path.c_str(), block, &a, &b, &c, &d, &e, &f), FI_OK);
    EXPECT_EQ(s["parameters"]["fields"]["parameters_a"]["value"], a_int);
    EXPECT_EQ(s["parameters2"]["fields"]["parameters_a"]["value"].get<float>(), a);
    EXPECT_EQ(s["parameters2"]["fields"]["parameters_b"]["value"].get<float>(), b);
    EXPECT_EQ(s["parameters2"]["fields"]["parameters_c"]["value"], c);
    EXPECT_EQ(s["parameters2"]["fields"]["parameters_e"]["value"], hex(&e, 4));
    EXPECT_EQ(s["parameters2"]["fields"]["parameters_block"]["value"], hex(block, 92))
        << "with the reader's defaults for the two zero floats";

    // Below 0.51 parameters_b comes from its integer form.
    set_version(path, 0.5f);
    json old = parsed(vorufi({"show", "--json", path, "--section", "parameters2"}));
    ASSERT_EQ(read_spc_parameters2(1, path.c_str(), block, &a, &b, &c, &d, &e, &f), FI_OK);
    const json &pb = old["sections"]["parameters2"]["fields"]["parameters_b"];
    EXPECT_EQ(pb["value"].get<float>(), b);
    // 39.9 was stored, so 39 shows that the fraction is gone with the integer form.
    EXPECT_EQ(b, 39.0f);
    EXPECT_EQ(pb["substitute"], true);

    std::string standards = dir.path("t.std");
    ASSERT_EQ(create_def_std(1, standards.c_str(), 0), FI_OK);
    json t = parsed(vorufi({"show", "--json", standards}))["sections"];
    // Four parameters of four bytes each, then 960 bytes of values, all shown as raw hex.
    uint8_t p[4][4], values[960];
    ASSERT_EQ(read_std_table(1, standards.c_str(), p[0], p[1], p[2], p[3], values), FI_OK);
    EXPECT_EQ(t["table"]["fields"]["std_param_1"]["value"], hex(p[0], 4));
    EXPECT_EQ(t["table"]["fields"]["std_param_4"]["value"], "01000000");
    EXPECT_EQ(t["table"]["fields"]["std_values"]["value"], hex(values, 960));
    EXPECT_EQ(t["method"]["fields"]["std_method"]["value"], 1);
}

TEST_F(Command, DiffNamesTheTwoFieldsThatDiffer) {
    std::string a = qzf("a.qzf"), b = qzf("b.qzf");
    // The element and the flag are written as the creator leaves them, 0 in both, so the coat
    // writer changes coat_value alone.
    const int16_t element = 0;
    const float value = 2.5f, percent = 98.5f;
    const uint8_t flag = 0;
    ASSERT_EQ(write_qzf_coat(1, b.c_str(), &element, &value, &flag), FI_OK);
    ASSERT_EQ(write_qzf_norm_percent(1, b.c_str(), &percent), FI_OK);

    vt::Outcome differing = vorufi({"diff", "--json", a, b});
    EXPECT_EQ(differing.status, 1) << differing.err;
    json doc = json::parse(differing.out);
    EXPECT_EQ(doc["kind"], "qzf");
    EXPECT_EQ(doc["same"], false);
    EXPECT_EQ(doc["differing_fields"], 2);
    // Compared as a whole, so a section or field that does not differ would fail the test by
    // turning up here.
    EXPECT_EQ(doc["sections"], json::parse(R"({
        "coat": {"coat_value": {"a": 0.0, "b": 2.5}},
        "norm_percent": {"norm_percent": {"a": 100.0, "b": 98.5}}})"));

    vt::Outcome plain = vorufi({"diff", a, b});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.out.find("[coat]\n  coat_value"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("- 100\n"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("+ 98.5\n"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("2 fields differ"), std::string::npos);

    // A file against itself: no field differs, and the sections come out empty instead of listing
    // equal fields.
    json same = parsed(vorufi({"diff", "--json", a, a}));
    EXPECT_EQ(same["differing_fields"], 0);
    EXPECT_EQ(same["same"], true);
    EXPECT_TRUE(same["sections"].empty());
}

TEST_F(Command, ExportMsaLineByLine) {
    std::string path = make_spectrum(dir, "road.spc");
    std::string out = dir.path("road.msa");
    vt::Outcome o = vorufi({"export", path, "--format", "msa", "-o", out, "--ev-per-channel", "20",
                            "--offset-ev", "-100.5"});
    ASSERT_EQ(o.status, 0) << o.err;
    vt::Bytes bytes = vt::read_file(out);
    std::string text(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    // Cuts the text at each CR LF: in `ab\r\ncd\r\n` the first end is 2 and the next line starts
    // at 4. A last line without its CR LF fails the assertion.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // The title is the file name without its extension. Date, time and owner stay empty but keep
    // their lines, and the eight counts follow one to a line, from (0 - 2) * 25 = -50 up to 125.
    std::vector<std::string> expected = {
        "#FORMAT      : EMSA/MAS Spectral Data File",
        "#VERSION     : 1.0",
        "#TITLE       : road",
        "#DATE        : ",
        "#TIME        : ",
        "#OWNER       : ",
        "#NPOINTS     : 8",
        "#NCOLUMNS    : 1",
        "#XUNITS      : eV",
        "#YUNITS      : counts",
        "#DATATYPE    : Y",
        "#XPERCHAN    : 20",
        "#OFFSET      : -100.5",
        "#SIGNALTYPE  : EDS_SEM",
        "#SPECTRUM    : Spectral Data Starts Here",
        "-50", "-25", "0", "25", "50", "75", "100", "125",
        "#ENDOFDATA   : End Of Data and File",
    };
    EXPECT_EQ(lines, expected);

    // Standard output carries the same text; the default axis is 10 eV a channel from 0.
    vt::Outcome to_stdout = vorufi({"export", "--format", "msa", path});
    EXPECT_NE(to_stdout.out.find("#XPERCHAN    : 10\r\n#OFFSET      : 0\r\n"), std::string::npos);
}

TEST_F(Command, ExportCsvIsTheLibrarysText) {
    std::string path = make_spectrum(dir, "s.spc");
    int16_t count;
    int32_t channels[MAX_CHANNELS];
    ASSERT_EQ(read_spc_data(1, path.c_str(), &count, channels), FI_OK);
    std::string direct = dir.path("direct.csv");
    // The same channels through the library's own function give the expected bytes; no layout is
    // written down here apart from the short check at the start of the text.
    ASSERT_EQ(spc2csv(direct.c_str(), channels, count), FI_OK);
    vt::Bytes expected = vt::read_file(direct);

    std::string out = dir.path("out.csv");
    ASSERT_EQ(vorufi({"export", path, "-o", out}).status, 0);
    EXPECT_EQ(vt::read_file(out), expected);
    vt::Outcome o = vorufi({"export", path});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::string(expected.begin(), expected.end()));
    // Channels are numbered from 1, and the first holds -50. The nine characters reach just into
    // the second line.
    EXPECT_EQ(o.out.substr(0, 9), "1, -50\r\n2");

    // The output may not be the spectrum itself.
    vt::Bytes before = vt::read_file(path);
    // Refused with the status of a usage error, and the spectrum keeps its bytes.
    vt::Outcome onto_itself = vorufi({"export", path, "-o", path});
    EXPECT_EQ(onto_itself.status, 2);
    EXPECT_EQ(vt::read_file(path), before);
}

TEST_F(Command, NewMakesTheCreatorsFileAndNeverOverwrites) {
    std::string made = dir.path("made.qzf"), direct = dir.path("direct.qzf");
    vt::Outcome o = vorufi({"new", "qzf", made});
    ASSERT_EQ(o.status, 0) << o.err;
    // A header value of 0 is what the command uses, or the files would differ in their header.
    ASSERT_EQ(create_def_qzf(1, direct.c_str(), 0), FI_OK);
    EXPECT_EQ(vt::read_file(made), vt::read_file(direct));

    std::string spectrum = make_spectrum(dir, "keep.spc");
    vt::Bytes before = vt::read_file(spectrum);
    // There is a file at the target already: the command fails with one line and leaves it as it
    // was.
    vt::Outcome again = vorufi({"new", "spc", spectrum});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err_lines().size(), 1u);
    EXPECT_EQ(vt::read_file(spectrum), before);
}

// Bad input: one line on standard error naming the file, nothing on
// standard output, a non-zero status.
TEST_F(Command, BadInputGetsOneLineAndFails) {
    std::string good = qzf("good.qzf");
    std::string spectrum = make_spectrum(dir, "s.spc");
    fs::create_directory(dir.path("folder.qzf"));
    vt::Bytes image = vt::read_file(good);
    image.resize(3000);
    vt::write_file(dir.path("short.qzf"), image);
    vt::Bytes spc_image = vt::read_file(spectrum);
    spc_image.resize(4000);
    vt::write_file(dir.path("short.spc"), spc_image);
    // Copies under false names: the content and the extension disagree for .qzf and .spc, and .bin
    // says nothing about the kind.
    fs::copy_file(spectrum, dir.path("spectrum.qzf"));
    fs::copy_file(good, dir.path("settings.bin"));
    fs::copy_file(good, dir.path("settings.spc"));

    struct Case {
        std::vector<std::string> args;
        // `file` has to appear in the message as well as `says`, so a user of several files knows
        // which one is meant.
        std::string file, says;
    };
    const std::vector<Case> cases = {
        {{"show", dir.path("missing.qzf")}, "missing.qzf", "No such file or directory"},
        {{"info", dir.path("missing.qzf")}, "missing.qzf", "No such file or directory"},
        {{"show", dir.path("folder.qzf")}, "folder.qzf", "is a directory"},
        {{"info", dir.path("folder.qzf")}, "folder.qzf", "is a directory"},
        {{"show", dir.path("short.qzf")},
         "short.qzf",
         "shorter than its layout (3000 of 6342 bytes)"},
        {{"export", dir.path("short.spc")}, "short.spc", "shorter than its layout"},
        {{"show", dir.path("spectrum.qzf")}, "spectrum.qzf", "holds a spectrum file"},
        {{"export", dir.path("settings.spc")},
         "settings.spc",
         "holds a quantification settings file"},
        {{"show", "--kind", "std", good}, "good.qzf", "not a standards file"},
        {{"show", dir.path("settings.bin")}, "settings.bin", "cannot tell its kind"},
        {{"diff", good, spectrum}, "s.spc", "only files of one kind compare"},
        {{"export", good}, "good.qzf", "only spectra export"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        vt::Outcome o = vorufi(c.args);
        EXPECT_EQ(o.status, c.args[0] == "diff" ? 2 : 1); // diff: 1 means "different"
        ASSERT_EQ(o.err_lines().size(), 1u) << o.err;
        EXPECT_EQ(o.err_lines()[0].rfind("vorufi: ", 0), 0u);
        EXPECT_NE(o.err.find(c.file), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // Only info is exempt from leaving standard output empty.
        if (c.args[0] != "info") {
            EXPECT_EQ(o.out, "");
        }
    }
    // The file of --kind qzf is taken whatever its name.
    EXPECT_EQ(vorufi({"show", "--kind", "qzf", dir.path("settings.bin")}).status, 0);
}

TEST_F(Command, UsageErrorsExitTwo) {
    std::string good = qzf("good.qzf");
    // The first entry is empty: the command without any argument. The others are an unknown
    // command, missing operands, and unknown section, format and kind names.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"show"},
        {"show", good, "--section", "no_such_section"},
        {"export", good, "--format", "xml"},
        {"show", "--kind", "nonsense", good},
        {"new", "nonsense", dir.path("x")},
        {"diff", good},
    };
    for (const auto &args : cases) {
        vt::Outcome o = vorufi(args);
        EXPECT_EQ(o.status, 2) << (args.empty() ? "" : args[0]) << ": " << o.err;
        EXPECT_FALSE(o.err.empty());
    }
    // Help that is asked for is no error: it goes to standard output with status 0.
    vt::Outcome help = vorufi({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *command : {"info", "show", "diff", "export", "new"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    vt::Outcome show_help = vorufi({"show", "--help"});
    EXPECT_EQ(show_help.status, 0);
    EXPECT_NE(show_help.out.find("--section"), std::string::npos);
}

TEST_F(Command, ReadingCommandsChangeNoFile) {
    std::string a = qzf("a.qzf"), b = qzf("b.qzf");
    std::string spectrum = make_spectrum(dir, "s.spc");
    std::string short_file = dir.path("short.qzf");
    vt::Bytes image = vt::read_file(a);
    // A damaged file is among them, because the path that refuses a file must not touch it either.
    image.resize(100);
    vt::write_file(short_file, image);
    // The exports go to a directory of their own, made first; files new in it are not in `before`.
    fs::create_directory(dir.path("out"));

    // Contents and time of last write together: a command that wrote the same bytes back would
    // change the time only.
    std::map<std::string, std::pair<vt::Bytes, fs::file_time_type>> before;
    for (const std::string &f : {a, b, spectrum, short_file})
        before[f] = {vt::read_file(f), fs::last_write_time(f)};
    // The outcomes are dropped: some of these runs fail, such as show on the short file, and only
    // the state of the files counts here.
    vorufi({"info", a, b, spectrum, short_file});
    vorufi({"info", "-r", "--json", dir.path("")});
    vorufi({"show", a});
    vorufi({"show", "--json", spectrum});
    vorufi({"show", short_file});
    vorufi({"diff", a, b});
    vorufi({"diff", "--json", a, short_file});
    vorufi({"export", spectrum, "-o", dir.path("out/s.csv")});
    vorufi({"export", spectrum, "--format", "msa", "-o", dir.path("out/s.msa")});
    for (const auto &[f, state] : before) {
        EXPECT_EQ(vt::read_file(f), state.first) << f;
        EXPECT_EQ(fs::last_write_time(f), state.second) << f;
    }
}

} // namespace
