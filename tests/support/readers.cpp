// Every reader of the library, for the guard-byte and fault tests and the
// fuzz target. The build makes a row for each reader section that a family
// describes (support/make_call_lists.cpp: buffers as wide as the rows that
// move them, the section's values by value), called through the export
// list's call. A reader that no section describes is called with a buffer
// of its type for each variable when all are numbers; the hand rows below
// are the rest, and calls beyond the described ones.
#include "support/test_support.h"

#include <deque>
#include <set>
#include <string>

#include "support/export_calls.h"
#include "support/listed_exports.h"
#include "vorufi/vorufi.h"

namespace vt {

namespace {

// The width that a number kind gives its variable (out:i16 and so on);
// none when a variable is raw bytes or a value.
std::vector<size_t> widths_of_kinds(const ListedExport &e) {
    std::vector<size_t> widths;
    for (std::string_view kind : e.kinds) {
        if (kind == "flag" || kind == "path") continue;
        if (kind == "out:i16") widths.push_back(2);
        else if (kind == "out:u8") widths.push_back(1);
        else if (kind == "out:i32" || kind == "out:f32") widths.push_back(4);
        else return {};
    }
    return widths;
}

std::vector<ReaderCall> hand_readers() {
    constexpr size_t nilo3_record = 112;
    return {
        // The record index is checked before the file is opened.
        {"read_cfg_nilo3_detect", {nilo3_record}, call_with("read_cfg_nilo3_detect", {0, 0, 0})},
        {"read_cfg_nilo3_detect (bank 1, row 7, column 7)", {nilo3_record},
         call_with("read_cfg_nilo3_detect", {1, 7, 7})},
        // The region-of-interest block where the configuration file keeps it.
        {"read_rois at 1150", described_widths("read_rois"), call_with("read_rois", {1150})},
        // Items of a size the caller gives.
        {"read_item", {300}, call_with("read_item", {300, 20100})},
        {"read_item of a negative size", {4},
         call_with("read_item", {static_cast<uint32_t>(-4), 16})},
        // Results file, through a descriptor on the existing file.
        {"read_dat_zlist", {2, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_LONG_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             int32_t d = 0;
             open_dat(m, p, &d, 1);
             fi_status status = call_with("read_dat_zlist", {static_cast<uint32_t>(d)})(m, p, b);
             close_dat(d);
             return status;
         }},
    };
}

} // namespace

const std::vector<ReaderCall> &all_readers() {
    static const std::vector<ReaderCall> readers = [] {
        struct Generated {
            const char *name;
            const char *reader;
            std::vector<uint32_t> values;
            std::vector<size_t> widths;
        };
        static const Generated generated[] = {
#include "call_lists_readers.inc"
        };
        std::vector<ReaderCall> list;
        std::set<std::string_view> listed;
        for (const Generated &g : generated) {
            list.push_back({g.name, g.widths, call_with(g.reader, Fixed(g.values.begin(), g.values.end()))});
            listed.insert(g.reader);
        }
        std::vector<ReaderCall> hand = hand_readers();
        for (const ReaderCall &r : hand) listed.insert(export_of(r.name));
        static std::deque<std::string> names;
        for (const ListedExport &e : listed_exports()) {
            if (e.runs == Runs::noop || e.name.find("read_") == std::string_view::npos ||
                listed.count(e.name))
                continue;
            const std::vector<size_t> widths = widths_of_kinds(e);
            if (!widths.empty())
                list.push_back({names.emplace_back(e.name).c_str(), widths, call_with(e.name)});
        }
        list.insert(list.end(), hand.begin(), hand.end());
        return list;
    }();
    return readers;
}

} // namespace vt
