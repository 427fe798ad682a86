// Writes the generated rows of the sweeps' call lists (support/readers.cpp,
// writers.cpp) from the families' own tables, so that the lists follow
// every section without a hand edit and the public-interface tests need
// none of the library's internals:
//   readers:   each described reader section (frame/describe.h), its
//              values by value and a buffer for each variable as wide as
//              the row that moves it; a record read one per call at two
//              indexes
//   writers:   each section writer of the export list (export_sections.inc)
//              with the section's written rows: buffers as wide as the rows
//              (or the paired reader's, where wider), spans their places,
//              one call per selector value that the paired reader's
//              sections name
//   described: each described reader's widths, for hand rows of writers
// Usage: make_call_lists READERS.inc WRITERS.inc DESCRIBED.inc
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frame/describe.h"
#include "support/listed_exports.h"
// The families' sections, which the section exports run.
#include "export_families.inc"

namespace {

namespace frame = vorufi::frame;

constexpr frame::Sections (*described_families[])() = {
    vorufi::cfg::described_sections,      vorufi::cfg::csp_sections,
    vorufi::spc::described_sections,      vorufi::spc::label_sections,
    vorufi::spc::analysis_sections,       vorufi::spc::project_sections,
    vorufi::qzf::described_sections,      vorufi::standards::described_sections,
    vorufi::sem::described_sections,      vorufi::tables::energy_sections,
    vorufi::tables::oxide_sections,       vorufi::tables::pei_sections,
    vorufi::tables::extscan_sections,
};

// A record that a reader delivers one per call is read at these indexes.
constexpr uint32_t record_indexes[] = {0, 7};

std::vector<const frame::Section *> described(std::string_view reader) {
    std::vector<const frame::Section *> sections;
    for (auto family : described_families)
        for (const frame::Section &s : family())
            if (reader == s.reader) sections.push_back(&s);
    return sections;
}

std::vector<size_t> widths_of(frame::Rows rows, size_t variables) {
    std::vector<size_t> widths(variables, 0);
    for (const frame::Row &row : rows)
        if (row.param < variables)
            widths[row.param] = std::max<size_t>(widths[row.param], row.place.width);
    return widths;
}

// What a section's writer moves, and how it opens its file.
struct Written {
    frame::Rows rows;
    frame::Opening opening;
};
Written written(const frame::ReadWrite &s) { return {s.write.rows, s.write.opening}; }
Written written(const frame::Writer &w) { return {w.rows, w.opening}; }
Written written(const vorufi::cfg::Section &s) { return {s.written, s.write_opening}; }

bool makes_missing_file(const frame::Opening &o) {
    using vorufi::platform::DescriptorMode;
    if (!o.descriptor) return o.disposition != vorufi::platform::Disposition::open_existing;
    return o.mode == DescriptorMode::create || o.mode == DescriptorMode::create_truncate ||
           o.mode == DescriptorMode::create_truncate_read_write;
}

struct SectionWriter {
    const char *name;
    int selector; // the parameter that picks the section, or 0
    Written (*section)(int16_t selector);
};
const SectionWriter section_writers[] = {
#define VORUFI_SECTION_read(name, selector, ...)
#define VORUFI_SECTION_write(name, selector, ...)                                                  \
    {#name, selector, [](int16_t s [[maybe_unused]]) { return written(__VA_ARGS__); }},
#define VORUFI_SECTION_EXPORT(name, direction, selector, ...)                                      \
    VORUFI_SECTION_##direction(name, selector, __VA_ARGS__)
#include "export_sections.inc"
#undef VORUFI_SECTION_EXPORT
#undef VORUFI_SECTION_write
#undef VORUFI_SECTION_read
};

// The variables of an export: its parameters other than binary_mode, the
// path and values by value.
size_t pointer_variables(std::string_view name) {
    for (const vt::ListedExport &e : vt::listed_exports()) {
        if (e.name != name) continue;
        size_t n = 0;
        for (std::string_view kind : e.kinds) n += kind.find(':') != std::string_view::npos;
        return n;
    }
    return 0;
}

template <class List> std::string braces(const List &values) {
    std::ostringstream out;
    out << "{";
    for (size_t i = 0; i < values.size(); ++i) out << (i ? ", " : "") << values[i];
    out << "}";
    return out.str();
}

std::string quoted(std::string_view s) {
    std::ostringstream out;
    out << '"' << s << '"';
    return out.str();
}

// A row's name: the export's, then its variant if any.
std::string row_name(std::string_view name, std::string_view variant = {}) {
    std::ostringstream out;
    out << name;
    if (!variant.empty()) out << " (" << variant << ")";
    return out.str();
}

std::string readers() {
    std::ostringstream out;
    std::set<std::string_view> named;
    for (auto family : described_families) {
        for (const frame::Section &s : family()) {
            const std::string name =
                named.insert(s.reader).second ? row_name(s.reader) : row_name(s.reader, s.name);
            const std::string widths = braces(widths_of(s.rows, s.rows.size()));
            std::vector<uint32_t> values(s.arguments.begin(), s.arguments.end());
            if (!s.records_counted_by) {
                out << "{" << quoted(name) << ", " << quoted(s.reader) << ", " << braces(values)
                    << ", " << widths << "},\n";
                continue;
            }
            for (uint32_t index : record_indexes) {
                std::vector<uint32_t> at = values;
                at.push_back(index);
                out << "{" << quoted(row_name(name, "record " + std::to_string(index))) << ", "
                    << quoted(s.reader) << ", " << braces(at) << ", " << widths << "},\n";
            }
        }
    }
    return out.str();
}

// The reader of the same section: read_ for write_.
std::string paired_reader(std::string_view writer) {
    std::string name(writer);
    return name.replace(name.find("write_"), 6, "read_");
}

bool writers(std::string &text) {
    std::ostringstream out;
    for (const SectionWriter &w : section_writers) {
        const size_t variables = pointer_variables(w.name);
        // One call for each section the paired reader describes, its
        // argument the selector; a writer without a selector is called once.
        std::vector<const frame::Section *> pairs = described(paired_reader(w.name));
        if (w.selector == 0 && pairs.size() > 1) pairs.erase(pairs.begin() + 1, pairs.end());
        if (pairs.empty() && w.selector != 0) {
            std::fprintf(stderr, "%s: no described reader names its selector values\n", w.name);
            return false;
        }
        if (pairs.empty()) pairs.push_back(nullptr);
        for (size_t k = 0; k < pairs.size(); ++k) {
            const frame::Section *pair = pairs[k];
            const uint32_t selector =
                w.selector && pair && !pair->arguments.empty() ? pair->arguments[0] : 0u;
            const Written section = w.section(static_cast<int16_t>(selector));
            std::vector<size_t> widths = widths_of(section.rows, variables);
            if (pair && pair->rows.size() == variables) {
                const std::vector<size_t> read = widths_of(pair->rows, variables);
                for (size_t i = 0; i < variables; ++i) widths[i] = std::max(widths[i], read[i]);
            }
            std::vector<std::string> spans;
            for (const frame::Row &row : section.rows) {
                std::ostringstream span;
                span << "{" << row.place.offset << ", " << row.place.width << "}";
                spans.push_back(span.str());
            }
            const std::string name = k == 0 ? row_name(w.name) : row_name(w.name, pair->name);
            std::vector<uint32_t> fixed;
            if (w.selector) fixed.push_back(selector);
            out << "{" << quoted(name) << ", " << quoted(w.name) << ", " << braces(fixed) << ", "
                << braces(widths) << ", " << braces(spans) << ", "
                << (makes_missing_file(section.opening) ? "true" : "false") << "},\n";
        }
    }
    text = out.str();
    return true;
}

std::string described_widths() {
    std::ostringstream out;
    std::set<std::string_view> named;
    for (auto family : described_families)
        for (const frame::Section &s : family())
            if (named.insert(s.reader).second)
                out << "{" << quoted(s.reader) << ", " << braces(widths_of(s.rows, s.rows.size()))
                    << "},\n";
    return out.str();
}

void write(const char *path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s READERS.inc WRITERS.inc DESCRIBED.inc\n", argv[0]);
        return 2;
    }
    std::string section_writers_text;
    if (!writers(section_writers_text)) return 1;
    const std::string head = "// Made by tests/support/make_call_lists.cpp: do not edit.\n";
    write(argv[1], head + readers());
    write(argv[2], head + section_writers_text);
    write(argv[3], head + described_widths());
    return 0;
}
