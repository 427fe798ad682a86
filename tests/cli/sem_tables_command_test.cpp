// The vorufi command on the SEM parameter file and the element and scan
// tables: what it shows against what the readers deliver, and that the
// readers that make a missing file make none when the command reads.
#include "cli/run_command.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vt::vorufi;
using vt::hex;
using vt::parsed;

// Helpers that make one valid file of each kind through the library itself, so that the command's
// output can be held against files it had no part in making.
class TablesCommand : public ::testing::Test {
protected:
    vt::TempDir dir;

    std::string sem(const std::string &name) {
        std::string path = dir.path(name);
        // This creator takes the version as a 32-bit pattern, so the float's bits are passed
        // unchanged; a plain conversion would turn 3.2 into 3. The extended-scan creator below
        // takes the float itself.
        EXPECT_EQ(create_def_sem(1, path.c_str(), std::bit_cast<uint32_t>(3.2f), 0), FI_OK);
        return path;
    }
    std::string extscan(const std::string &name) {
        std::string path = dir.path(name);
        EXPECT_EQ(create_def_extscan_prms(1, path.c_str(), 3.2f, 0), FI_OK);
        return path;
    }
    std::string pei(const std::string &name) {
        std::string path = dir.path(name);
        EXPECT_EQ(create_pei(1, path.c_str(), 0), FI_OK);
        return path;
    }
    // Two entries, numbered 6 and 26 by the map.
    std::string energy(const std::string &name) {
        std::string path = dir.path(name);
        EXPECT_EQ(create_oxide(1, path.c_str(), 0), FI_OK);
        // An entry's number is its map index plus one: index 5 gives 6 and index 25 gives 26. The
        // -1 at index 40 is not counted among the two entries but has to survive in the map.
        int16_t count = 2, map[ENG_MAX_ENTRIES] = {};
        map[5] = 1;
        map[25] = 3;
        map[40] = -1;
        uint8_t a[2][ENG_RECORD_A_SIZE], b[2][ENG_RECORD_B_SIZE];
        for (int j = 0; j < 2; ++j) {
            // Each record gets a fill of its own, 0xA0 and 0xA1, 0xB0 and 0xB1, so records that
            // were swapped or mixed up between the two tables would show.
            std::memset(a[j], 0xA0 + j, sizeof a[j]);
            std::memset(b[j], 0xB0 + j, sizeof b[j]);
        }
        EXPECT_EQ(write_eng_table(1, path.c_str(), &count, map, a, b), FI_OK);
        return path;
    }
};

