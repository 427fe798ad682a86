// What the inspector finds in a file and how it says it: diff's exit
// status and its element and byte-range listing, stored counts that the
// readers deliver otherwise, failures in words, numbers JSON has not,
// partial reads of damaged files and the encodings of stored text.
#include "cli/run_command.h"
#include "platform/file.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vt::vorufi;

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Each test gets its own directory. Files are made through the library's creators and writers,
// then damaged with patch where a test needs content that the writers would not be asked for.
class Findings : public ::testing::Test {
protected:
    vt::TempDir dir;

    std::string spectrum(const std::string &name, std::vector<int32_t> channels = {}) {
        std::string path = dir.path(name);
        uint32_t b = 0, c = 0;
        EXPECT_EQ(create_spc(1, path.c_str(), 0, &b, &c), FI_OK);
        // The row has the full MAX_CHANNELS length whatever is asked for, with zeros after the
        // given channels, and count alone says how many are meant. The copy is not bounded, so
        // channels must not be longer than MAX_CHANNELS.
        std::vector<int32_t> row(MAX_CHANNELS, 0);
        std::copy(channels.begin(), channels.end(), row.begin());
        auto count = static_cast<int16_t>(channels.size());
        EXPECT_EQ(write_spc_data(1, path.c_str(), &count, row.data()), FI_OK);
        return path;
    }
    // The file with `bytes` laid at `offset`.
    void patch(const std::string &path, size_t offset, const std::vector<uint8_t> &bytes) {
        vt::Bytes image = vt::read_file(path);
        // Grows the image when the patch ends past it and never shortens it: 4 bytes at offset 98
        // of a 100-byte file make it 102 bytes long.
        if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size());
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(offset));
        vt::write_file(path, image);
    }
    json diff_json(const std::string &a, const std::string &b, int status) {
        // The caller names the status it expects because diff prints its JSON with status 1 as
        // well as 0; vt::parsed would count the 1 as a failure.
        vt::Outcome o = vorufi({"diff", "--json", a, b});
        EXPECT_EQ(o.status, status) << o.err;
        return json::parse(o.out);
    }
};

// Byte offsets in a spectrum file, for use with patch: the label's text and the two-byte channel
// count, low byte first.
constexpr size_t label_at = 64, channel_count_at = 32;

TEST_F(Findings, DiffExitsAsCmpAndListsOnlyWhatDiffers) {
    // The two spectra differ in one shared channel, index 1, and in length, so one comparison
    // covers both a changed and an added element.
    std::string a = spectrum("a.spc", {1, 2, 3}), b = spectrum("b.spc", {1, 5, 3, 4});
    std::string copy = dir.path("copy.spc");
    fs::copy_file(a, copy);
    EXPECT_EQ(vorufi({"diff", a, copy}).status, 0);
    EXPECT_EQ(diff_json(a, copy, 0)["same"], true);

    json d = diff_json(a, b, 1);
    EXPECT_EQ(d["same"], false);
    EXPECT_EQ(d["sections"]["data"]["channel_count"], (json{{"a", 3}, {"b", 4}}));
    // Indexes 0 and 2 are equal and stay out of the list. Index 3 exists in b alone, so its a side
    // is null rather than 0, which would look like a stored value. The count is given because the
    // two lengths differ.
    EXPECT_EQ(d["sections"]["data"]["channels"], json::parse(R"({
        "elements": [{"index": 1, "a": 2, "b": 5}, {"index": 3, "a": null, "b": 4}],
        "count": {"a": 3, "b": 4}})"));
    vt::Outcome text = vorufi({"diff", a, b});
    EXPECT_EQ(text.status, 1);
    EXPECT_TRUE(has(text.out, "count 3 -> 4\n")) << text.out;
    EXPECT_TRUE(has(text.out, "[1] 2 -> 5\n")) << text.out;
    EXPECT_FALSE(has(text.out, "[0]")) << text.out;

    // Only the size differs: different, and said.
    std::string longer = dir.path("longer.spc");
    fs::copy_file(a, longer);
    vt::Bytes image = vt::read_file(longer);
    image.push_back(0);
    vt::write_file(longer, image);
    json sized = diff_json(a, longer, 1);
    // image already has the extra byte, so a's size is image.size() - 1. That byte belongs to no
    // field: nothing is counted in differing_fields, yet the files are not the same and the status
    // is 1.
    EXPECT_EQ(sized["size"], (json{{"a", image.size() - 1}, {"b", image.size()}}));
    EXPECT_EQ(sized["differing_fields"], 0);
    EXPECT_TRUE(has(vorufi({"diff", a, longer}).out,
                    fmt::format("size: {} | {} bytes\n", image.size() - 1, image.size())));

    // Trouble is 2, whichever file it is.
    EXPECT_EQ(vorufi({"diff", a, dir.path("missing.spc")}).status, 2);
    EXPECT_EQ(vorufi({"diff", "--json", dir.path("missing.spc"), a}).status, 2);
}

