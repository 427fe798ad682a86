// The inspector's C interface against the command: the same documents by
// construction, and its errors as the command words them.
#include "vorufi_inspect.h"

#include "cli/run_command.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Takes over a text returned by the interface and gives back its parsed document. A null text is
// recorded as a failure and becomes a JSON null, so the caller goes on to its own comparisons.
Json taken(char *text) {
    EXPECT_NE(text, nullptr);
    if (!text) return nullptr;
    // The holder is set up before the parse, so the text goes back through the interface's own
    // free function even when the parse throws. It outlives the parse because the result is built
    // before locals are destroyed.
    std::unique_ptr<char, void (*)(char *)> held(text, vorufi_inspect_free);
    return Json::parse(text);
}

// The expected status is a parameter because a successful command need not exit with 0: diff exits
// with 1 when the files differ.
Json command_json(const std::vector<std::string> &args, int status = 0) {
    vt::Outcome o = vt::vorufi(args);
    EXPECT_EQ(o.status, status) << o.err;
    return Json::parse(o.out);
}

// The command's one line on standard error, without "vorufi: ".
std::string command_error(const std::vector<std::string> &args) {
    vt::Outcome o = vt::vorufi(args);
    EXPECT_NE(o.status, 0);
    // Drops the final newline and then the 8 characters of "vorufi: ". With an empty error output
    // the size wraps round, the first cut stays empty and the second throws, so silence from the
    // command fails the test.
    return o.err.substr(0, o.err.size() - 1).substr(std::string("vorufi: ").size());
}

// Collects the kinds that have a creator, which are those that `vorufi new` can make for the tests
// below. The names come from the interface itself, so a new kind is covered without a change here.
std::vector<std::string> creatable_kinds() {
    std::vector<std::string> names;
    // The document needs a name of its own: looping over a member of the temporary would leave the
    // loop with a reference into a destroyed object.
    Json all = taken(vorufi_inspect_kinds());
    for (const auto &kind : all["kinds"])
        if (!kind["creator"].is_null()) names.push_back(kind["name"]);
    return names;
}

TEST(Inspect, DocumentsAreTheCommandsForEveryKind) {
    vt::TempDir dir;
    std::vector<std::string> kinds = creatable_kinds();
    // A short or empty list would let the loop pass without checking much.
    ASSERT_GE(kinds.size(), 8u);
    for (const std::string &kind : kinds) {
        SCOPED_TRACE(kind);
        // The kind's name serves as the extension, which need not be the one the kind uses (oxide
        // tables are named .oxd further down). That is why the kind is passed explicitly in each
        // call.
        std::string a = dir.path("a." + kind), b = dir.path("b." + kind);
        ASSERT_EQ(vt::vorufi({"new", kind, a}).status, 0);
        ASSERT_EQ(vt::vorufi({"new", kind, b}).status, 0);
        auto bytes = vt::read_file(b);
        // Changes bytes 64, 161, 258 and so on. XOR with a non-zero value alters each byte it
        // touches, and the first 64 stay as made, so the file differs in its data but keeps its
        // start.
        for (size_t at = 64; at < bytes.size(); at += 97) bytes[at] ^= 0x5A;
        vt::write_file(b, bytes);
        const char *k = kind.c_str();
        // The command prints an array with one entry per file, while the interface returns the
        // entry alone.
        EXPECT_EQ(taken(vorufi_inspect_identify(a.c_str(), k)),
                  command_json({"info", "--json", "--kind", kind, a})[0]);
        // A null list of sections asks for them all, as show does without --section.
        EXPECT_EQ(taken(vorufi_inspect_describe(a.c_str(), k, nullptr)),
                  command_json({"show", "--json", "--kind", kind, a}));
        // Status 1 is the command's answer for files that differ, as these two do after the
        // changes above.
        EXPECT_EQ(taken(vorufi_inspect_diff(a.c_str(), b.c_str(), k)),
                  command_json({"diff", "--json", "--kind", kind, a, b}, 1));
    }
}