TEST_F(TablesCommand, InfoTellsEachKindByItsNameAndVersionPlace) {
    std::string oxide = dir.path("o.oxd");
    ASSERT_EQ(vorufi({"new", "oxide", oxide}).status, 0);
    json doc = parsed(vorufi({"info", "--json", sem("s.sem"), extscan("x.xsp"), pei("p.pei"),
                              energy("e.eng"), oxide}));
    ASSERT_EQ(doc.size(), 5u);
    // Kind, version and file size, in the order of the files given to info. The energy table's
    // size depends on its entries: 240 bytes and 196 for each of two, 632 in all.
    const std::vector<std::tuple<std::string, double, uint64_t>> expected = {
        {"sem", vt::version_number(SEM_RECORD_VERSION), 1168},
        {"extscan", vt::version_number(EXTSCAN_VERSION), 1020},
        {"pei", vt::version_number(FORMAT_VERSION), 1216},
        {"eng", vt::version_number(FORMAT_VERSION), 240 + 2 * 196},
        {"oxide", vt::version_number(FORMAT_VERSION), 464}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(std::get<0>(expected[i]));
        EXPECT_EQ(doc[i]["kind"], std::get<0>(expected[i]));
        // An exact comparison of doubles works because version_number goes through the same
        // shortest text that the command prints.
        EXPECT_EQ(doc[i]["version"].get<double>(), std::get<1>(expected[i]))
            << "the SEM and extended-scan versions sit at 12";
        EXPECT_EQ(doc[i]["size"], std::get<2>(expected[i]));
        EXPECT_EQ(doc[i]["damaged"], false);
        EXPECT_TRUE(doc[i]["current"].is_null());
    }

    // Damage as each kind's readers see it.
    std::string old_sem = sem("old.sem");
    vt::Bytes image = vt::read_file(old_sem);
    // 0.5 lies just under the lowest version accepted, 0.51, and is written at 12, where a SEM
    // file keeps it.
    vt::put(image, 12, 0.5f);
    vt::write_file(old_sem, image);
    std::string bare_oxide = dir.path("bare.oxd");
    // create_oxide alone leaves the 8-byte header, whereas the command's "new oxide" makes all 464
    // bytes. Calling the library directly is thus a simple way to a file that is too short.
    ASSERT_EQ(create_oxide(1, bare_oxide.c_str(), 0), FI_OK);
    vt::Outcome damaged = vorufi({"info", "--check", "--json", old_sem, bare_oxide});
    EXPECT_EQ(damaged.status, 1);
    // Parsed directly, since parsed() would fail the test over the status 1 that --check is
    // expected to give here.
    json d = json::parse(damaged.out);
    EXPECT_EQ(d[0]["damage"][0], "its version 0.5 is below 0.51");
    EXPECT_EQ(d[1]["damage"][0], "shorter than its layout (8 of 464 bytes)");

    // A SEM record under another kind's name is recognised by its content.
    fs::copy_file(sem("s2.sem"), dir.path("s2.xsp"));
    vt::Outcome misnamed = vorufi({"show", dir.path("s2.xsp")});
    EXPECT_EQ(misnamed.status, 1);
    EXPECT_NE(misnamed.err.find("holds a SEM parameter file (version 0.55"), std::string::npos)
        << misnamed.err;
}

