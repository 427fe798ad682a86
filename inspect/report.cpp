/*
 * Gathers what is known of a file into JSON documents and text lines, and creates or upgrades
 * files by way of their kind. Most paths start with identify, which gives the kind, version and
 * damage; the sections are then read into field values, which show_json writes out and compare
 * matches byte by byte between two files. field_difference explains one differing field, and both
 * diff_json and difference_lines build on it. creation_json and upgrading_json describe library
 * calls without running them, while upgrade_file runs the upgrade itself. The functions share no
 * state, so each call looks at the file anew.
 */
#include "report.h"

#include "platform/probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

namespace vorufi::cli {

Json info_json(const std::string &path, const Identified &id) {
    Json j;
    j["file"] = path;
    j["kind"] = id.kind->name;
    j["version"] = float_json(id.probe.version);
    // JSON has no NaN: a version that is none is null, and the note says why.
    if (std::string words = id.probe.version_words(); !words.empty())
        j["note"] = words == "empty file" ? "empty file: it holds no version"
                    : id.probe.version_stored
                        ? "the stored version is not a number, which JSON has not"
                        : "the file is too short to hold a version";
    // Null rather than false for a kind without upgrades, so that "not current" is told apart from
    // "no such question".
    j["current"] = id.kind->has_upgrades ? Json(id.current()) : Json(nullptr);
    j["size"] = id.probe.size;
    j["damaged"] = !id.damage.empty();
    j["damage"] = id.damage;
    return j;
}

Identified whole_file(const std::string &path, const Kind *kind, bool values) {
    Identified id = identify(path, kind, values);
    // Tests the layout and not the damage list, so a file whose damage leaves the layout whole
    // passes. front() needs identify to list at least one damage whenever the layout is not whole.
    if (!id.layout_whole())
        throw FileError(fmt::format("{}: damaged: {}", path, id.damage.front()));
    return id;
}

std::vector<SectionValues> read_all(const Identified &id, const std::string &path,
                                    const std::vector<const frame::Section *> &sections,
                                    Encoding encoding) {
    std::vector<SectionValues> values;
    // Keeps the order of sections, which compare relies on to pair two files by index. One section
    // that fails ends the whole read.
    for (const frame::Section *s : sections) values.push_back(read_section(id, path, *s, encoding));
    return values;
}

Reading read_file(const std::string &path, const Kind *kind, const std::vector<std::string> &names,
                  const ReadOptions &options) {
    if (!options.partial) {
        Identified id = whole_file(path, kind);
        // Returns before select_sections, so the names are not checked when no sections are
        // wanted.
        if (options.no_sections) return {id, {}, {}};
        auto sections = select_sections(*id.kind, names);
        return {id, read_all(id, path, sections, options.encoding), {}};
    }
    // identify instead of whole_file: damage is recorded in the id and does not stop the read.
    Reading r{identify(path, kind), {}, {}};
    if (options.no_sections) return r;
    // A section is cut where the file lacks bytes that a whole one holds;
    // fields past what a whole file holds are made up by the readers in
    // every file, and marked so.
    uint64_t needed = r.id.kind->size_needed(r.id.probe.version);
    // Say a whole file needs 120 bytes and this one has 100. A past_end field at offset 110 is
    // missing; one at 130 lies beyond a whole file as well and does not cut its section. With 120
    // bytes or more nothing counts as missing.
    auto missing = [&](const FieldValue &f) {
        return f.past_end && r.id.probe.size < needed && f.offset < needed;
    };
    // The names are resolved outside the try, so an unknown one ends the read, while a FileError
    // from one section only cuts that section.
    for (const frame::Section *s : select_sections(*r.id.kind, names)) {
        try {
            SectionValues values = read_section(r.id, path, *s, options.encoding);
            if (std::any_of(values.fields.begin(), values.fields.end(), missing)) {
                // One missing field leaves out the whole section, its complete fields included.
                r.cut.push_back({s, "the file ends before it does"});
                continue;
            }
            r.values.push_back(std::move(values));
        } catch (const FileError &e) {
            // The reader's words less the file's name, which the document gives.
            std::string why = e.what();
            // Searching back from position 0 matches a prefix only. The 2 is the length of ": ",
            // so "x.dat: too short" becomes "too short".
            if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
            r.cut.push_back({s, why});
        }
    }
    return r;
}

namespace {

Json field_json(const FieldValue &f) {
    Json j;
    j["type"] = f.type();
    j["offset"] = f.offset;
    j["width"] = f.row->place.width;
    j["value"] = f.value();
    if (!f.stored.empty()) {
        // The copy with its bytes exchanged goes through the same value(), so the stored and the
        // delivered form are decoded alike and can be set side by side.
        FieldValue as_stored = f;
        as_stored.bytes = f.stored;
        j["stored"] = as_stored.value();
    }
    j["substitute"] = f.substitute;
    if (std::string note = f.note(); !note.empty()) j["note"] = note;
    return j;
}

} // namespace

Json show_json(const std::string &path, const Identified &id,
               const std::vector<SectionValues> &values) {
    Json j = info_json(path, id);
    // Made an object at once: a default Json is null, and a file shown without sections would
    // otherwise give null instead of {}.
    Json sections = Json::object();
    for (const SectionValues &s : values) {
        Json fields = Json::object();
        for (const FieldValue &f : s.fields) fields[f.field->name] = field_json(f);
        sections[s.section->name] = Json{{"reader", s.section->reader}, {"fields", fields}};
    }
    j["sections"] = sections;
    return j;
}

Json show_json(const std::string &path, const Reading &reading, bool partial) {
    Json j = show_json(path, reading.id, reading.values);
    // "cut" is written even when empty, so a partial document always has it; without partial
    // neither key appears.
    if (partial) {
        Json cut = Json::array();
        for (const Cut &c : reading.cut)
            cut.push_back({{"section", c.section->name}, {"reason", c.reason}});
        j["partial"] = true;
        j["cut"] = cut;
    }
    return j;
}

Comparison compare(const std::string &a, const std::string &b, const Kind *kind,
                   Encoding encoding) {
    // Each file that cannot be taken is named, not only the first: one
    // line each.
    std::optional<Identified> ida, idb;
    std::string failures;
    for (auto [path, id] : {std::pair{&a, &ida}, std::pair{&b, &idb}}) {
        try {
            *id = whole_file(*path, kind);
        } catch (const FileError &e) {
            // The error is kept and the loop goes on, so the second file is tried even when the
            // first fails. Past the check below, both optionals hold a value.
            failures += (failures.empty() ? "" : "\n") + std::string(e.what());
        }
    }
    if (!failures.empty()) throw FileError(failures);
    // Kinds are compared by address, which needs one descriptor object for each kind.
    if (ida->kind != idb->kind)
        throw FileError(fmt::format("{} is a {} and {} a {}: only files of one kind compare", a,
                                    ida->kind->title, b, idb->kind->title));
    // No names means all sections. Both files are read with this one list, so values_a[s] and
    // values_b[s] are the same section.
    auto sections = select_sections(*ida->kind, {});
    Comparison c{*ida, *idb, read_all(*ida, a, sections, encoding),
                 read_all(*idb, b, sections, encoding), {}, 0};
    for (size_t s = 0; s < c.values_a.size(); ++s) {
        // An entry is added even for a section without differences, which keeps differing parallel
        // to values_a. Field indices from a are used on b, so both reads of a section must give
        // the same fields in the same order. The bytes compared are those delivered, not the
        // stored ones, and a different length counts as a difference.
        std::vector<size_t> &fields = c.differing.emplace_back();
        for (size_t f = 0; f < c.values_a[s].fields.size(); ++f)
            if (c.values_a[s].fields[f].bytes != c.values_b[s].fields[f].bytes)
                fields.push_back(f);
        // Counts fields, not elements: an array with ten changed elements adds 1.
        c.count += fields.size();
    }
    return c;
}

bool Comparison::versions_differ() const {
    // Compares bits, not numbers. With != a NaN version would differ from itself and a file would
    // not be the same as its own copy; on the other hand 0.0 and -0.0 differ here.
    return std::memcmp(&a.probe.version, &b.probe.version, sizeof(float)) != 0;
}

namespace {

// A field's delivered bytes as its elements: text blocks, raw records,
// numbers; a raw field without records is one element.
size_t element_unit(const FieldValue &f) {
    // A block size set on the field wins over its type. Without one, text and raw fields are a
    // single element as long as the field, and at least 1, because elements_in divides by the
    // result.
    if (f.field->block) return f.field->block;
    if (f.field->shown == frame::Shown::text || f.element == Element::raw)
        return std::max<size_t>(f.bytes.size(), 1);
    return element_size(f.element);
}

size_t elements_in(const FieldValue &f) {
    size_t unit = element_unit(f);
    // Rounds up so that a partial last element counts: 10 bytes in units of 4 are 3 elements. An
    // empty field has none.
    return (f.bytes.size() + unit - 1) / unit;
}

bool element_differs(const FieldValue &a, const FieldValue &b, size_t i) {
    // The unit of a serves both sides, so the two must be the same field. Both ends are clamped to
    // the size, so an element past the end is empty and differs from one that has bytes.
    size_t unit = element_unit(a);
    auto part = [&](const FieldValue &f) {
        size_t from = std::min(f.bytes.size(), i * unit);
        size_t to = std::min(f.bytes.size(), from + unit);
        return std::vector<uint8_t>(f.bytes.begin() + from, f.bytes.begin() + to);
    };
    return part(a) != part(b);
}

// The element's bytes with every byte past the text's NUL shown (NULs as
// \x00), trailing NULs left out.
std::string whole_text(const FieldValue &f, size_t i) {
    size_t unit = element_unit(f);
    // Clamped as in element_differs: an index past the end gives an empty text.
    size_t from = std::min(f.bytes.size(), i * unit);
    size_t to = std::min(f.bytes.size(), from + unit);
    while (to > from && f.bytes[to - 1] == 0) --to;
    return decoded_text(f.bytes.data() + from, to - from, f.encoding, true);
}

bool is_text(const FieldValue &f) { return f.field->shown == frame::Shown::text; }

// Runs of bytes that differ, as {"at", "a", "b"} (hex).
Json byte_ranges(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    Json ranges = Json::array();
    // Runs to the longer length, where bytes that one side lacks count as differing. For 01 02 03
    // 04 against 01 ff ff 04 05 the runs are at 1, "0203" and "ffff", and at 4, "" and "05".
    size_t n = std::max(a.size(), b.size());
    auto hex_of = [](const std::vector<uint8_t> &v, size_t from, size_t to) {
        std::string s;
        for (size_t k = from; k < std::min(to, v.size()); ++k) s += fmt::format("{:02x}", v[k]);
        return s;
    };
    for (size_t i = 0; i < n;) {
        // The two length tests come first and keep the indexing within both vectors.
        auto differs = [&](size_t k) { return k >= a.size() || k >= b.size() || a[k] != b[k]; };
        if (!differs(i)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && differs(end)) ++end;
        ranges.push_back({{"at", i}, {"a", hex_of(a, i, end)}, {"b", hex_of(b, i, end)}});
        // end is at least i + 1, since the byte at i differs, so the loop moves on.
        i = end;
    }
    return ranges;
}

// Null also stands for an element that one side does not have, such as index 3 of an array of 3.
Json item(const Json &v, size_t i) { return v.is_array() && i < v.size() ? v[i] : Json(nullptr); }

std::string item_text(const FieldValue &f, const Json &v) {
    // A null can mean a missing element or, for floats, a number that JSON cannot hold; the words
    // for f32 cover both.
    if (v.is_null())
        return is_text(f) || f.element == Element::f32 ? "(none or not finite)" : "(none)";
    if (v.is_string()) return is_text(f) ? quoted_text(v.get<std::string>()) : v.get<std::string>();
    // The replace handler puts a substitute character for invalid UTF-8, where the default handler
    // would throw.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

Json field_difference(const FieldValue &fa, const FieldValue &fb) {
    Json va = fa.value(), vb = fb.value();
    // Asked before the shape of the value, as raw bytes without records are told by runs and not
    // as one pair of values. fa decides the form for both sides.
    if (fa.element == Element::raw && !is_text(fa) && !fa.field->block)
        return {{"ranges", byte_ranges(fa.bytes, fb.bytes)}};
    if (!va.is_array() && !vb.is_array()) {
        Json j{{"a", va}, {"b", vb}};
        // compare reports a field because its bytes differ, so equal decoded texts mean the
        // difference lies in bytes the decoding leaves out; whole_text brings them out.
        if (is_text(fa) && va == vb)
            j["stored"] = {{"a", whole_text(fa, 0)}, {"b", whole_text(fb, 0)}};
        return j;
    }
    Json elements = Json::array();
    size_t na = elements_in(fa), nb = elements_in(fb);
    // Goes to the longer side. With 3 elements against 5, those at 3 and 4 are listed with a null
    // for a, and "count" gives 3 and 5.
    for (size_t i = 0; i < std::max(na, nb); ++i) {
        if (!element_differs(fa, fb, i)) continue;
        Json e{{"index", i}, {"a", item(va, i)}, {"b", item(vb, i)}};
        if (is_text(fa) && e["a"] == e["b"])
            e["stored"] = {{"a", whole_text(fa, i)}, {"b", whole_text(fb, i)}};
        elements.push_back(std::move(e));
    }
    Json j{{"elements", elements}};
    if (na != nb) j["count"] = {{"a", na}, {"b", nb}};
    return j;
}

std::vector<std::string> difference_lines(const FieldValue &fa, const FieldValue &fb) {
    // Formats the JSON form instead of comparing again, so the lines and the document tell the
    // same differences.
    Json d = field_difference(fa, fb);
    std::vector<std::string> lines;
    auto shown = [&](const Json &side, const Json &stored, const char *which) {
        // Texts that read the same are shown with the bytes past their NUL.
        if (!stored.is_null()) return quoted_text(stored[which].get<std::string>());
        return item_text(fa, side[which]);
    };
    if (d.contains("ranges")) {
        for (const Json &r : d["ranges"]) {
            std::string a = r["a"], b = r["b"];
            // Two hex digits make a byte, hence the half; the longer side sets the length, as one
            // may be empty. A run at 4 of "" and "05" reads "bytes 4..4: (none) -> 05".
            size_t at = r["at"], n = std::max(a.size(), b.size()) / 2;
            lines.push_back(fmt::format("bytes {}..{}: {} -> {}", at, at + n - 1,
                                        a.empty() ? "(none)" : a, b.empty() ? "(none)" : b));
        }
    } else if (d.contains("elements")) {
        if (d.contains("count"))
            lines.push_back(
                fmt::format("count {} -> {}", d["count"]["a"].dump(), d["count"]["b"].dump()));
        for (const Json &e : d["elements"]) {
            // Null stands for "no stored texts", which sends shown to the plain values.
            Json stored = e.contains("stored") ? e["stored"] : Json(nullptr);
            lines.push_back(fmt::format("[{}] {} -> {}", e["index"].dump(), shown(e, stored, "a"),
                                        shown(e, stored, "b")));
        }
    } else {
        Json stored = d.contains("stored") ? d["stored"] : Json(nullptr);
        // A single value is shown by the field's own text(); only texts that read the same go
        // through shown, to bring out their hidden bytes.
        std::string a = stored.is_null() ? fa.text() : shown(d, stored, "a");
        std::string b = stored.is_null() ? fb.text() : shown(d, stored, "b");
        lines.push_back("- " + a);
        lines.push_back("+ " + b);
    }
    return lines;
}

Json diff_json(const std::string &a, const std::string &b, const Comparison &c) {
    Json differences = Json::object();
    for (size_t s = 0; s < c.values_a.size(); ++s) {
        // Sections without differences are left out, so "sections" can be empty while "same" is
        // false: the versions or sizes may still differ.
        if (c.differing[s].empty()) continue;
        Json fields = Json::object();
        for (size_t f : c.differing[s]) {
            const FieldValue &fa = c.values_a[s].fields[f], &fb = c.values_b[s].fields[f];
            fields[fa.field->name] = field_difference(fa, fb);
        }
        differences[c.values_a[s].section->name] = fields;
    }
    Json j;
    j["a"] = a;
    j["b"] = b;
    // Taken from a alone, as compare refuses files of two kinds.
    j["kind"] = c.a.kind->name;
    j["same"] = c.same();
    j["version"] = Json{{"a", float_json(c.a.probe.version)}, {"b", float_json(c.b.probe.version)}};
    j["size"] = Json{{"a", c.a.probe.size}, {"b", c.b.probe.size}};
    j["differing_fields"] = c.count;
    j["sections"] = differences;
    return j;
}

Json call_json(const Call &call) {
    Json arguments = Json::array();
    for (const Argument &a : call.arguments) {
        // The tag says which member of the argument counts. A real goes through float_json, as the
        // versions do, and a buffer is told by its size and not its contents.
        switch (a.is) {
        case Argument::Is::integer: arguments.push_back(a.integer); break;
        case Argument::Is::real: arguments.push_back(float_json(a.real)); break;
        case Argument::Is::zeros: arguments.push_back(Json{{"zeros", a.zeros}}); break;
        }
    }
    return {{"export", call.export_name}, {"arguments", arguments}};
}

Json creation_json(const std::string &path, const Kind &kind, bool force) {
    if (!kind.create) throw UsageError(kind.no_creator_note());
    // Worked out even with force, which then sets aside this refusal alone: a kind without a
    // creator or a directory at the path still fails.
    std::string refusal = name_disagreement(kind, path, "force=True");
    if (!force && !refusal.empty()) throw UsageError(refusal);
    if (platform::path_status(path.c_str()).type == platform::PathType::directory)
        throw FileError(fmt::format("{}: is a directory", path));
    Json calls = Json::array();
    // The calls are described, not run, and do not hold the path; whoever runs them supplies it.
    for (const Call &call : kind.create.calls) calls.push_back(call_json(call));
    return {{"calls", calls}};
}

Json upgrading_json(const std::string &path, const Kind *kind) {
    Identified id = whole_file(path, kind);
    if (!id.kind->upgrade) throw UsageError(id.kind->no_upgrade_note());
    // The stored file name is the file's full path, not how it was named here.
    std::string full = platform::full_path(path);
    Json calls = Json::array();
    if (!id.current()) {
        // The header_value is read from the file and handed back to the upgrade, so that the file
        // keeps its own. The array is local, and call_json has copied the number out before it
        // goes.
        const Argument header_value[] = {integer_argument(header_value_of(path))};
        calls.push_back(call_json({id.kind->upgrade.export_name, header_value}));
    }
    return {{"kind", id.kind->name}, {"current", id.current()}, {"path", full}, {"calls", calls}};
}

namespace {

// The bytes of its own full path that a kind's file keeps (its file_name
// field, less the NUL); 0 for a kind that keeps none.
size_t stored_path_capacity(const Kind &kind) {
    // The first row named file_name decides. A row may have no name, and the null test must come
    // first, since a string_view cannot be made from null. A width of 128 gives 127 bytes of path.
    for (const frame::Section *s : kind.sections())
        for (const frame::Row &row : s->rows)
            if (row.place.name && std::string_view(row.place.name) == "file_name")
                return row.place.width - 1u;
    return 0;
}

} // namespace

FileUpgrade upgrade_file(const std::string &path, bool dry_run) {
    using Outcome = FileUpgrade::Outcome;
    Identified id = identify(path, nullptr);
    if (!id.kind->upgrade) return {Outcome::refused, id.kind->no_upgrade_note(), {}};
    // Stricter than whole_file: any damage refuses, even if the layout is whole. It comes before
    // the test for current, so a damaged file of the current version is refused and not reported
    // as up to date.
    if (!id.damage.empty()) return {Outcome::refused, "damaged: " + id.damage.front(), {}};
    if (id.current()) return {Outcome::current, {}, {}};
    // The note is made before the upgrade runs, while id still has the old version.
    FileUpgrade done{Outcome::upgraded,
                     fmt::format("{} to {}", float_text(id.probe.version),
                                 float_text(id.kind->written_version)),
                     {}};
    // The stored file name is the file's full path, not how it was named here.
    std::string full = platform::full_path(path);
    // A capacity of 0 means the kind keeps no path, so there is nothing to warn of. With 127 bytes
    // kept, a path of 127 fits and one of 128 gives the warning, which does not stop the upgrade.
    if (size_t capacity = stored_path_capacity(*id.kind); capacity && full.size() > capacity)
        done.warning = fmt::format("its full path ({} bytes) is longer than the {} bytes the "
                                   "file keeps of it: the stored file name {} cut short",
                                   full.size(), capacity, dry_run ? "would be" : "is");
    // Returns before the upgrader is called, so a dry run writes nothing, yet gives the same note
    // and warning.
    if (dry_run) {
        done.outcome = Outcome::would_upgrade;
        return done;
    }
    // The upgrader gets the full path, because that is what it stores; the error names the file as
    // the caller did.
    if (fi_status status = id.kind->upgrade(full.c_str()); status != FI_OK)
        throw call_failure(path, Doing::upgrading, id.kind->name, status);
    // Success is judged by reading the file again, not by the status alone. The upgrader has
    // already run by then, so this refusal, unlike those above, does not mean that the file was
    // left alone.
    Identified after = identify(path, id.kind);
    if (!after.current())
        return {Outcome::refused,
                fmt::format("the upgrade left version {}", float_text(after.probe.version)), {}};
    return done;
}

} // namespace vorufi::cli
