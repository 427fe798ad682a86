#include "report.h"


#include <fmt/format.h>

#include <filesystem>
#include <optional>

namespace vorufi::cli {

Json info_json(const std::string &path, const Identified &id) {
    Json j;
    j["file"] = path;
    j["kind"] = id.kind->name;
    j["version"] = float_json(id.probe.version);
    j["current"] = id.kind->has_upgrades ? Json(id.current()) : Json(nullptr);
    j["size"] = id.probe.size;
    j["damaged"] = !id.damage.empty();
    j["damage"] = id.damage;
    return j;
}

Identified whole_file(const std::string &path, const Kind *kind) {
    Identified id = identify(path, kind);
    if (!id.damage.empty())
        throw FileError(fmt::format("{}: damaged: {}", path, id.damage.front()));
    return id;
}

std::vector<SectionValues> read_all(const Identified &id, const std::string &path,
                                    const std::vector<const frame::Section *> &sections) {
    std::vector<SectionValues> values;
    for (const frame::Section *s : sections) values.push_back(read_section(id, path, *s));
    return values;
}

namespace {

Json field_json(const FieldValue &f) {
    Json j;
    j["type"] = f.type();
    j["offset"] = f.offset;
    j["width"] = f.row->place.width;
    j["value"] = f.value();
    j["substitute"] = f.substitute;
    if (f.substitute) j["note"] = f.substitute_note();
    return j;
}

} // namespace

Json show_json(const std::string &path, const Identified &id,
               const std::vector<SectionValues> &values) {
    Json j = info_json(path, id);
    Json sections = Json::object();
    for (const SectionValues &s : values) {
        Json fields = Json::object();
        for (const FieldValue &f : s.fields) fields[f.field->name] = field_json(f);
        sections[s.section->name] = Json{{"reader", s.section->reader}, {"fields", fields}};
    }
    j["sections"] = sections;
    return j;
}

Comparison compare(const std::string &a, const std::string &b, const Kind *kind) {
    // Each file that cannot be taken is named, not only the first: one
    // line each.
    std::optional<Identified> ida, idb;
    std::string failures;
    for (auto [path, id] : {std::pair{&a, &ida}, std::pair{&b, &idb}}) {
        try {
            *id = whole_file(*path, kind);
        } catch (const FileError &e) {
            failures += (failures.empty() ? "" : "\n") + std::string(e.what());
        }
    }
    if (!failures.empty()) throw FileError(failures);
    if (ida->kind != idb->kind)
        throw FileError(fmt::format("{} is a {} and {} a {}: only files of one kind compare", a,
                                    ida->kind->title, b, idb->kind->title));
    auto sections = select_sections(*ida->kind, {});
    Comparison c{*ida, *idb, read_all(*ida, a, sections), read_all(*idb, b, sections), {}, 0};
    for (size_t s = 0; s < c.values_a.size(); ++s) {
        std::vector<size_t> &fields = c.differing.emplace_back();
        for (size_t f = 0; f < c.values_a[s].fields.size(); ++f)
            if (c.values_a[s].fields[f].bytes != c.values_b[s].fields[f].bytes)
                fields.push_back(f);
        c.count += fields.size();
    }
    return c;
}

Json diff_json(const std::string &a, const std::string &b, const Comparison &c) {
    Json differences = Json::object();
    for (size_t s = 0; s < c.values_a.size(); ++s) {
        if (c.differing[s].empty()) continue;
        Json fields = Json::object();
        for (size_t f : c.differing[s]) {
            const FieldValue &fa = c.values_a[s].fields[f], &fb = c.values_b[s].fields[f];
            fields[fa.field->name] = Json{{"a", fa.value()}, {"b", fb.value()}};
        }
        differences[c.values_a[s].section->name] = fields;
    }
    Json j;
    j["a"] = a;
    j["b"] = b;
    j["kind"] = c.a.kind->name;
    j["version"] = Json{{"a", float_json(c.a.probe.version)}, {"b", float_json(c.b.probe.version)}};
    j["differing_fields"] = c.count;
    j["sections"] = differences;
    return j;
}

Json call_json(const Call &call) {
    Json arguments = Json::array();
    for (const Argument &a : call.arguments) {
        switch (a.is) {
        case Argument::Is::integer: arguments.push_back(a.integer); break;
        case Argument::Is::real: arguments.push_back(float_json(a.real)); break;
        case Argument::Is::zeros: arguments.push_back(Json{{"zeros", a.zeros}}); break;
        }
    }
    return {{"export", call.export_name}, {"arguments", arguments}};
}

Json creation_json(const std::string &path, const Kind &kind) {
    if (!kind.create) throw UsageError(kind.no_creator_note());
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw FileError(fmt::format("{}: is a directory", path));
    Json calls = Json::array();
    for (const Call &call : kind.create.calls) calls.push_back(call_json(call));
    return {{"calls", calls}};
}

Json upgrading_json(const std::string &path, const Kind *kind) {
    Identified id = whole_file(path, kind);
    if (!id.kind->upgrade) throw UsageError(id.kind->no_upgrade_note());
    // The stored file name is the file's full path, not how it was named here.
    std::string full = std::filesystem::absolute(path).lexically_normal().string();
    Json calls = Json::array();
    if (!id.current()) {
        const Argument header_value[] = {integer_argument(header_value_of(path))};
        calls.push_back(call_json({id.kind->upgrade.export_name, header_value}));
    }
    return {{"kind", id.kind->name}, {"current", id.current()}, {"path", full}, {"calls", calls}};
}

} // namespace vorufi::cli
