// Names for the sections and fields of each file kind, so that a program
// can show a file as its readers deliver it. A description adds names and
// nothing else: the places and gates are the reader's own rows, and the
// element type of a field (i16, i32, f32, u8 or raw bytes) is that of the
// reader's parameter in the export list.
#pragma once

#include "frame/frame.h"

#include <span>
#include <string_view>

namespace vorufi::frame {

// How a field's elements read beyond their element type.
enum class Shown : uint8_t {
    as_typed, // numbers of the element type; raw bytes as hex
    flag,     // u8 elements as true or false
    text,     // NUL-ended name blocks (one per `block` bytes, or the whole field)
};
// Raw bytes with a `block` read as one record (in hex) per block.

// Names rows[i] of its section.
struct Field {
    const char *name;
    Shown shown = Shown::as_typed;
    uint16_t block = 0;      // text: bytes per name block; 0 for one block
    uint8_t count_param = 0; // elements (blocks, where given) delivered: the value of this
                             // parameter (0: all)
};
constexpr Field text(const char *name, uint16_t block = 0) { return {name, Shown::text, block}; }
constexpr Field flag(const char *name) { return {name, Shown::flag}; }
// As many elements as the integer of parameter `count_param` says.
constexpr Field counted(const char *name, uint8_t count_param) {
    return {name, Shown::as_typed, 0, count_param};
}
// Raw records of `block` bytes, as many as parameter `count_param` says.
constexpr Field records(const char *name, uint16_t block, uint8_t count_param) {
    return {name, Shown::as_typed, block, count_param};
}

// One reader's section. A hand-written reader gets rows that describe what
// it delivers, made from the same places.
struct Section {
    const char *name;
    const char *reader; // the export
    Rows rows;
    std::span<const Field> fields; // one per row, in row order
    // For a reader that makes the file it does not find: the same delivery
    // from a file that is there, making none. A program that shows files
    // reads through this (binary mode, one buffer per parameter).
    fi_status (*reads_existing_file)(const char *path, void *const *buffers) = nullptr;
};
using Sections = std::span<const Section>;

// Every row named once, every parameter of the reader delivered by exactly
// one row (numbered from 3 without a gap), every count one of those
// parameters, and no name used twice.
constexpr bool well_described(Sections sections) {
    auto same = [](const char *a, const char *b) { return std::string_view(a) == b; };
    for (size_t s = 0; s < sections.size(); ++s) {
        const Section &section = sections[s];
        for (size_t t = 0; t < s; ++t)
            if (same(sections[t].name, section.name)) return false;
        if (section.rows.empty() || section.rows.size() != section.fields.size()) return false;
        for (size_t i = 0; i < section.rows.size(); ++i) {
            auto is_param = [&](uint8_t p) { return p >= 3 && p < 3 + section.rows.size(); };
            if (!is_param(section.rows[i].param)) return false;
            if (section.fields[i].count_param && !is_param(section.fields[i].count_param))
                return false;
            if (section.fields[i].block && section.rows[i].place.width % section.fields[i].block)
                return false;
            for (size_t j = 0; j < i; ++j)
                if (section.rows[j].param == section.rows[i].param ||
                    same(section.fields[j].name, section.fields[i].name))
                    return false;
        }
    }
    return true;
}

} // namespace vorufi::frame

// Each family's sections, in file order, defined beside its row tables.
namespace vorufi::spc {
frame::Sections described_sections();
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
// One file kind each.
namespace vorufi::tables {
frame::Sections energy_sections();
frame::Sections oxide_sections();
frame::Sections pei_sections();
frame::Sections extscan_sections();
}
