// The C interface of the inspector: the command's documents as JSON text.
// Nothing thrown inside leaves through it.
#include "vorufi_inspect.h"

#include "answers.h"
#include "report.h"
#include "vorufi/vorufi.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <type_traits>

namespace {

using namespace vorufi::cli;

const Kind *kind_given(const char *name) {
    if (!name) return nullptr;
    const Kind *kind = kind_named(name);
    if (!kind) throw UsageError(fmt::format("unknown kind '{}' (known: {})", name, kind_names()));
    return kind;
}

Json kind_json(const Kind &kind) {
    Json creator = nullptr;
    if (kind.create) {
        creator = Json::array();
        for (const Call &call : kind.create.calls) creator.push_back(call_json(call));
    }
    Json extensions = Json::array();
    for (std::string_view e : kind.extensions) extensions.push_back(e);
    Json sections = Json::array();
    for (const vorufi::frame::Section *s : kind.sections()) {
        Json fields = Json::array();
        for (const vorufi::frame::Row &row : s->rows) fields.push_back(row.place.name);
        Json arguments = Json::array();
        for (uint32_t a : s->arguments) arguments.push_back(a);
        sections.push_back({{"name", s->name},
                            {"reader", s->reader},
                            {"arguments", arguments},
                            {"fields", fields}});
    }
    return {{"name", kind.name},
            {"title", kind.title},
            {"extensions", extensions},
            {"version_offset", kind.version_offset},
            {"written_version", float_json(kind.written_version)},
            {"oldest_version", float_json(kind.oldest_version)},
            {"has_upgrades", kind.has_upgrades},
            {"layout_size", kind.layout_size},
            {"exact_size", kind.exact_size},
            {"creator", creator},
            {"upgrader", kind.upgrade ? Json(kind.upgrade.export_name) : Json(nullptr)},
            {"sections", sections}};
}

Json kinds_json() {
    Json exports = Json::object();
#define VORUFI_LISTED(name, runs, result, ...)                                                  \
    exports[#name] = {{"params", Json::array({__VA_ARGS__})}, {"result", #result}};
#include "export_list.inc"
#undef VORUFI_LISTED
    static_assert(std::is_signed_v<fi_status>);
    Json kinds = Json::array();
    for (const Kind &kind : vorufi::cli::kinds()) kinds.push_back(kind_json(kind));
    return {{"kinds", kinds},
            {"exports", exports},
            {"statuses",
             {{"FI_OK", FI_OK},
              {"FI_OPEN_FAILED", FI_OPEN_FAILED},
              {"FI_BAD_VERSION", FI_BAD_VERSION},
              {"FI_SIZE_FAILED", FI_SIZE_FAILED}}},
            {"status_bytes", sizeof(fi_status)},
            {"default_encoding", default_encoding_name},
            {"default_ev_per_channel", default_ev_per_channel},
            {"constants",
             {{"MAX_CHANNELS", MAX_CHANNELS},
              {"CHANNEL_DATA_OFFSET", CHANNEL_DATA_OFFSET},
              {"SPC_LABEL_SIZE", SPC_LABEL_SIZE},
              {"MIN_FORMAT_VERSION", float_json(MIN_FORMAT_VERSION)}}}};
}

} // namespace

extern "C" {

char *vorufi_inspect_kinds(void) {
    return answer(nullptr, [] { return kinds_json(); });
}

char *vorufi_inspect_identify(const char *path, const char *kind) {
    return answer(path, [&] {
        if (!path) throw UsageError("no path");
        return info_json(path, identify(path, kind_given(kind)));
    });
}

char *vorufi_inspect_describe(const char *path, const char *kind, const char *const *sections) {
    return vorufi_inspect_read(path, kind, sections, 0, nullptr);
}

char *vorufi_inspect_read(const char *path, const char *kind, const char *const *sections,
                          unsigned flags, const char *encoding) {
    return answer(path, [&] {
        if (!path) throw UsageError("no path");
        if (flags & ~VORUFI_INSPECT_PARTIAL) throw UsageError("unknown flags");
        ReadOptions options{encoding ? encoding_named(encoding) : default_encoding,
                            (flags & VORUFI_INSPECT_PARTIAL) != 0};
        std::vector<std::string> names;
        if (sections)
            for (const char *const *name = sections; *name; ++name) names.emplace_back(*name);
        // An empty list: no section, only the file's kind, version and size.
        options.no_sections = sections && names.empty();
        return show_json(path, read_file(path, kind_given(kind), names, options), options.partial);
    });
}

char *vorufi_inspect_natural_order(const char *const *paths) {
    return answer(nullptr, [&] {
        if (!paths) throw UsageError("no paths");
        std::vector<std::filesystem::path> given;
        for (const char *const *p = paths; *p; ++p) given.emplace_back(*p);
        std::vector<size_t> order(given.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return natural_less(given[a], given[b]); });
        return Json{{"order", order}};
    });
}

int vorufi_inspect_whole(const char *path, const char *kind, double *version, char **error) {
    char *refused = nullptr;
    bool whole = attempt(
        path,
        [&] {
            if (!path || !version) throw UsageError("no path or no place for the version");
            // The layout alone: impossible counts leave a file whole.
            Identified id = whole_file(path, kind_given(kind), false);
            *version = float_json(id.probe.version).get<double>();
        },
        refused);
    if (error)
        *error = refused;
    else
        vorufi_inspect_free(refused);
    return whole ? 1 : 0;
}

char *vorufi_inspect_diff(const char *a, const char *b, const char *kind) {
    return answer(nullptr, [&] {
        if (!a || !b) throw UsageError("no path");
        return diff_json(a, b, compare(a, b, kind_given(kind)));
    });
}

char *vorufi_inspect_creation(const char *path, const char *kind) {
    return vorufi_inspect_creating(path, kind, 0);
}

char *vorufi_inspect_creating(const char *path, const char *kind, unsigned flags) {
    return answer(path, [&] {
        if (!path || !kind) throw UsageError("no path or no kind");
        if (flags & ~VORUFI_INSPECT_FORCE) throw UsageError("unknown flags");
        return creation_json(path, *kind_given(kind), (flags & VORUFI_INSPECT_FORCE) != 0);
    });
}

char *vorufi_inspect_call_failure(const char *path, const char *export_name, int status) {
    return answer(path, [&]() -> Json {
        if (!path || !export_name) throw UsageError("no path or no export");
        throw export_failure(path, export_name, static_cast<fi_status>(status));
    });
}

char *vorufi_inspect_upgrading(const char *path, const char *kind) {
    return answer(path, [&] {
        if (!path) throw UsageError("no path");
        return upgrading_json(path, kind_given(kind));
    });
}

void vorufi_inspect_free(char *json) { std::free(json); }

} // extern "C"
