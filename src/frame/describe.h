// The sections of each file kind, so that a program can show a file as its
// readers deliver it. A description adds nothing to the reader's own rows:
// their places carry the fields' names and display hints, and the element
// type of a field (i16, i32, f32, u8 or raw bytes) is that of the reader's
// parameter in the export list.
#pragma once

#include "frame/frame.h"

#include <span>
#include <string_view>

namespace vorufi::frame {

// One reader's section. A hand-written reader gets rows that describe what
// it delivers, made from the same places.
struct Section {
    const char *name;
    const char *reader; // the export
    Rows rows; // each names its field
    // For a reader that makes the file it does not find: the same delivery
    // from a file that is there, making none. A program that shows files
    // reads through this (binary mode, one buffer per parameter).
    fi_status (*reads_existing_file)(const char *path, void *const *buffers) = nullptr;
    // The reader's integers by value (a block's offset), in the order it
    // takes them; binary_mode is not among them.
    std::span<const uint32_t> arguments = {};
    // For a reader that delivers one record of a run per call: it is run
    // for each index below the count (an i32) that this reader delivers,
    // the index its last integer argument, and each field holds the
    // records in turn. Each row's place is that of the first record.
    const char *records_counted_by = nullptr;
};
using Sections = std::span<const Section>;

// Every row named, each parameter of the reader delivered by exactly one
// row (numbered from 0 without a gap), every count a field of the same
// section, every block a whole part of its field, and no name used twice.
constexpr bool well_described(Sections sections) {
    auto same = [](const char *a, const char *b) { return std::string_view(a) == b; };
    for (size_t s = 0; s < sections.size(); ++s) {
        const Section &section = sections[s];
        for (size_t t = 0; t < s; ++t)
            if (same(sections[t].name, section.name)) return false;
        if (section.rows.empty()) return false;
        auto named = [&](const char *name) {
            for (const Row &row : section.rows)
                if (same(row.place.name, name)) return true;
            return false;
        };
        for (size_t i = 0; i < section.rows.size(); ++i) {
            const Place &place = section.rows[i].place;
            if (!place.name || section.rows[i].param >= section.rows.size()) return false;
            if (place.count && (same(place.count, place.name) || !named(place.count)))
                return false;
            if (place.block && place.width % place.block) return false;
            for (size_t j = 0; j < i; ++j)
                if (section.rows[j].param == section.rows[i].param ||
                    same(section.rows[j].place.name, place.name))
                    return false;
        }
    }
    return true;
}

} // namespace vorufi::frame

// Each family's sections, in file order, defined beside its row tables.
namespace vorufi::spc {
frame::Sections described_sections(); // channels and parameters
frame::Sections label_sections();     // labels, element lists, analyzer words, stored name
frame::Sections analysis_sections();  // the analysis blocks at the spectrum's own offsets
frame::Sections project_sections();   // project block and result lines
}
namespace vorufi::qzf {
frame::Sections described_sections();
}
namespace vorufi::standards {
frame::Sections described_sections();
}
namespace vorufi::sem {
frame::Sections described_sections();
}
namespace vorufi::cfg {
frame::Sections described_sections();
frame::Sections csp_sections(); // what the CSP variant has besides
}
// One file kind each.
namespace vorufi::tables {
frame::Sections energy_sections();
frame::Sections oxide_sections();
frame::Sections pei_sections();
frame::Sections extscan_sections();
}
