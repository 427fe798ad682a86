// The lists that the fuzz target and the fault tests run name every
// reader, writer and upgrade that the library exports: a family that adds
// an export without its row (tests/support/readers.cpp, writers.cpp) is
// told which rows are missing.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "support/writers.h"

namespace {

enum class Role { reader, writer, upgrade, none };

// From the export's name; the no-op exports (whose slots are "ptr") and
// close_dat move nothing.
Role role_of(const std::string &name, const std::string &kinds) {
    if (kinds.find("ptr") != std::string::npos || name == "close_dat") return Role::none;
    if (name.size() > 7 && name.compare(name.size() - 7, 7, "_update") == 0) return Role::upgrade;
    if (name.find("read_") != std::string::npos) return Role::reader;
    return Role::writer; // write_, create_, open_dat, the text exports
}

// A list row's export: the name before any " (variant)".
std::string export_of(const char *row) {
    std::string name = row;
    return name.substr(0, name.find(' '));
}

TEST(CallLists, EveryExportThatMovesDataHasItsRow) {
    std::set<std::string> readers, writers, upgrades;
    for (const auto &r : vt::all_readers()) readers.insert(export_of(r.name));
    for (const auto &w : vt::all_writers()) writers.insert(export_of(w.name));
    for (const auto &u : vt::all_upgrades()) upgrades.insert(export_of(u.name));

    std::ifstream list(VORUFI_EXPORTS_LIST);
    ASSERT_TRUE(list) << VORUFI_EXPORTS_LIST;
    std::string line, missing;
    size_t exports = 0;
    while (std::getline(list, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string name, kinds, kind;
        if (!(words >> name)) continue;
        while (words >> kind) kinds += kind + " ";
        ++exports;
        switch (role_of(name, kinds)) {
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