// Row `i` of a packed column, as describe shows the value: numbers, flags,
// raw bytes as hex (by block where the shape has one), texts.
Json packed_row(const Json &column, size_t i, const Json &shown) {
    // Texts lie in one flat list, file after file. With k texts per file, those of file i start at
    // i * k: for k = 48, file 2 has entries 96 to 143. A shape of one dimension means one text per
    // file.
    if (column["type"] == "text") {
        if (column["shape"].size() == 1) return column["values"][i];
        size_t k = column["shape"][1];
        Json texts = Json::array();
        for (size_t t = 0; t < k; ++t) texts.push_back(column["values"][i * k + t]);
        return texts;
    }
    std::string type = column["type"], hex = column["hex"];
    // Two hex digits make a byte and each file takes the same number of bytes. Four files with 48
    // int16 values each give 1536 / 2... that is 768 digits per two files, so dividing by 2 and by
    // the file count leaves 96 bytes a row.
    size_t files = column["shape"][0], bytes = hex.size() / 2 / files;
    std::vector<uint8_t> row(bytes);
    for (size_t b = 0; b < bytes; ++b) row[b] = std::stoi(hex.substr(2 * (i * bytes + b), 2), nullptr, 16);
    // Cuts digits out of this file's row without decoding them, since raw values are compared as
    // hex text.
    auto hex_of = [&](size_t from, size_t n) {
        return hex.substr(2 * (i * bytes + from), 2 * n);
    };
    Json items = Json::array();
    // The column's own type does not say that its bytes are shown as hex, so the described field
    // decides. A third dimension is the block length, and the row is then split into one hex text
    // per block.
    if (shown["type"] == "raw") {
        if (column["shape"].size() < 3) return hex_of(0, bytes);
        size_t block = column["shape"][2];
        for (size_t at = 0; at < bytes; at += block) items.push_back(hex_of(at, block));
        return items;
    }
    // Width of one element in bytes. Types not named here, flags among them, take one byte.
    size_t size = type == "int16" ? 2 : type == "int32" || type == "float32" ? 4 : 1;
    for (size_t at = 0; at < bytes; at += size) {
        if (type == "int16") items.push_back(*reinterpret_cast<const int16_t *>(&row[at]));
        else if (type == "int32") items.push_back(*reinterpret_cast<const int32_t *>(&row[at]));
        else if (type == "float32") {
            // JSON has no NaN or infinity, so such a value is expected as null.
            float f;
            std::memcpy(&f, &row[at], 4);
            // Compared as the float describe's shortest text stands for.
            items.push_back(std::isfinite(f) ? Json(f) : Json(nullptr));
        } else if (type == "bool") items.push_back(row[at] != 0);
        else items.push_back(row[at]);
    }
    // A shape of one dimension holds a single value per file, which describe shows bare and not as
    // a list of one.
    return column["shape"].size() == 1 ? items[0] : items;
}

// Narrows floating-point numbers to float, going down through arrays, and leaves other values
// alone. Without it the same stored value could compare unequal: 0.45 parsed from text is not the
// 0.449999988 that the float widens to.
Json as_floats(const Json &j) {
    if (j.is_array()) {
        Json out = Json::array();
        for (const Json &e : j) out.push_back(as_floats(e));
        return out;
    }
    return j.is_number_float() ? Json(static_cast<float>(j.get<double>())) : j;
}

// Makes four files of each kind, reads them in one call and compares each row with what describe
// says of that file alone.
TEST(Inspect, ColumnsHoldEachFilesValuesAsDescribeGivesThem) {
    vt::TempDir dir;
    for (const std::string &kind : creatable_kinds()) {
        SCOPED_TRACE(kind);
        std::vector<std::string> paths;
        // The cut file stands before the last one, so a row that slipped forward after a failure
        // would show up in the values of the fourth file.
        for (const char *name : {"a.", "b.", "cut.", "c."}) paths.push_back(dir.path(name + kind));
        for (const std::string &p : paths) ASSERT_EQ(vt::vorufi({"new", kind, p}).status, 0);
        auto bytes = vt::read_file(paths[1]);
        for (size_t at = 64; at < bytes.size(); at += 97) bytes[at] ^= 0x5A;
        vt::write_file(paths[1], bytes);
        // The first 40 bytes end before the first changed byte at 64, so this file is an unaltered
        // start of a file that is too short.
        bytes.resize(40);
        vt::write_file(paths[2], bytes);
        std::vector<const char *> names;
        for (const std::string &p : paths) names.push_back(p.c_str());
        // The list ends with a null pointer. The pointers refer to the strings in paths, which
        // must not change while the list is in use.
        names.push_back(nullptr);
        Json columns = taken(vorufi_inspect_read_columns(names.data(), kind.c_str(), nullptr,
                                                         nullptr, 3, nullptr, nullptr, 0));
        // An error at the top means that the whole call was refused. Failures of single files go
        // to the errors list instead, so the call still delivers the other rows.
        ASSERT_FALSE(columns.contains("error")) << columns.dump();
        EXPECT_EQ(columns["files"], paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            Json described = taken(vorufi_inspect_describe(paths[i].c_str(), kind.c_str(), nullptr));
            if (described.contains("error")) {
                // A file that describe refuses must carry the same error document in its place in
                // the list; its row of values is not compared.
                EXPECT_EQ(columns["errors"][i], described);
                continue;
            }
            EXPECT_TRUE(columns["errors"][i].is_null());
            for (const auto &[section, s] : described["sections"].items())
                for (const auto &[field, f] : s["fields"].items()) {
                    SCOPED_TRACE(section + "." + field);
                    const Json &column = columns["sections"][section][field];
                    // A column comes in one of two forms: an object with packed values, or a plain
                    // array with one value per file.
                    Json value = column.is_object() ? packed_row(column, i, f) : column[i];
                    EXPECT_EQ(as_floats(value), as_floats(f["value"]));
                }
        }
    }
}