TEST_F(Findings, DiffShowsTheBytesPastTheNulOfTextsThatReadTheSame) {
    std::string a = spectrum("a.spc"), b = spectrum("b.spc");
    // Both labels read as "Fe", since reading stops at the NUL. Only the bytes behind it tell the
    // files apart, which is why the diff adds the stored form.
    patch(a, label_at, {'F', 'e', 0, 'o', 'l', 'd'});
    patch(b, label_at, {'F', 'e', 0, 0, 0, 0});
    json d = diff_json(a, b, 1);
    EXPECT_EQ(d["sections"]["spect_label"]["spect_label"], json::parse(R"({
        "a": "Fe", "b": "Fe", "stored": {"a": "Fe\\x00old", "b": "Fe"}})"));
    vt::Outcome text = vorufi({"diff", a, b});
    EXPECT_TRUE(has(text.out, "- \"Fe\\x00old\"\n")) << text.out;
    EXPECT_TRUE(has(text.out, "+ \"Fe\"\n")) << text.out;
}

TEST_F(Findings, CountsOutOfTheirFieldsRoomAreDamageAndShowGivesBothValues) {
    struct Case {
        int16_t stored, delivered;
    };
    // One count above the range and one below it: 5000 is brought down to the 4096 channels there
    // is room for, and -1 up to 0.
    for (Case c : {Case{5000, 4096}, Case{-1, 0}}) {
        SCOPED_TRACE(c.stored);
        std::string path = spectrum("odd.spc", {7});
        // The count is laid down low byte first: 5000 is 0x1388 and becomes 0x88, 0x13; -1 becomes
        // 0xFF, 0xFF.
        patch(path, channel_count_at, {uint8_t(c.stored & 0xFF), uint8_t((c.stored >> 8) & 0xFF)});
        std::string says = fmt::format("channel_count stores {}, outside 0..4096 (what channels "
                                       "holds): the reader delivers {}",
                                       c.stored, c.delivered);
        vt::Outcome info = vorufi({"info", path});
        // Damage is a finding, not a failure, so plain info still exits 0; --check is what turns
        // it into status 1.
        EXPECT_EQ(info.status, 0);
        EXPECT_TRUE(has(info.out, "damaged: " + says)) << info.out;
        EXPECT_EQ(vorufi({"info", "--check", path}).status, 1);
        // info prints an array with one object for each file named, even when there is a single
        // one.
        json doc = json::parse(vorufi({"info", "--json", path}).out)[0];
        EXPECT_EQ(doc["damage"], json::array({says}));

        json shown = vt::parsed(vorufi({"show", "--json", "--section", "data", path}));
        const json &count = shown["sections"]["data"]["fields"]["channel_count"];
        EXPECT_EQ(count["value"], c.delivered);
        // value() with a null default makes an absent "stored" a plain mismatch; indexing a const
        // object by a key it lacks is not allowed.
        EXPECT_EQ(count.value("stored", json()), c.stored);
        EXPECT_TRUE(has(vorufi({"show", "--section", "data", path}).out,
                        fmt::format("{} (stored: {})", c.delivered, c.stored)));
    }
    json whole = vt::parsed(vorufi({"show", "--json", spectrum("whole.spc", {7})}));
    // "stored" appears just where it differs from the delivered value, so an undamaged file shows
    // none.
    EXPECT_FALSE(whole["sections"]["data"]["fields"]["channel_count"].contains("stored"));
    EXPECT_EQ(whole["damaged"], false);
}

