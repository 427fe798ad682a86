// The kinds' descriptors against the export list and each other: a kind
// added with a creator or upgrader the library does not export, arguments
// its creator does not take, or a name or extension that clashes is caught
// here, before any program walks the kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "all_kinds.h"
#include "support/listed_exports.h"

namespace {

using vorufi::frame::Argument;
using vorufi::frame::KindDescriptor;

const vt::ListedExport *listed(std::string_view name) {
    for (const vt::ListedExport &e : vt::listed_exports())
        if (e.name == name) return &e;
    return nullptr;
}

// The export list's parameter kind that takes the argument.
bool takes(std::string_view param, const Argument &a) {
    switch (a.is) {
    case Argument::Is::integer: return param == "u32";
    case Argument::Is::real: return param == "f32";
    case Argument::Is::zeros: return param.starts_with("in:");
    }
    return false;
}

TEST(Kinds, CreatorsAndUpgradersAreExportsThatTakeTheirArguments) {
    for (const KindDescriptor *kind : vorufi::frame::all_kinds) {
        SCOPED_TRACE(std::string(kind->name));
        for (const auto &call : kind->creator) {
            SCOPED_TRACE(std::string(call.export_name));
            const vt::ListedExport *e = listed(call.export_name);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->kinds.size(), call.arguments.size() + 2);
            EXPECT_EQ(e->kinds[0], "flag");
            EXPECT_EQ(e->kinds[1], "path");
            for (size_t i = 0; i < call.arguments.size(); ++i)
                EXPECT_TRUE(takes(e->kinds[i + 2], call.arguments[i])) << "argument " << i;
        }
        if (kind->upgrader) {
            const vt::ListedExport *e = listed(kind->upgrader);
            ASSERT_NE(e, nullptr) << kind->upgrader;
            EXPECT_EQ(e->kinds, (std::vector<std::string_view>{"flag", "path", "u32"}));
        }
    }
}

TEST(Kinds, NamesAndExtensionsTellTheKindsApart) {
    std::set<std::string_view> names;
    for (const KindDescriptor *kind : vorufi::frame::all_kinds) {
        SCOPED_TRACE(std::string(kind->name));
        EXPECT_TRUE(names.insert(kind->name).second) << "two kinds of one name";
        EXPECT_FALSE(kind->title.empty());
        EXPECT_FALSE(kind->sections.empty());
        ASSERT_FALSE(kind->extensions.empty());
        for (std::string_view e : kind->extensions) {
            EXPECT_TRUE(e.size() > 1 && e[0] == '.') << e;
            EXPECT_TRUE(std::none_of(e.begin(), e.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }))
                << e << ": extensions are matched in lower case";
        }
        for (auto sections : kind->sections)
            EXPECT_TRUE(vorufi::frame::well_described(sections()));
        EXPECT_LE(kind->version_offset + 4u, kind->size.layout);
        EXPECT_LE(kind->oldest_version, kind->written_version);
        // Kinds of one extension are told apart by one set of marks, which
        // one of them bears and the other lacks.
        for (const KindDescriptor *other : vorufi::frame::all_kinds) {
            if (other == kind) continue;
            for (std::string_view e : kind->extensions)
                if (std::find(other->extensions.begin(), other->extensions.end(), e) !=
                    other->extensions.end()) {
                    ASSERT_NE(kind->marks.by, nullptr) << e << " shared with " << other->name;
                    EXPECT_EQ(kind->marks.by, other->marks.by);
                    EXPECT_NE(kind->marks.borne, other->marks.borne);
                }
        }
    }
}

} // namespace
