#include "commands.h"

#include "report.h"
#include "vorufi/spc.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <unistd.h>

namespace vorufi::cli {
namespace fs = std::filesystem;

void report(const std::string &message) { fmt::print(stderr, "vorufi: {}\n", message); }

namespace {

void print_json(const Json &j) {
    // A path need not be UTF-8; its odd bytes become U+FFFD.
    std::cout << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

std::string info_line(const std::string &path, const Identified &id) {
    std::string version = fmt::format("version {}", float_text(id.probe.version));
    if (id.kind->has_upgrades)
        version += id.current()
                       ? " (current)"
                       : fmt::format(" (not current: {})", float_text(id.kind->written_version));
    std::string state = "intact";
    if (!id.damage.empty()) {
        state = "damaged:";
        for (size_t i = 0; i < id.damage.size(); ++i) state += (i ? "; " : " ") + id.damage[i];
    }
    return fmt::format("{}: {}, {}, {} bytes, {}", path, id.kind->title, version, id.probe.size,
                       state);
}

size_t widest_name(const std::vector<SectionValues> &values) {
    size_t w = 0;
    for (const auto &s : values)
        for (const auto &f : s.fields) w = std::max(w, std::string_view(f.field->name).size());
    return w;
}

// Long values continue on further lines under the first.
std::string wrapped(const std::string &text, size_t indent, size_t width = 72) {
    if (text.size() <= width) return text;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + width);
        if (end < text.size()) {
            size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > at) end = space + 1;
        }
        if (!out.empty()) out += '\n' + std::string(indent, ' ');
        out += text.substr(at, end - at);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        at = end;
    }
    return out;
}

} // namespace