TEST(Inspect, ColumnsDeliverTheBulkFieldToTheCallersRows) {
    vt::TempDir dir;
    std::string a = dir.path("a.spc"), cut = dir.path("cut.spc");
    std::vector<int32_t> counts(MAX_CHANNELS);
    // The values run -50, -43, -36 and so on, so each channel differs from its neighbours and a
    // shifted row cannot match. The first eight are negative, which also checks the sign.
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<int32_t>(i * 7 - 50);
    ASSERT_EQ(vt::vorufi({"new", "spc", a}).status, 0);
    ASSERT_EQ(vt::vorufi({"new", "spc", cut}).status, 0);
    int16_t n = MAX_CHANNELS;
    ASSERT_EQ(write_spc_data(1, a.c_str(), &n, counts.data()), FI_OK);
    // Replaces the new file with 60 bytes, too few for a spectrum, so the second of the three
    // names fails.
    vt::write_file(cut, std::vector<uint8_t>(60, 1));
    const char *names[] = {a.c_str(), cut.c_str(), a.c_str(), nullptr};
    const char *data[] = {"data", nullptr};
    // Filled with -1 so that the zeros expected in the failed row must have been written by the
    // call.
    std::vector<int32_t> rows(3 * MAX_CHANNELS, -1);
    // The last three arguments name the bulk field, the caller's buffer and the distance between
    // rows in bytes. The buffer needs a row for each name, failed ones included.
    Json columns = taken(vorufi_inspect_read_columns(names, "spc", data, nullptr, 0,
                                                     "data.channels", rows.data(),
                                                     MAX_CHANNELS * sizeof(int32_t)));
    EXPECT_EQ(columns["sections"]["data"].size(), 1u); // the channels are not in the document
    EXPECT_TRUE(columns["sections"]["data"].contains("channel_count"));
    EXPECT_EQ(columns["errors"][1]["cause"], "file");
    // The same file is named first and third, so both rows hold the same counts on either side of
    // the failed one.
    for (int r : {0, 2})
        EXPECT_TRUE(std::equal(counts.begin(), counts.end(), rows.begin() + r * MAX_CHANNELS));
    EXPECT_TRUE(std::all_of(rows.begin() + MAX_CHANNELS, rows.begin() + 2 * MAX_CHANNELS,
                            [](int32_t v) { return v == 0; }));
    // Names that do not exist fail the call, before any file is read.
    for (const char *bulk : {"data.nothing", "parameters.channels"}) {
        // The first name is an unknown field of a section, the second puts the channels under a
        // section other than their own.
        Json refused = taken(vorufi_inspect_read_columns(names, "spc", data, nullptr, 0, bulk,
                                                         rows.data(), 4));
        EXPECT_EQ(refused["cause"], "usage") << bulk;
    }
    // The file names are valid here; it is the null kind that is refused. Unlike describe, this
    // call does not work out the kind from the files.
    EXPECT_EQ(taken(vorufi_inspect_read_columns(names, nullptr, nullptr, nullptr, 0, nullptr,
                                                nullptr, 0))["cause"],
              "usage");
}