TEST_F(TablesCommand, ShowJsonIsWhatTheReadersDeliver) {
    // A 0.52 record comes back brought up to date, as read_sem_params gives it.
    std::string s = sem("s.sem");
    vt::Bytes image = vt::read_file(s);
    vt::put(image, 12, 0.52f);
    // A value easy to find again: the record's update copies it to a second place, checked below.
    vt::put<int32_t>(image, 60, -7);
    vt::write_file(s, image);
    uint8_t record[SEM_RECORD_SIZE];
    ASSERT_EQ(read_sem_params(1, s.c_str(), record), FI_OK);
    json doc = parsed(vorufi({"show", "--json", s}));
    // The version reported is the one stored in the file, even though the record shown with it has
    // been brought up to date.
    EXPECT_EQ(doc["version"].get<double>(), 0.52);
    const json &sem_record = doc["sections"]["record"]["fields"]["sem_record"];
    EXPECT_EQ(doc["sections"]["record"]["reader"], "read_sem_params");
    EXPECT_EQ(sem_record["value"], hex(record, sizeof record));
    // Two hex digits make a byte, so digit 304 is byte 152 of the delivered record, and 8 digits
    // are one 32-bit value. -7 is 0xFFFFFFF9, low byte first f9ffffff.
    EXPECT_EQ(sem_record["value"].get<std::string>().substr(304, 8), "f9ffffff")
        << "the third pair's low value copied into the fourth";
    // Bringing the record up to date happens in memory: neither the library's read nor the
    // command's may write the result back.
    EXPECT_EQ(vt::read_file(s), image);

    std::string x = extscan("x.xsp");
    uint8_t scan[EXTSCAN_RECORD_SIZE];
    ASSERT_EQ(read_extscan_params(1, x.c_str(), scan), FI_OK);
    EXPECT_EQ(parsed(vorufi({"show", "--json", x}))["sections"]["record"]["fields"]
                  ["extscan_record"]["value"],
              hex(scan, sizeof scan));

    std::string e = energy("e.eng");
    json table = parsed(vorufi({"show", "--json", e}))["sections"]["table"]["fields"];
    // The arrays have room for the most entries a table can hold, as the reader is told no size;
    // just the first two records are compared.
    int16_t count, map[ENG_MAX_ENTRIES];
    uint8_t a[ENG_MAX_ENTRIES][ENG_RECORD_A_SIZE], b[ENG_MAX_ENTRIES][ENG_RECORD_B_SIZE];
    ASSERT_EQ(read_eng_table(1, e.c_str(), &count, map, a, b), FI_OK);
    EXPECT_EQ(table["entry_count"]["value"], 2);
    EXPECT_EQ(table["entry_map"]["value"][25], 3);
    EXPECT_EQ(table["entry_map"]["value"][40], -1);
    ASSERT_EQ(table["entry_records_a"]["value"].size(), 2u) << "as many records as entries";
    ASSERT_EQ(table["entry_records_b"]["value"].size(), 2u);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(table["entry_records_a"]["value"][j], hex(a[j], ENG_RECORD_A_SIZE));
        EXPECT_EQ(table["entry_records_b"]["value"][j], hex(b[j], ENG_RECORD_B_SIZE));
    }
    // The record was written as 0xA1 throughout, but comes back starting with the float 26, its
    // number by map index 25. The first 8 digits are that float's 4 bytes.
    EXPECT_EQ(table["entry_records_a"]["value"][1].get<std::string>().substr(0, 8),
              hex(std::array<float, 1>{26.0f}.data(), 4))
        << "numbered again from the map";

    std::string p = pei("p.pei");
    const float pa = -2.25f;
    uint32_t pb = 0xDEADBEEF, pc = 5;
    uint8_t block[PEI_BLOCK_SIZE] = {'n', 'o', 't', 'e'};
    float values[PEI_VALUES];
    // Multiples of 0.5 are exact in a float, so they can be compared for equality after the trip
    // through JSON: index 239 holds 119.5.
    for (int i = 0; i < PEI_VALUES; ++i) values[i] = i * 0.5f;
    ASSERT_EQ(write_pei_table(1, p.c_str(), &pa, &pb, &pc, block, values), FI_OK);
    json pf = parsed(vorufi({"show", "--json", p}))["sections"]["table"]["fields"];
    EXPECT_EQ(pf["pei_a"]["value"].get<float>(), pa);
    // Shown as raw bytes in file order, not as a number, so 0xDEADBEEF appears low byte first.
    EXPECT_EQ(pf["pei_b"]["value"], "efbeadde");
    EXPECT_EQ(pf["pei_block"]["value"], hex(block, sizeof block));
    ASSERT_EQ(pf["pei_values"]["value"].size(), size_t{PEI_VALUES});
    EXPECT_EQ(pf["pei_values"]["value"][239].get<float>(), 119.5f);
    EXPECT_EQ(pf["pei_values"]["offset"], 256);

    std::string o = dir.path("o.oxd");
    ASSERT_EQ(vorufi({"new", "oxide", o}).status, 0);
    uint8_t oxide[OXIDE_TABLE_SIZE];
    // Neighbouring bytes differ, so a table shown from the wrong offset would not match. The cast
    // makes the count start again at 0 after 255.
    for (int i = 0; i < OXIDE_TABLE_SIZE; ++i) oxide[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(write_oxide_table(1, o.c_str(), oxide), FI_OK);
    EXPECT_EQ(parsed(vorufi({"show", "--json", o}))["sections"]["table"]["fields"]
                  ["oxide_table"]["value"],
              hex(oxide, sizeof oxide));
}

