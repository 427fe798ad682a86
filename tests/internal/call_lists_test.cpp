// The lists that the guard, fault and fuzz sweeps run name every reader,
// writer and upgrade that the library exports. The build makes the rows of
// every described reader and every section writer; an export that runs
// anything else without its hand row (tests/support/readers.cpp,
// writers.cpp) is told which rows are missing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/export_calls.h"
#include "support/listed_exports.h"
#include "support/test_support.h"
#include "support/writers.h"

namespace {

enum class Role { reader, writer, upgrade, none };

// From the export's name; the no-op exports and close_dat move nothing.
Role role_of(const vt::ListedExport &e) {
    const std::string name(e.name);
    if (e.runs == vt::Runs::noop || name == "close_dat") return Role::none;
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "_update") == 0) return Role::upgrade;
    if (name.find("read_") != std::string::npos) return Role::reader;
    return Role::writer; // write_, create_, open_dat, the text exports
}

TEST(CallLists, EveryExportThatMovesDataHasItsRow) {
    std::set<std::string> readers, writers, upgrades;
    for (const auto &r : vt::all_readers()) readers.emplace(vt::export_of(r.name));
    for (const auto &w : vt::all_writers()) writers.emplace(vt::export_of(w.name));
    for (const auto &u : vt::all_upgrades()) upgrades.emplace(vt::export_of(u.name));

    std::string missing;
    size_t exports = 0;
    for (const vt::ListedExport &e : vt::listed_exports()) {
        const std::string name(e.name);
        ++exports;
        switch (role_of(e)) {
        case Role::reader:
            if (!readers.count(name)) missing += " reader " + name + ";";
            break;
        case Role::writer:
            if (!writers.count(name)) missing += " writer " + name + ";";
            break;
        case Role::upgrade:
            if (!upgrades.count(name)) missing += " upgrade " + name + ";";
            break;
        case Role::none: break;
        }
    }
    EXPECT_GT(exports, 100u);
    EXPECT_EQ(missing, "") << "rows missing from tests/support/readers.cpp or writers.cpp";
}

} // namespace