TEST(Inspect, SectionsAreChosenAndOldFilesMarkTheirSubstitutes) {
    vt::TempDir dir;
    std::string path = dir.path("old.spc");
    ASSERT_EQ(vt::vorufi({"new", "spc", path}).status, 0);
    vt::set_version(path, 0.3f);
    // The sections are listed in the opposite order to the command's options below. Ordered
    // documents compare their keys in order, so equality means that the order of asking does not
    // affect the result.
    const char *two[] = {"data", "parameters2", nullptr};
    Json chosen = taken(vorufi_inspect_describe(path.c_str(), nullptr, two));
    EXPECT_EQ(chosen, command_json({"show", "--json", "--section", "parameters2", "--section",
                                    "data", path}));
    // An empty list differs from a null one: it asks for no sections and leaves only the facts
    // about the file.
    const char *none[] = {nullptr};
    Json bare = taken(vorufi_inspect_describe(path.c_str(), nullptr, none));
    EXPECT_EQ(bare["sections"], Json::object());
    // The version is given as its short decimal. The stored float widened to a double would be
    // about 0.300000012 and would not equal 0.3.
    EXPECT_EQ(bare["version"], 0.3);
    EXPECT_EQ(bare["current"], false);
}

TEST(Inspect, ErrorsAreTheCommandsWords) {
    vt::TempDir dir;
    std::string settings = dir.path("s.qzf"), short_file = dir.path("short.qzf");
    ASSERT_EQ(vt::vorufi({"new", "qzf", settings}).status, 0);
    auto bytes = vt::read_file(settings);
    bytes.resize(100);
    vt::write_file(short_file, bytes);
    std::filesystem::create_directory(dir.path("folder.qzf"));
    vt::write_file(dir.path("notes.txt"), {1, 2});
    // The four names are a missing file, one cut to 100 bytes, a directory and a file whose
    // extension belongs to none of the kinds used here.
    for (std::string name : {"missing.qzf", "short.qzf", "folder.qzf", "notes.txt"}) {
        SCOPED_TRACE(name);
        std::string path = dir.path(name);
        Json e = taken(vorufi_inspect_describe(path.c_str(), nullptr, nullptr));
        EXPECT_EQ(e["cause"], "file");
        EXPECT_EQ(e["file"], path);
        EXPECT_EQ(e["error"], command_error({"show", path}));
    }
    // The system's error number goes with the words where the system gave the reason.
    std::string under_a_file = settings + "/x.qzf";
    EXPECT_EQ(taken(vorufi_inspect_identify(dir.path("missing.qzf").c_str(), nullptr))["errno"],
              ENOENT);
    // The path goes through settings, a regular file, as if it were a directory, so the system
    // gives a different reason than for a missing name.
    EXPECT_EQ(taken(vorufi_inspect_identify(under_a_file.c_str(), nullptr))["errno"], ENOTDIR);
    EXPECT_FALSE(taken(vorufi_inspect_identify(dir.path("folder.qzf").c_str(), nullptr))
                     .contains("errno"));

    // A damaged file is still identified, with its damage.
    Json info = taken(vorufi_inspect_identify(short_file.c_str(), nullptr));
    // Parsed directly because command_json would also demand a particular exit status.
    EXPECT_EQ(info, Json::parse(vt::vorufi({"info", "--json", short_file}).out)[0]);
    EXPECT_EQ(info["damaged"], true);

    // The check without a document refuses as describe does.
    double version = -1;
    char *error = nullptr;
    // Returns 1 for a whole file and 0 for a refusal. On a refusal the version is left untouched,
    // which the -1 set above makes visible.
    EXPECT_EQ(vorufi_inspect_whole(short_file.c_str(), nullptr, &version, &error), 0);
    EXPECT_EQ(taken(error), taken(vorufi_inspect_describe(short_file.c_str(), nullptr, nullptr)));
    EXPECT_EQ(version, -1);
    // The error pointer still holds the text that taken has freed, so the null checked next shows
    // that a successful call resets it.
    EXPECT_EQ(vorufi_inspect_whole(settings.c_str(), "qzf", &version, &error), 1);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(Json(version), command_json({"info", "--json", settings})[0]["version"]);
    // The caller may pass null for the error when only the answer matters.
    EXPECT_EQ(vorufi_inspect_whole(settings.c_str(), "spc", &version, nullptr), 0);

    const char *nothing[] = {"nothing", nullptr};
    Json section = taken(vorufi_inspect_describe(settings.c_str(), nullptr, nothing));
    EXPECT_EQ(section["cause"], "usage");
    EXPECT_EQ(section["error"], command_error({"show", "--section", "nothing", settings}));
    Json kind = taken(vorufi_inspect_identify(settings.c_str(), "nothing"));
    EXPECT_EQ(kind["cause"], "usage");
    EXPECT_NE(kind["error"].get<std::string>().find("unknown kind 'nothing' (known: spc, "),
              std::string::npos);
    Json two_kinds = taken(vorufi_inspect_diff(settings.c_str(), dir.path("x.spc").c_str(), nullptr));
    EXPECT_EQ(two_kinds["cause"], "file");
    // A null path is answered with an error document of the usage kind, like other wrong
    // arguments.
    EXPECT_EQ(taken(vorufi_inspect_identify(nullptr, nullptr))["cause"], "usage");
}