TEST_F(TablesCommand, DiffNamesWhatDiffers) {
    std::string a = pei("a.pei"), b = pei("b.pei");
    const float pa = 20.0f;
    uint32_t zero = 0;
    uint8_t block[PEI_BLOCK_SIZE] = {};
    float values[PEI_VALUES];
    // Apart from pei_a and values[3], everything written to b equals what create_pei put into a:
    // ones in the values, zeros in the rest. That is why exactly two fields differ.
    for (float &v : values) v = 1.0f;
    values[3] = 2.0f;
    ASSERT_EQ(write_pei_table(1, b.c_str(), &pa, &zero, &zero, block, values), FI_OK);
    vt::Outcome pei = vorufi({"diff", "--json", a, b});
    EXPECT_EQ(pei.status, 1) << pei.err;
    json doc = json::parse(pei.out);
    EXPECT_EQ(doc["kind"], "pei");
    EXPECT_EQ(doc["differing_fields"], 2);
    EXPECT_EQ(doc["sections"]["table"]["pei_a"], json::parse(R"({"a": 15.0, "b": 20.0})"));
    // Of an array only the elements that differ; of raw bytes only the ranges.
    EXPECT_EQ(doc["sections"]["table"]["pei_values"],
              json::parse(R"({"elements": [{"index": 3, "a": 1.0, "b": 2.0}]})"));
    vt::Outcome pei_text = vorufi({"diff", a, b});
    EXPECT_NE(pei_text.out.find("pei_values  [3] 1.0 -> 2.0\n"), std::string::npos)
        << pei_text.out;

    std::string s1 = sem("1.sem"), s2 = sem("2.sem");
    uint8_t record[SEM_RECORD_SIZE];
    ASSERT_EQ(read_sem_params(1, s2.c_str(), record), FI_OK);
    // The record is read from the file and written back with one byte changed, so the diff must
    // come down to a single range of one byte.
    record[24] = 0x2A;
    ASSERT_EQ(write_sem_params(1, s2.c_str(), record), FI_OK);
    vt::Outcome sem_diff = vorufi({"diff", "--json", s1, s2});
    EXPECT_EQ(sem_diff.status, 1);
    json sems = json::parse(sem_diff.out);
    EXPECT_EQ(sems["differing_fields"], 1);
    const json &ranges = sems["sections"]["record"]["sem_record"]["ranges"];
    ASSERT_EQ(ranges.size(), 1u) << sems;
    EXPECT_EQ(ranges[0]["at"], 24);
    EXPECT_EQ(ranges[0]["b"], "2a");
    // Plain text names the first and the last byte of a range, both included, so a single byte
    // reads 24..24.
    EXPECT_NE(vorufi({"diff", s1, s2}).out.find("bytes 24..24: "), std::string::npos);
}