TEST_F(Findings, FailuresNameTheFileAndTheReasonInWords) {
    std::string good = spectrum("good.spc", {1});
    // A path that goes on below a regular file, which the system refuses as not a directory.
    std::string under_file = good + "/x.spc";
    vt::Outcome not_dir = vorufi({"show", under_file});
    EXPECT_EQ(not_dir.status, 1);
    EXPECT_EQ(not_dir.err, "vorufi: " + under_file + ": Not a directory\n");

    {
        namespace platform = vorufi::platform;
        // Opened with no sharing, so the command's own open is refused while held lives. The block
        // ends that life before good is exported further down.
        auto held = platform::open_handle(good.c_str(), platform::Access::read_write,
                                          platform::share_none,
                                          platform::Disposition::open_existing);
        ASSERT_NE(held, nullptr);
        vt::Outcome o = vorufi({"show", good});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "vorufi: " + good + ": cannot be opened for reading: held by another "
                                            "program\n");
        // The reader's status constant must not reach the user in place of the words.
        EXPECT_FALSE(has(o.err, "FI_"));
    }

    fs::create_directory(dir.path("out"));
    struct Case {
        std::string output, reason;
    };
    // Here the input is fine and the output is at fault, so the message must name c.output. Both
    // formats are tried, as each has to report the failure in the same words.
    for (const Case &c : {Case{dir.path("out"), "Is a directory"},
                          Case{dir.path("missing/x.csv"), "No such file or directory"}}) {
        for (const char *format : {"csv", "msa"}) {
            SCOPED_TRACE(c.output + " " + format);
            vt::Outcome o = vorufi({"export", good, "--format", format, "-o", c.output});
            EXPECT_EQ(o.status, 1);
            EXPECT_EQ(o.err, "vorufi: " + c.output + ": cannot be written: " + c.reason + "\n");
        }
    }
}

TEST_F(Findings, NumbersJsonHasNotAreNullWithANote) {
    std::string empty = dir.path("empty.spc");
    vt::write_file(empty, {});
    vt::Outcome info = vorufi({"info", empty});
    // An empty file is still given a kind, spectrum, though it has no content to tell it by; the
    // version is what is missing.
    EXPECT_EQ(info.out, empty + ": spectrum file, empty file, 0 bytes, damaged: empty file\n");
    json doc = json::parse(vorufi({"info", "--json", empty}).out)[0];
    EXPECT_EQ(doc["version"], nullptr);
    EXPECT_EQ(doc["note"], "empty file: it holds no version");
    EXPECT_EQ(doc["damage"], json::array({"empty file"}));

    std::string settings = dir.path("s.qzf");
    ASSERT_EQ(create_def_qzf(1, settings.c_str(), 0), FI_OK);
    const int16_t element = 0;
    // The NaN goes in through the library's writer, so it is a value that a settings file can
    // really hold.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const uint8_t flag = 0;
    ASSERT_EQ(write_qzf_coat(1, settings.c_str(), &element, &nan, &flag), FI_OK);
    json shown = vt::parsed(vorufi({"show", "--json", "--section", "coat", settings}));
    const json &coat = shown["sections"]["coat"]["fields"]["coat_value"];
    EXPECT_EQ(coat["value"], nullptr);
    EXPECT_EQ(coat.value("note", ""),
              "not a number: JSON has no such number, so the value is null");
    // Plain text has no such limit and prints nan itself; null and the note are for JSON alone.
    EXPECT_TRUE(has(vorufi({"show", "--section", "coat", settings}).out, "  nan\n"));
    EXPECT_TRUE(has(vorufi({"info", "--help"}).out, "JSON has no NaN or infinity"));
}