TEST(Inspect, ReadTakesTheCommandsPartialAndEncoding) {
    vt::TempDir dir;
    std::string whole = dir.path("w.spc"), cut = dir.path("cut.spc");
    ASSERT_EQ(vt::vorufi({"new", "spc", whole}).status, 0);
    auto bytes = vt::read_file(whole);
    // The bytes tell the encodings apart: C3 BC is one character in UTF-8 but two in Windows-1252,
    // and 80 is invalid alone in UTF-8 but the euro sign in Windows-1252.
    const uint8_t label[] = {0xC3, 0xBC, 0x80, 0};
    std::copy(std::begin(label), std::end(label), bytes.begin() + 64);
    vt::write_file(whole, bytes);
    // The cut comes after the label is in place and well behind it, so both files carry the same
    // label.
    bytes.resize(3000);
    vt::write_file(cut, bytes);

    EXPECT_EQ(taken(vorufi_inspect_read(cut.c_str(), nullptr, nullptr, VORUFI_INSPECT_PARTIAL,
                                        "utf-8")),
              command_json({"show", "--json", "--partial", "--encoding", "utf-8", cut}));
    // Without flags and with a null encoding, read is the same as describe and decodes as
    // Windows-1252: C3, BC and 80 become U+00C3, U+00BC and U+20AC.
    Json cp1252 = taken(vorufi_inspect_read(whole.c_str(), nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(cp1252, taken(vorufi_inspect_describe(whole.c_str(), nullptr, nullptr)));
    EXPECT_EQ(cp1252["sections"]["spect_label"]["fields"]["spect_label"]["value"],
              "\u00c3\u00bc\u20ac");
    const char *none[] = {nullptr};
    // The list of cut parts covers the sections asked for, so it is empty here although the file
    // is short.
    Json bare = taken(vorufi_inspect_read(cut.c_str(), nullptr, none, VORUFI_INSPECT_PARTIAL,
                                          nullptr));
    EXPECT_EQ(bare["sections"], Json::object());
    EXPECT_EQ(bare["cut"], Json::array());

    Json refused = taken(vorufi_inspect_read(cut.c_str(), nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(refused["cause"], "file");
    EXPECT_EQ(refused["error"], command_error({"show", cut}));
    EXPECT_EQ(taken(vorufi_inspect_read(whole.c_str(), nullptr, nullptr, 0, "ebcdic"))["cause"],
              "usage");
    // A flag value that the call does not know is refused and not ignored.
    EXPECT_EQ(taken(vorufi_inspect_read(whole.c_str(), nullptr, nullptr, 2, nullptr))["cause"],
              "usage");
    // Failures in the system's words, as the command gives them.
    std::string under_file = whole + "/x.spc";
    Json not_dir = taken(vorufi_inspect_read(under_file.c_str(), nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(not_dir["error"], under_file + ": Not a directory");
    EXPECT_EQ(not_dir["error"], command_error({"show", under_file}));
}

TEST(Inspect, KindsNameTheExportsThatMakeAndUpgradeThem) {
    Json all = taken(vorufi_inspect_kinds());
    const Json &exports = all["exports"];
    // The types stand in the order of the C parameters. The two marked in:raw are the pointers
    // from which create_spc reads its initial values.
    EXPECT_EQ(exports["create_spc"]["params"],
              Json::parse(R"(["flag", "path", "u32", "in:raw", "in:raw"])"));
    EXPECT_EQ(exports["close_dat"]["result"], "void");
    std::vector<std::string> upgradable;
    for (const Json &kind : all["kinds"]) {
        // A creator is either null or a list of calls. Null is turned into an empty list, so a
        // kind that cannot be made passes through without a check.
        for (const Json &call : kind["creator"].is_null() ? Json::array() : kind["creator"])
            EXPECT_TRUE(exports.contains(call["export"])) << call;
        // An upgrader is the name of a single export, not a list as the creator is.
        if (!kind["upgrader"].is_null()) {
            EXPECT_TRUE(exports.contains(kind["upgrader"]));
            upgradable.push_back(kind["name"]);
        }
        EXPECT_FALSE(kind["sections"].empty()) << kind["name"];
    }
    // The comparison includes the order, which is the order of the kinds in the document.
    EXPECT_EQ(upgradable, (std::vector<std::string>{"spc", "cfg", "csp"}));
    EXPECT_EQ(all["statuses"]["FI_BAD_VERSION"], FI_BAD_VERSION);
}

TEST(Inspect, CreationAndUpgradingAreTheCommandsCalls) {
    vt::TempDir dir;
    // A plan lists the library calls in the order to make them and leaves out the path. The block
    // of 400 zeros is described by its length and not spelled out.
    EXPECT_EQ(taken(vorufi_inspect_creation(dir.path("t.oxd").c_str(), "oxide")),
              Json::parse(R"({"calls": [{"export": "create_oxide", "arguments": [0]},
                  {"export": "write_oxide_table", "arguments": [{"zeros": 400}]}]})"));
    Json none = taken(vorufi_inspect_creation(dir.path("t.eng").c_str(), "eng"));
    EXPECT_EQ(none["cause"], "usage");
    EXPECT_EQ(none["error"], "the library makes no new energy table");
    // The path is the temporary directory itself, so the refusal concerns the file and not the way
    // the call was used.
    EXPECT_EQ(taken(vorufi_inspect_creation(dir.path("").c_str(), "qzf"))["cause"], "file");

    std::string old = dir.path("old.spc");
    ASSERT_EQ(vt::vorufi({"new", "spc", old}).status, 0);
    auto bytes = vt::read_file(old);
    // The plan has to pass on the value held at byte 4: 0x78563412 is the 2018915346 expected as
    // the argument below.
    vt::put<uint32_t>(bytes, 4, 0x78563412);
    vt::write_file(old, bytes);
    // The version is stamped on disk after the image is written; the other way round, the image
    // would overwrite it.
    vt::set_version(old, 0.5f);
    Json plan = taken(vorufi_inspect_upgrading(old.c_str(), nullptr));
    EXPECT_EQ(plan["current"], false);
    EXPECT_EQ(plan["path"], std::filesystem::absolute(old).lexically_normal().string());
    EXPECT_EQ(plan["calls"], Json::parse(R"([{"export": "spc_update",
                                               "arguments": [2018915346]}])"));
    ASSERT_EQ(vt::vorufi({"upgrade", old}).status, 0);
    // Planning again after the real upgrade gives a current file and an empty list of calls, so
    // carrying out a plan twice does nothing more.
    plan = taken(vorufi_inspect_upgrading(old.c_str(), nullptr));
    EXPECT_EQ(plan["current"], true);
    EXPECT_EQ(plan["calls"], Json::array());

    std::string settings = dir.path("s.qzf");
    ASSERT_EQ(vt::vorufi({"new", "qzf", settings}).status, 0);
    Json refused = taken(vorufi_inspect_upgrading(settings.c_str(), nullptr));
    EXPECT_EQ(refused["cause"], "usage");
    EXPECT_EQ(refused["error"], "a quantification settings file has no upgrade");
}

// Many files in one call, as `vorufi upgrade` takes them: more old ones
// than a batch holds, in several directories, beside a current one, one
// named twice, one without an upgrade, a directory and a missing name.
// A dry run changes nothing; the upgrade makes each file what its own
// upgrade makes of it and leaves nothing beside them.
TEST(Inspect, UpgradeBatchTakesManyFilesAsTheCommandDoes) {
    vt::TempDir dir;
    std::string one = dir.path("one.spc");
    ASSERT_EQ(vt::vorufi({"new", "spc", one}).status, 0);
    vt::set_version(one, 0.45f);
    const vt::Bytes old_image = vt::read_file(one);
    std::vector<std::string> olds;
    // The remainder by 3 spreads the files evenly, 100 to each of d0, d1 and d2.
    for (int i = 0; i < 300; ++i) {
        std::string sub = dir.path("d" + std::to_string(i % 3));
        std::filesystem::create_directories(sub);
        olds.push_back(sub + "/" + std::to_string(i) + ".spc");
        vt::write_file(olds.back(), old_image);
    }
    std::string current = dir.path("current.spc"), settings = dir.path("s.qzf");
    ASSERT_EQ(vt::vorufi({"new", "spc", current}).status, 0);
    ASSERT_EQ(vt::vorufi({"new", "qzf", settings}).status, 0);
    // The first five places are fixed because the results are checked by index below. The sixth
    // repeats olds[0], which must not be upgraded or reported twice.
    std::vector<std::string> names = {current, olds[0], settings, dir.path("d1"),
                                      dir.path("missing.spc"), olds[0]};
    // Starts at the second old file, since the first is already in the list. That makes 6 + 299 =
    // 305 names for 304 different paths.
    names.insert(names.end(), olds.begin() + 1, olds.end());
    std::vector<const char *> paths;
    for (const std::string &n : names) paths.push_back(n.c_str());
    paths.push_back(nullptr);

    // The counts add up to the 304 paths: 300 old files, one current, and three failures for the
    // settings file, the directory and the missing name.
    Json dry = taken(vorufi_inspect_upgrade_batch(paths.data(), VORUFI_INSPECT_DRY_RUN));
    EXPECT_EQ(dry["counts"], Json::parse(R"({"would upgrade": 300, "already current": 1,
                                              "failed": 3, "warnings": 0})"));
    EXPECT_EQ(vt::read_file(olds[7]), old_image);

    Json done = taken(vorufi_inspect_upgrade_batch(paths.data(), 0));
    EXPECT_EQ(done["counts"], Json::parse(R"({"upgraded": 300, "already current": 1,
                                               "failed": 3, "warnings": 0})"));
    const Json &files = done["files"];
    ASSERT_EQ(files.size(), names.size() - 1); // olds[0] once
    EXPECT_EQ(files[0]["status"], "current");
    // The version after the upgrade is taken from the entry of the current file, so this does not
    // depend on what the current version is.
    EXPECT_EQ(files[1], Json({{"path", olds[0]}, {"kind", "spc"}, {"before", 0.45},
                             {"after", files[0]["after"]}, {"status", "upgraded"},
                             {"message", nullptr}, {"warning", nullptr}}));
    EXPECT_EQ(files[2]["message"], "a quantification settings file has no upgrade");
    EXPECT_EQ(files[3]["message"], "is a directory (give -r to walk it)");
    EXPECT_EQ(files[4]["message"], "no such file");
    EXPECT_EQ(dry["files"][1]["status"], "would upgrade");

    // The file is put back to its old bytes and upgraded alone under the same path. The path has
    // to be the same because the upgrade stores the file's full name in it.
    const vt::Bytes batched = vt::read_file(olds[299]);
    vt::write_file(olds[299], old_image);
    ASSERT_EQ(vt::vorufi({"upgrade", olds[299]}).status, 0);
    EXPECT_EQ(vt::read_file(olds[299]), batched);
    // Counts directory entries of any sort, so a temporary file left behind would raise the number
    // above 100.
    for (int d = 0; d < 3; ++d)
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("d" + std::to_string(d))),
                                std::filesystem::directory_iterator()),
                  100);
    EXPECT_EQ(taken(vorufi_inspect_upgrade_batch(nullptr, 0))["cause"], "usage");
}

// What the package's own library calls say when they fail: the command's
// words for the file and the reason, never a status name.
TEST(Inspect, FailedCallsAreToldInTheCommandsWords) {
    vt::TempDir dir;
    std::string spectrum = dir.path("s.spc"), missing = dir.path("missing.spc");
    ASSERT_EQ(vt::vorufi({"new", "spc", spectrum}).status, 0);
    std::string in_no_dir = dir.path("no/such.spc");
    // The error is the part of the message after the path. A system_errno of 0 stands for a
    // document without that entry.
    struct Case {
        std::string path;
        const char *export_name;
        fi_status status;
        std::string error;
        int system_errno;
    };
    // The statuses are handed in and not produced by real calls, so the existing spectrum can
    // serve for refusals it would not meet. The export decides the wording: a reader opens for
    // reading, a writer for writing, a creator creates, and the upgrade needs both.
    const Case cases[] = {
        {missing, "read_spc_spect_label", FI_OPEN_FAILED,
         ": cannot be opened for reading: No such file or directory", ENOENT},
        {missing, "write_spc_data", FI_OPEN_FAILED,
         ": cannot be opened for writing: No such file or directory", ENOENT},
        {in_no_dir, "create_spc", FI_OPEN_FAILED, ": cannot be created: No such file or directory",
         ENOENT},
        {missing, "spc_update", FI_OPEN_FAILED,
         ": cannot be opened for reading and writing: No such file or directory", ENOENT},
        {spectrum, "spc_update", FI_BAD_VERSION,
         ": the upgrade refused it (status " + std::to_string(FI_BAD_VERSION) + ")", 0},
        {spectrum, "read_spc_spect_label", FI_BAD_VERSION,
         ": its version is one that the spect_label reader refuses", 0},
        {spectrum, "write_spc_spect_label", FI_SIZE_FAILED, ": too short for the spect_label writer",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.export_name) + " on " + c.path);
        Json e = taken(vorufi_inspect_call_failure(c.path.c_str(), c.export_name, c.status));
        EXPECT_EQ(e["cause"], "file");
        EXPECT_EQ(e["file"], c.path);
        EXPECT_EQ(e["error"], c.path + c.error);
        EXPECT_EQ(e.value("errno", 0), c.system_errno);
    }

    // A file that the system would open but another holder's share modes
    // refuse (a lock over the whole file conflicts with the library's).
    int fd = ::open(spectrum.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock whole_file {};
    // The start and length stay zero from the initialisation, and a length of zero reaches to the
    // end of the file. A write lock needs a descriptor open for writing, hence O_RDWR above.
    whole_file.l_type = F_WRLCK;
    whole_file.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &whole_file), 0);
    std::vector<char> label(256);
    // Here the status comes from a real call, made while the lock is held, and is then passed on
    // to be explained.
    fi_status held = read_spc_spect_label(1, spectrum.c_str(), label.data());
    EXPECT_EQ(held, FI_OPEN_FAILED);
    Json e = taken(vorufi_inspect_call_failure(spectrum.c_str(), "read_spc_spect_label", held));
    EXPECT_EQ(e["error"], spectrum + ": cannot be opened for reading: held by another program");
    EXPECT_FALSE(e.contains("errno"));
    ::close(fd);

    EXPECT_EQ(taken(vorufi_inspect_call_failure(spectrum.c_str(), "no_such_export", 1))["cause"],
              "usage");
    // FI_OK is not a failure, so asking for its reason is a wrong use of the call.
    EXPECT_EQ(taken(vorufi_inspect_call_failure(spectrum.c_str(), "read_spc_data", FI_OK))["cause"],
              "usage");
}

