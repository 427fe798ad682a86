// The export list as the build made it (export_list.inc, from
// src/exports.list): each export's name, what it runs and its kinds.
#pragma once

#include <string_view>
#include <vector>

namespace vt {

enum class Runs { section, file, create, upgrade, call, noop, hand };

struct ListedExport {
    std::string_view name;
    Runs runs;
    std::vector<std::string_view> kinds;
};

inline const std::vector<ListedExport> &listed_exports() {
    static const std::vector<ListedExport> all = {
#define VORUFI_LISTED(name, runs, result, ...) {#name, Runs::runs, {__VA_ARGS__}},
#include "export_list.inc"
#undef VORUFI_LISTED
    };
    return all;
}

} // namespace vt