TEST_F(Findings, PartialShowGivesTheSectionsAWholeFileHoldsAndNamesTheCut) {
    std::string whole = spectrum("whole.spc", {3});
    patch(whole, label_at, {'F', 'e', 0});
    std::string cut = dir.path("cut.spc");
    vt::Bytes image = vt::read_file(whole);
    // 3000 bytes keep the label at 64 whole and stop before the data section ends, so the same
    // file has sections to deliver and sections to cut.
    image.resize(3000);
    vt::write_file(cut, image);

    // Without --partial a cut file is refused as a whole.
    EXPECT_EQ(vorufi({"show", cut}).status, 1);
    json doc = vt::parsed(vorufi({"show", "--json", "--partial", cut}));
    EXPECT_EQ(doc["partial"], true);
    EXPECT_EQ(doc["damaged"], true);
    EXPECT_EQ(doc["sections"]["spect_label"]["fields"]["spect_label"]["value"], "Fe");
    EXPECT_FALSE(doc["sections"].contains("data"));
    // The names are collected first so that the checks do not depend on the order in which the
    // cuts are reported.
    json cut_names = json::array();
    for (const json &c : doc["cut"]) cut_names.push_back(c["section"]);
    EXPECT_NE(std::find(cut_names.begin(), cut_names.end(), "data"), cut_names.end()) << doc["cut"];
    EXPECT_NE(std::find(cut_names.begin(), cut_names.end(), "file_name"), cut_names.end());
    // Every section is either delivered or cut.
    json all = vt::parsed(vorufi({"show", "--json", whole}));
    EXPECT_EQ(doc["sections"].size() + doc["cut"].size(), all["sections"].size());
    vt::Outcome text = vorufi({"show", "--partial", cut});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(has(text.out, "cut: [data] the file ends before it does\n")) << text.out;

    // A whole file reads as without --partial, nothing cut.
    json full = vt::parsed(vorufi({"show", "--json", "--partial", whole}));
    EXPECT_EQ(full["cut"], json::array());
    EXPECT_EQ(full["sections"], all["sections"]);
}

TEST_F(Findings, StoredTextIsShownInTheEncodingAskedForAndNeverFails) {
    std::string path = spectrum("t.spc");
    // "€–" in code page 1252, then a byte 1252 leaves undefined.
    patch(path, label_at, {'a', 0x80, 0x96, 0x81, 0});
    std::string utf8 = spectrum("u.spc");
    // "ü" and "α" in UTF-8, then a lone continuation byte.
    patch(utf8, label_at, {0xC3, 0xBC, 0xCE, 0xB1, 0x80, 0});
    struct Case {
        std::string file, encoding, label;
    };
    // An empty encoding leaves the option out, and its result equals the cp1252 one: that is the
    // default. Latin-1 gives each byte the code point of the same number, so nothing is escaped.
    // Read as UTF-8, 0x80, 0x96 and 0x81 are continuation bytes without a lead byte, and each is
    // written as \x and two digits. In the last row each UTF-8 byte becomes a character of its
    // own.
    const std::vector<Case> cases = {
        {path, "", "a\u20ac\u2013\\x81"},
        {path, "cp1252", "a\u20ac\u2013\\x81"},
        {path, "latin-1", "a\u0080\u0096\u0081"},
        {path, "utf-8", "a\\x80\\x96\\x81"},
        {utf8, "utf-8", "\u00fc\u03b1\\x80"},
        {utf8, "cp1252", "\u00c3\u00bc\u00ce\u00b1\u20ac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + " " + c.encoding);
        std::vector<std::string> args = {"show", "--json", "--section", "spect_label", c.file};
        // The option and its value go in right behind "show", before the other options and the
        // file.
        if (!c.encoding.empty()) args.insert(args.begin() + 1, {"--encoding", c.encoding});
        json doc = vt::parsed(vorufi(args));
        EXPECT_EQ(doc["sections"]["spect_label"]["fields"]["spect_label"]["value"], c.label);
    }
    // The stored bytes are left as they are.
    EXPECT_EQ(vt::read_file(path)[label_at + 1], 0x80);
    vt::Outcome text = vorufi({"show", "--section", "spect_label", path});
    EXPECT_TRUE(has(text.out, "\"a\u20ac\u2013\\x81\"")) << text.out;
    // An unknown encoding name is a usage error, unlike undecodable bytes, which are shown
    // escaped.
    EXPECT_EQ(vorufi({"show", "--encoding", "ebcdic", path}).status, 2);
}

} // namespace