// The creation call refuses what `vorufi new` refuses: a name with another
// kind's extension, unless forced; nothing is made either way.
TEST(Inspect, CreationRefusesAnotherKindsExtensionUnlessForced) {
    vt::TempDir dir;
    struct Case {
        const char *kind, *name;
        bool refused;
    };
    // Capitals do not matter, so x.SPC is refused for qzf and x.Spc accepted for spc. The kinds
    // cfg and csp share .cfg, and .cfg2 belongs to no kind, so neither of those names is refused.
    const Case cases[] = {{"spc", "x.qzf", true}, {"qzf", "x.SPC", true}, {"qzf", "x.cfg", true},
                          {"spc", "x.Spc", false}, {"csp", "x.cfg", false},
                          {"cfg", "x.cfg2", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        std::string path = dir.path(c.name);
        // Without flags this call gives the same document as the plain creation call, for refusals
        // as well as for plans.
        Json plan = taken(vorufi_inspect_creating(path.c_str(), c.kind, 0));
        EXPECT_EQ(plan, taken(vorufi_inspect_creation(path.c_str(), c.kind)));
        EXPECT_EQ(plan.contains("calls"), !c.refused) << plan;
        if (c.refused) {
            EXPECT_EQ(plan["cause"], "usage");
            std::string words = command_error({"new", c.kind, path});
            // The texts differ only in how they name the way out: the command's option against the
            // argument force=True. The 7 is the length of "--force"; a message without it makes
            // replace throw.
            words.replace(words.find("--force"), 7, "force=True");
            EXPECT_EQ(plan["error"], words);
        }
        EXPECT_TRUE(
            taken(vorufi_inspect_creating(path.c_str(), c.kind, VORUFI_INSPECT_FORCE)).contains("calls"));
        // Holds for the refused names too, for which `vorufi new` has really been run by this
        // point.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(taken(vorufi_inspect_creating(dir.path("x.spc").c_str(), "spc", 4))["cause"], "usage");
}

} // namespace