TEST_F(TablesCommand, NewMakesWhatTheCreatorsMake) {
    struct Case {
        std::string kind, name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        fi_status (*direct)(const char *path);
    };
    const std::vector<Case> cases = {
        {"sem", "a.sem",
         [](const char *p) { return create_def_sem(1, p, std::bit_cast<uint32_t>(3.2f), 0); }},
        {"extscan", "a.xsp", [](const char *p) { return create_def_extscan_prms(1, p, 3.2f, 0); }},
        {"pei", "a.pei", [](const char *p) { return create_pei(1, p, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        std::string made = dir.path(c.name), direct = dir.path("direct-" + c.name);
        // Made once by the command and once by the library, then compared byte for byte. This also
        // pins the values the command passes for the user: the 3.2 given to the SEM and
        // extended-scan creators must match.
        ASSERT_EQ(vorufi({"new", c.kind, made}).status, 0);
        ASSERT_EQ(c.direct(direct.c_str()), FI_OK);
        EXPECT_EQ(vt::read_file(made), vt::read_file(direct));
    }
    // The oxide table's creator makes the header; the new file holds a zero table too.
    std::string oxide = dir.path("a.oxd");
    ASSERT_EQ(vorufi({"new", "oxide", oxide}).status, 0);
    vt::Bytes bytes = vt::read_file(oxide);
    ASSERT_EQ(bytes.size(), 464u);
    EXPECT_EQ(vt::get<float>(bytes, 0), FORMAT_VERSION);
    // Past the 4-byte version the remaining 460 of the 464 bytes are zero.
    EXPECT_EQ(vt::Bytes(bytes.begin() + 4, bytes.end()), vt::Bytes(460, 0));

    vt::Outcome eng = vorufi({"new", "eng", dir.path("a.eng")});
    EXPECT_EQ(eng.status, 2) << "the library has no creator for an energy table";
    // A refused "new" must not leave an empty file behind.
    EXPECT_FALSE(vt::file_exists(dir.path("a.eng")));
}

// read_sem_params makes a missing or short file and read_extscan_params a
// missing one: the command reads neither way.
TEST_F(TablesCommand, ReadingCommandsMakeAndChangeNoFile) {
    // Long enough to hold the version at 12, yet far short of the 1168 bytes of a whole SEM file:
    // this is the short file that the library's reader would make anew.
    vt::Bytes hundred(100, 0);
    vt::put(hundred, 12, 0.55f);
    vt::write_file(dir.path("short.sem"), hundred);
    // Ends right after the 4 bytes of the version at 12, where a whole extended-scan file has
    // 1020.
    vt::Bytes sixteen(16, 0);
    vt::put(sixteen, 12, 0.2f);
    vt::write_file(dir.path("short.xsp"), sixteen);
    vt::write_file(dir.path("empty.sem"), {});
    std::string whole_sem = sem("whole.sem"), whole_scan = extscan("whole.xsp");

    // Taken after all the files are made and before any command runs. The time of last writing is
    // kept beside the bytes, because a file rewritten with the same content would pass a
    // comparison of bytes alone.
    std::map<std::string, std::pair<vt::Bytes, fs::file_time_type>> before;
    for (const char *f : {"short.sem", "short.xsp", "empty.sem", "whole.sem", "whole.xsp"})
        before[dir.path(f)] = {vt::read_file(dir.path(f)), fs::last_write_time(dir.path(f))};

    // Missing and short files go through show, info and diff, and for diff in both positions. The
    // second entry has no extension to go by, so --kind steers the command to the reader that
    // makes a missing file.
    const std::vector<std::vector<std::string>> refused = {
        {"show", dir.path("missing.sem")},
        {"show", "--kind", "extscan", dir.path("missing")},
        {"info", dir.path("missing.xsp")},
        {"diff", dir.path("missing.sem"), whole_sem},
        {"diff", whole_scan, dir.path("missing.xsp")},
        {"show", dir.path("short.sem")},
        {"show", dir.path("empty.sem")},
        {"show", dir.path("short.xsp")},
        {"diff", whole_sem, dir.path("short.sem")},
    };
    for (const auto &args : refused) {
        SCOPED_TRACE(args[0] + " " + args.back());
        vt::Outcome o = vorufi(args);
        EXPECT_EQ(o.status, args[0] == "diff" ? 2 : 1); // diff: 1 means "different"
        // One line of explanation for each refusal, not a message from every layer it passes
        // through.
        EXPECT_EQ(o.err_lines().size(), 1u) << o.err;
    }
    // The results of these runs are not looked at; they are here for what they might do to the
    // files checked below.
    vorufi({"info", dir.path("short.sem"), dir.path("short.xsp"), dir.path("empty.sem")});
    vorufi({"show", whole_sem});
    vorufi({"diff", whole_scan, whole_scan});

    EXPECT_FALSE(vt::file_exists(dir.path("missing.sem")));
    EXPECT_FALSE(vt::file_exists(dir.path("missing.xsp")));
    EXPECT_FALSE(vt::file_exists(dir.path("missing")));
    for (const auto &[f, state] : before) {
        EXPECT_EQ(vt::read_file(f), state.first) << f;
        EXPECT_EQ(fs::last_write_time(f), state.second) << f;
    }
}

} // namespace
