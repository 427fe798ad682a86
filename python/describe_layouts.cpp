// Writes the command's descriptions of every file kind and section as JSON,
// for the Python package: it has no way into the library's tables (the
// shared object exports only the listed calls), so the build hands it
// these, made from the same objects the command shows files with.
//
//   describe_layouts EXPORTS_LIST OUTPUT
#include "kinds.h"
#include "readers.h"
#include "sections.h"
#include "vorufi/vorufi.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <type_traits>
#include <string>

namespace {

using vorufi::cli::Element;
using vorufi::cli::float_json;
using vorufi::cli::Json;
namespace frame = vorufi::frame;

// The switch has no default, so a compiler that checks enum switches can point out an Element
// added later. Until it gets a case here, such a value would leave as "raw" through the last
// return.
const char *element_name(Element e) {
    switch (e) {
    case Element::i16: return "i16";
    case Element::i32: return "i32";
    case Element::f32: return "f32";
    case Element::u8: return "u8";
    case Element::raw: return "raw";
    }
    return "raw";
}

const char *shown_name(frame::Shown s) {
    switch (s) {
    case frame::Shown::flag: return "flag";
    case frame::Shown::text: return "text";
    case frame::Shown::as_typed: break;
    }
    return "as_typed";
}

// Only at_least and above carry a threshold. An always gate has no such key, so a reader of the
// JSON must look at "kind" before it asks for "threshold".
Json gate_json(const frame::Gate &gate) {
    switch (gate.kind) {
    case frame::Gate::at_least: return {{"kind", "at_least"}, {"threshold", float_json(gate.threshold)}};
    case frame::Gate::above: return {{"kind", "above"}, {"threshold", float_json(gate.threshold)}};
    case frame::Gate::always: break;
    }
    return {{"kind", "always"}};
}

// Joins two tables by position: the section's rows and fields, and the parameter kinds of its
// reader export. Entry i of "params" belongs to entry i of "fields", so the order of both arrays
// carries meaning and must be kept.
Json section_json(const frame::Section &section) {
    const vorufi::cli::ReaderExport *reader = vorufi::cli::find_reader(section.reader);
    // A missing reader or a differing count would pair fields with the wrong parameter kinds. The
    // exception ends in main with exit status 1, before the output file is opened.
    if (!reader || reader->params.size() != section.rows.size())
        throw std::runtime_error(std::string("no reader for section ") + section.name);
    Json params = Json::array();
    for (Element e : reader->params) params.push_back(element_name(e));
    Json fields = Json::array();
    for (size_t i = 0; i < section.rows.size(); ++i) {
        const frame::Row &row = section.rows[i];
        const frame::Field &field = section.fields[i];
        fields.push_back({{"name", field.name},
                          {"param", row.param},
                          {"shown", shown_name(field.shown)},
                          {"block", field.block},
                          {"count_param", field.count_param},
                          {"offset", row.place.offset},
                          {"width", row.place.width},
                          {"old_offset", row.place.old_offset},
                          {"moved_in", float_json(row.place.moved_in)},
                          {"gate", gate_json(row.gate)}});
    }
    Json arguments = Json::array();
    for (uint32_t a : section.arguments) arguments.push_back(a);
    return {{"name", section.name},
            {"reader", section.reader},
            {"params", params},
            {"arguments", arguments},
            {"records_counted_by",
             section.records_counted_by ? Json(section.records_counted_by) : Json(nullptr)},
            // Its export lays down a default file when it finds none (or a
            // short one): call it on whole files only.
            {"reader_makes_missing_file", section.reads_existing_file != nullptr},
            {"fields", fields}};
}

// Kind::size_needed as steps: from each version on (up to the next), the
// bytes a whole file holds at least. It changes only where a gate, a moved
// place or the kind's version range does; below the first step (and for a
// version that is not a number) a file needs its whole layout.
Json size_steps(const vorufi::cli::Kind &kind) {
    // Collects every version at which the size could change, in any order and with repeats. The
    // two ends of the kind's range are put in first, so there are candidates even when no row has
    // a gate or a moved place.
    std::vector<float> from{kind.oldest_version, kind.written_version};
    for (const frame::Section *section : kind.sections())
        for (const frame::Row &row : section->rows) {
            if (row.gate.kind == frame::Gate::at_least) from.push_back(row.gate.threshold);
            // An above gate is still shut at its threshold, so the step starts at the next float
            // up: a threshold of 1.0 gives about 1.0000001. An at_least gate opens at the
            // threshold itself.
            if (row.gate.kind == frame::Gate::above)
                from.push_back(std::nextafter(row.gate.threshold, INFINITY));
            // An old_offset of zero adds no candidate, as for a place that did not move.
            if (row.place.old_offset) from.push_back(row.place.moved_in);
        }
    std::sort(from.begin(), from.end());
    Json steps = Json::array();
    uint64_t last = 0;
    for (float v : from) {
        // Drops candidates below the oldest version and those that leave the size as it was; the
        // first one in range is kept whatever its size. With candidates 1, 1, 2, 3 and sizes 100,
        // 100, 120, 120 the steps are 1 with 100 bytes and 2 with 120. This also takes care of the
        // repeats, but it needs the sorted order.
        if (v < kind.oldest_version || (!steps.empty() && kind.size_needed(v) == last)) continue;
        last = kind.size_needed(v);
        steps.push_back({{"from", float_json(v)}, {"bytes", last}});
    }
    return steps;
}

// A kind without marks gives null rather than an object of empty values, so the two cases stay
// apart.
Json marks_json(const vorufi::cli::Kind &kind) {
    if (!kind.marks) return nullptr;
    const vorufi::cli::ContentMarks &m = *kind.marks;
    std::string name;
    // The name goes out as two hex digits a byte, since JSON strings must be valid text and these
    // bytes need not be: 0x0a 0xff becomes "0aff". The zero padding keeps each byte at two digits.
    for (uint8_t b : m.name) name += fmt::format("{:02x}", b);
    return {{"nonzero_offset", m.nonzero.offset},
            {"nonzero_width", m.nonzero.width},
            {"nonzero_since", float_json(m.nonzero_since)},
            {"name_offset", m.name_offset},
            {"name", name},
            {"marked", kind.marked}};
}

Json kind_json(const vorufi::cli::Kind &kind) {
    Json extensions = Json::array();
    for (std::string_view e : kind.extensions) extensions.push_back(e);
    Json sections = Json::array();
    for (const frame::Section *s : kind.sections()) sections.push_back(section_json(*s));
    return {{"name", kind.name},
            {"title", kind.title},
            {"extensions", extensions},
            {"version_offset", kind.version_offset},
            {"written_version", float_json(kind.written_version)},
            {"oldest_version", float_json(kind.oldest_version)},
            {"has_upgrades", kind.has_upgrades},
            {"layout_size", kind.layout_size},
            {"exact_size", kind.exact_size},
            {"size_needed", size_steps(kind)},
            {"told_by_content", kind.told_by_content},
            {"content_marks", marks_json(kind)},
            {"has_creator", static_cast<bool>(kind.create)},
            // Run as (binary_mode, path, the file's own header value).
            {"upgrader", kind.upgrade ? Json(kind.upgrade.export_name) : Json(nullptr)},
            {"sections", sections}};
}

// name -> {"params": [kinds], "result": kind}, as the list gives them.
Json exports_json(const char *list_path) {
    // Each line is a name, then its parameter kinds, then optionally an arrow and the result kind.
    // A line "f a b -> c # note" gives f with params [a, b] and result c; without the arrow the
    // result is "status".
    std::ifstream in(list_path);
    if (!in) throw std::runtime_error(std::string("cannot read ") + list_path);
    Json exports = Json::object();
    for (std::string line; std::getline(in, line);) {
        // Where there is no '#', find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string name, word;
        // Blank lines and lines that hold only a remark have no first word and are passed over.
        if (!(words >> name)) continue;
        Json params = Json::array();
        std::string result = "status";
        while (words >> word) {
            if (word == "->") {
                words >> result;
                break;
            }
            params.push_back(word);
        }
        // A name listed twice keeps its last entry, as the assignment replaces the earlier one.
        exports[name] = {{"params", params}, {"result", result}};
    }
    return exports;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: describe_layouts EXPORTS_LIST OUTPUT\n";
        return 2;
    }
    try {
        Json out;
        out["statuses"] = {{"FI_OK", FI_OK},
                           {"FI_OPEN_FAILED", FI_OPEN_FAILED},
                           {"FI_BAD_VERSION", FI_BAD_VERSION},
                           {"FI_SIZE_FAILED", FI_SIZE_FAILED}};
        // Only the size of fi_status is written below, so its sign must be settled here: a change
        // to an unsigned type stops the build instead of giving readers wrong negative values.
        static_assert(std::is_signed_v<fi_status>);
        out["status_bytes"] = sizeof(fi_status);
        out["constants"] = {{"MAX_CHANNELS", MAX_CHANNELS},
                            {"CHANNEL_DATA_OFFSET", CHANNEL_DATA_OFFSET},
                            {"SPC_LABEL_SIZE", SPC_LABEL_SIZE},
                            {"MIN_FORMAT_VERSION", float_json(MIN_FORMAT_VERSION)}};
        out["exports"] = exports_json(argv[1]);
        Json kinds = Json::array();
        for (const vorufi::cli::Kind &kind : vorufi::cli::kinds()) kinds.push_back(kind_json(kind));
        out["kinds"] = kinds;
        // The output is opened only once the whole document stands, so an exception from the list
        // or the tables leaves an earlier output file as it was.
        std::ofstream file(argv[2]);
        file << out.dump(1) << '\n';
        // This also catches a file that could not be opened, because the stream stays in its
        // failed state through the writes.
        if (!file) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "describe_layouts: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
