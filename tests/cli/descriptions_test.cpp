// The section descriptions against the export list and against what the
// command shows: a reader without a description, a description whose
// types disagree with its reader, or a field the command leaves out fails.
#include "cli/run_command.h"
#include "kinds.h"
#include "readers.h"
#include "sections.h"
#include "support/listed_exports.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using vorufi::cli::Element;
using vorufi::cli::Kind;

// name -> parameter kinds, as the build made them from src/exports.list.
std::map<std::string, std::vector<std::string>> listed_exports() {
    std::map<std::string, std::vector<std::string>> exports;
    // Names and kinds are copied into strings of their own. assign replaces whatever the name
    // held, so a name listed twice would keep just its last parameter list.
    for (const vt::ListedExport &e : vt::listed_exports())
        exports[std::string(e.name)].assign(e.kinds.begin(), e.kinds.end());
    return exports;
}

// A reader takes binary_mode, the path and variables it fills; the no-op
// exports (ptr parameters) and the reader of an open results descriptor
// are not readers of a file by its name.
bool is_reader(const std::string &name, const std::vector<std::string> &params) {
    // The size is checked before params[0] and params[1] are indexed, and a minimum of 3 means at
    // least one variable to fill. From the third parameter on each kind must start with "out:", so
    // one integer taken by value is enough to make this false.
    if (name.rfind("read_", 0) != 0 || params.size() < 3) return false;
    if (params[0] != "flag" || params[1] != "path") return false;
    for (size_t i = 2; i < params.size(); ++i)
        if (params[i].rfind("out:", 0) != 0) return false;
    return true;
}

// Spells an element type as the export list does, so that a description and the list can be
// compared as strings. An enumerator without a case ends at "?", which equals no "out:" kind and
// so fails the comparison.
std::string listed_name(Element e) {
    switch (e) {
    case Element::i16: return "out:i16";
    case Element::i32: return "out:i32";
    case Element::f32: return "out:f32";
    case Element::u8: return "out:u8";
    case Element::raw: return "out:raw";
    }
    return "?";
}

TEST(Descriptions, EveryReaderInTheExportListHasASection) {
    // A set, because several sections may name the same reader and one mention is enough.
    std::set<std::string> described;
    for (const Kind &kind : vorufi::cli::kinds())
        for (const auto *section : kind.sections()) described.insert(section->reader);
    auto exports = listed_exports();
    // A floor on the list's size: with an empty or badly cut list the loop below would find
    // nothing missing and pass without checking anything.
    ASSERT_GT(exports.size(), 50u);
    // One list, grouped by family prefix as the export list sorts them.
    std::string missing;
    // The missing names are gathered into one string, so a single failure lists them all instead
    // of stopping at the first.
    for (const auto &[name, params] : exports)
        if (is_reader(name, params) && !described.count(name)) missing += "\n  " + name;
    EXPECT_TRUE(missing.empty()) << "readers without a section description:" << missing;
    // The other direction: a description whose reader was renamed or dropped from the exports
    // fails here.
    for (const std::string &reader : described)
        EXPECT_TRUE(exports.count(reader)) << reader << " is described but not exported";
}

TEST(Descriptions, NamesAreUniqueAndTypesThoseOfTheExportList) {
    auto exports = listed_exports();
    for (const Kind &kind : vorufi::cli::kinds()) {
        // Made anew for each kind, so two kinds may both have a section of one name, but a kind
        // may not have it twice. The command's JSON uses the section name as a key.
        std::set<std::string> names;
        for (const auto *s : kind.sections()) {
            const auto &section = *s;
            SCOPED_TRACE(section.reader);
            EXPECT_TRUE(names.insert(section.name).second) << "two sections named " << section.name;
            const auto *reader = vorufi::cli::find_reader(section.reader);
            // ASSERT rather than EXPECT, since reader is dereferenced below.
            ASSERT_NE(reader, nullptr);
            std::vector<std::string> filled;
            size_t integers = 0;
            // Splits the listed parameters in three: the "out:" ones keep their order in filled,
            // flag and path are passed over, and whatever is left counts as an integer taken by
            // value. A list of flag, path, one other kind and out:f32 gives one entry in filled
            // and integers = 1.
            for (const std::string &p : exports[section.reader]) {
                if (p.rfind("out:", 0) == 0)
                    filled.push_back(p);
                else if (p != "flag" && p != "path")
                    ++integers;
            }
            // The sizes must agree before the loop indexes filled by positions of reader->params.
            ASSERT_EQ(filled.size(), reader->params.size());
            // The i + 3 in the message is a position counted from 1 with flag and path in front: i
            // = 0 is the third parameter.
            for (size_t i = 0; i < reader->params.size(); ++i)
                EXPECT_EQ(listed_name(reader->params[i]), filled[i]) << "parameter " << i + 3;
            EXPECT_EQ(reader->arguments, integers);
            // An integer's value comes either from the section's fixed arguments or from the field
            // that counts its records, which stands for one more. One fixed argument plus a
            // counting field answers for two integers.
            EXPECT_EQ(section.arguments.size() + (section.records_counted_by ? 1 : 0), integers)
                << "every integer the reader takes by value is given";
            for (size_t i = 0; i < section.rows.size(); ++i) {
                const auto &row = section.rows[i];
                // row.param indexes the filled parameters alone; flag, path and integers by value
                // have no place in that numbering.
                Element e = reader->params[row.param];
                // A field has to hold a whole number of elements: with an element size of 4, a
                // width of 8 passes and a width of 10 leaves 2 and fails.
                EXPECT_EQ(row.place.width % vorufi::cli::element_size(e), 0u)
                    << row.place.name;
                if (row.place.shown == vorufi::frame::Shown::flag) {
                    EXPECT_EQ(e, Element::u8);
                }
                if (row.place.shown == vorufi::frame::Shown::text) {
                    EXPECT_EQ(e, Element::raw);
                }
            }
        }
    }
}