std::vector<fs::path> files_under(const std::vector<std::string> &paths, bool recursive) {
    std::vector<fs::path> files;
    auto of_known_kind = [](const fs::path &p) {
        std::string ext = p.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        for (const Kind &k : kinds())
            for (std::string_view e : k.extensions)
                if (e == ext) return true;
        return false;
    };
    for (const std::string &given : paths) {
        fs::path path(given);
        std::error_code ec;
        if (!fs::is_directory(path, ec)) {
            files.push_back(path); // identify() reports a missing or odd file
            continue;
        }
        if (!recursive)
            throw FileError(fmt::format("{}: is a directory (give -r to walk it)", given));
        std::vector<fs::path> found;
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied,
                                            ec);
        if (ec) throw FileError(fmt::format("{}: cannot be walked: {}", given, ec.message()));
        for (const auto &entry : it)
            if (entry.is_regular_file(ec) && of_known_kind(entry.path()))
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

int info(const std::vector<std::string> &paths, bool recursive, const Common &common) {
    int status = 0;
    Json all = Json::array();
    std::vector<fs::path> files;
    try {
        files = files_under(paths, recursive);
    } catch (const FileError &e) {
        report(e.what());
        return 1;
    }
    for (const fs::path &file : files) {
        std::string path = file.string();
        try {
            Identified id = identify(file, common.kind);
            if (!id.damage.empty()) status = 1;
            if (common.json)
                all.push_back(info_json(path, id));
            else
                fmt::print("{}\n", info_line(path, id));
        } catch (const FileError &e) {
            report(e.what());
            if (common.json) all.push_back(Json{{"file", path}, {"error", e.what()}});
            status = 1;
        }
    }
    if (common.json) print_json(all);
    return status;
}

int show(const std::string &path, const std::vector<std::string> &names, const Common &common) {
    Identified id = whole_file(path, common.kind);
    std::vector<SectionValues> values = read_all(id, path, select_sections(*id.kind, names));
    if (common.json) {
        print_json(show_json(path, id, values));
        return 0;
    }
    fmt::print("{}\n", info_line(path, id));
    size_t name_width = widest_name(values);
    size_t value_column = 2 + name_width + 2 + 7 + 2 + 6 + 2 + 5 + 2;
    for (const SectionValues &s : values) {
        fmt::print("\n[{}]  {}\n", s.section->name, s.section->reader);
        for (const FieldValue &f : s.fields) {
            std::string note = f.substitute ? "  (" + f.substitute_note() + ")" : "";
            fmt::print("  {:<{}}  {:<7}  @{:<5}  {:>5}  {}{}\n", f.field->name, name_width,
                       f.type(), f.offset, f.row->place.width, wrapped(f.text(), value_column),
                       note);
        }
    }
    return 0;
}

int diff(const std::string &a, const std::string &b, const Common &common) {
    Comparison c = compare(a, b, common.kind);
    if (common.json) {
        print_json(diff_json(a, b, c));
        return 0;
    }
    std::string text;
    size_t name_width = widest_name(c.values_a);
    if (c.a.probe.version != c.b.probe.version &&
        !(std::isnan(c.a.probe.version) && std::isnan(c.b.probe.version))) {
        text += fmt::format("version: {} | {}\n", float_text(c.a.probe.version),
                            float_text(c.b.probe.version));
    }
    for (size_t s = 0; s < c.values_a.size(); ++s) {
        if (c.differing[s].empty()) continue;
        text += fmt::format("[{}]\n", c.values_a[s].section->name);
        for (size_t f : c.differing[s]) {
            const FieldValue &fa = c.values_a[s].fields[f], &fb = c.values_b[s].fields[f];
            text += fmt::format("  {:<{}}  {}\n  {:<{}}  {}\n", fa.field->name, name_width,
                                "- " + fa.text(), "", name_width, "+ " + fb.text());
        }
    }
    fmt::print("--- {}\n+++ {}\n{}", a, b, text);
    fmt::print("{} field{} differ{}\n", c.count, c.count == 1 ? "" : "s", c.count == 1 ? "s" : "");
    return 0;
}

namespace {

struct Channels {
    std::vector<int32_t> values;
};

Channels read_channels(const Identified &id, const std::string &path) {
    auto sections = select_sections(*id.kind, {"data"});
    SectionValues data = read_section(id, path, *sections.front());
    const FieldValue &channels = data.fields.at(1);
    Channels out;
    out.values.resize(channels.bytes.size() / 4);
    if (!channels.bytes.empty())
        std::memcpy(out.values.data(), channels.bytes.data(), channels.bytes.size());
    return out;
}

// The spectrum's label when the kind describes one, else the file's stem;
// at most 64 characters of printable text.
std::string title_of(const Identified &id, const std::string &path) {
    std::string title = fs::path(path).stem().string();
    for (const frame::Section *s : id.kind->sections())
        for (size_t i = 0; i < s->fields.size(); ++i)
            if (std::string_view(s->fields[i].name) == "spect_label") {
                SectionValues v = read_section(id, path, *s);
                Json label = v.fields[i].value();
                if (label.is_array() && !label.empty()) label = label.front();
                if (label.is_string() && !label.get<std::string>().empty())
                    title = label.get<std::string>();
            }
    std::string clean;
    for (unsigned char c : title)
        if (c >= 0x20 && c != 0x7F) clean += static_cast<char>(c);
    if (clean.size() > 64) clean.resize(64);
    return clean;
}

std::string msa_text(const std::string &title, const Channels &channels, const ExportOptions &o) {
    std::string out;
    auto line = [&](std::string_view keyword, const std::string &value) {
        out += fmt::format("{:<13}: {}\r\n", keyword, value);
    };
    line("#FORMAT", "EMSA/MAS Spectral Data File");
    line("#VERSION", "1.0");
    line("#TITLE", title);
    line("#DATE", "");
    line("#TIME", "");
    line("#OWNER", "");
    line("#NPOINTS", std::to_string(channels.values.size()));
    line("#NCOLUMNS", "1");
    line("#XUNITS", "eV");
    line("#YUNITS", "counts");
    line("#DATATYPE", "Y");
    line("#XPERCHAN", fmt::format("{}", o.ev_per_channel));
    line("#OFFSET", fmt::format("{}", o.offset_ev));
    line("#SIGNALTYPE", "EDS");
    line("#SPECTRUM", "Spectral Data Starts Here");
    for (int32_t v : channels.values) out += fmt::format("{}\r\n", v);
    line("#ENDOFDATA", "End Of Data and File");
    return out;
}

// The text export of the library, to a file or through a scratch file to
// standard output.
void write_csv(const Channels &channels, const std::string &output, const std::string &path) {
    auto count = static_cast<int32_t>(channels.values.size());
    if (!output.empty()) {
        if (spc2csv(output.c_str(), channels.values.data(), count) != FI_OK)
            throw FileError(fmt::format("{}: cannot be written", output));
        return;
    }
    // A private directory of its own: nothing another user made is written through.
    std::string scratch_template = (fs::temp_directory_path() / "vorufi-XXXXXX").string();
    if (!::mkdtemp(scratch_template.data()))
        throw FileError(fmt::format("{}: no scratch directory for the channel text", path));
    fs::path scratch_dir = scratch_template;
    fs::path scratch = scratch_dir / "channels.csv";
    fi_status status = spc2csv(scratch.c_str(), channels.values.data(), count);
    std::string text;
    if (status == FI_OK) {
        std::ifstream in(scratch, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::error_code ec;
    fs::remove_all(scratch_dir, ec);
    if (status != FI_OK)
        throw FileError(fmt::format("{}: the channel text could not be made", path));
    std::cout << text;
}

} // namespace

int export_spectrum(const std::string &path, const ExportOptions &options, const Common &common) {
    Identified id = whole_file(path, common.kind);
    if (id.kind->name != "spc")
        throw FileError(fmt::format("{}: is a {}; only spectra export", path, id.kind->title));
    std::error_code ec;
    if (!options.output.empty() && fs::equivalent(path, options.output, ec))
        throw UsageError(fmt::format("{}: the output would replace the spectrum itself", path));
    Channels channels = read_channels(id, path);
    if (options.format == "csv") {
        write_csv(channels, options.output, path);
        return 0;
    }
    std::string text = msa_text(title_of(id, path), channels, options);
    if (options.output.empty()) {
        std::cout << text;
        return 0;
    }
    std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw FileError(fmt::format("{}: cannot be written", options.output));
    return 0;
}

int create(const Kind &kind, const std::string &path) {
    if (!kind.create) throw UsageError(kind.no_creator_note());
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec)))
        throw FileError(fmt::format("{}: already exists; `new` makes only new files", path));
    if (kind.create(path.c_str()) != FI_OK)
        throw FileError(fmt::format("{}: cannot be created", path));
    fmt::print("{}: new {}, {} bytes\n", path, kind.title, fs::file_size(path, ec));
    return 0;
}

} // namespace vorufi::cli