// A file of a kind that the library has no creator for, made by its writers.
void make_without_creator(const Kind &kind, const std::string &path) {
    // The header has to exist before write_eng_table can fill the file, and create_oxide supplies
    // it. The ASSERTs return from this function and not from the test that called it, so the
    // caller carries on and its own checks run too.
    if (kind.name == "eng") {
        ASSERT_EQ(create_oxide(1, path.c_str(), 0), FI_OK);
        int16_t count = 1, map[ENG_MAX_ENTRIES] = {};
        // One slot of the map is set, in step with the count of 1; the two records stay zero.
        map[2] = 1;
        uint8_t a[ENG_RECORD_A_SIZE] = {}, b[ENG_RECORD_B_SIZE] = {};
        ASSERT_EQ(write_eng_table(1, path.c_str(), &count, map, a, b), FI_OK);
        return;
    }
    FAIL() << kind.name << " has no creator, and this test no other way to make one";
}

TEST(Descriptions, ShowPresentsEveryFieldOfEverySection) {
    vt::TempDir dir;
    for (const Kind &kind : vorufi::cli::kinds()) {
        SCOPED_TRACE(std::string(kind.name));
        // Two kinds may share an extension.
        std::string path =
            dir.path("new_" + std::string(kind.name) + std::string(kind.extensions.front()));
        if (kind.create) {
            ASSERT_EQ(vt::vorufi({"new", std::string(kind.name), path}).status, 0);
        } else {
            make_without_creator(kind, path);
            // Asking for a kind that cannot be created is a usage error, status 2, not a failure
            // of the file.
            EXPECT_EQ(vt::vorufi({"new", std::string(kind.name), dir.path("x")}).status, 2);
        }
        vt::Outcome shown = vt::vorufi({"show", "--json", path});
        ASSERT_EQ(shown.status, 0) << shown.err;
        auto doc = nlohmann::json::parse(shown.out);
        EXPECT_EQ(doc["sections"].size(), kind.sections().size());
        for (const auto *s : kind.sections()) {
            const auto &section = *s;
            const auto &fields = doc["sections"][section.name]["fields"];
            EXPECT_EQ(fields.size(), section.rows.size()) << section.name;
            for (size_t i = 0; i < section.rows.size(); ++i) {
                const auto &f = fields[section.rows[i].place.name];
                ASSERT_TRUE(f.is_object()) << section.name << "." << section.rows[i].place.name;
                EXPECT_TRUE(f.contains("value"));
                EXPECT_EQ(f["width"], section.rows[i].place.width);
                EXPECT_EQ(f["offset"], section.rows[i].place.offset);
            }
        }
        // Plain text names them too.
        vt::Outcome plain = vt::vorufi({"show", path});
        // The two spaces before and the one after the name make the match a whole word at a
        // field's place: a field named count is not found by way of a line for count_b.
        for (const auto *section : kind.sections())
            for (const auto &row : section->rows)
                EXPECT_NE(plain.out.find(std::string("  ") + row.place.name + " "),
                          std::string::npos)
                    << row.place.name;
    }
}

// Showing a file never makes or changes one, whatever its readers do with
// a missing or short file.
TEST(Descriptions, ReadingASectionMakesAndChangesNoFile) {
    vt::TempDir dir;
    for (const Kind &kind : vorufi::cli::kinds()) {
        for (const auto *section : kind.sections()) {
            SCOPED_TRACE(std::string(kind.name) + " " + section->name);
            std::string missing = dir.path("missing");
            // Built by hand with just the kind, so that read_section is tried directly, without
            // the command's own look at the file coming first.
            vorufi::cli::Identified id{&kind, {}, {}};
            EXPECT_THROW(vorufi::cli::read_section(id, missing, *section), vorufi::cli::FileError);
            EXPECT_FALSE(vt::file_exists(missing));
            std::string short_file = dir.path("short");
            const vt::Bytes few = {1, 2, 3};
            vt::write_file(short_file, few);
            // Returning and throwing FileError are both accepted for three bytes; any other
            // exception fails the test. What counts is that the bytes are the same afterwards.
            try {
                vorufi::cli::read_section(id, short_file, *section);
            } catch (const vorufi::cli::FileError &) {
            }
            EXPECT_EQ(vt::read_file(short_file), few);
        }
    }
}

} // namespace
