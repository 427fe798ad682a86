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

// Names rows[i] of its section.
struct Field {
    const char *name;
    Shown shown = Shown::as_typed;
    uint16_t block = 0;      // text: bytes per name block; 0 for one block
    uint8_t count_param = 0; // elements delivered: the value of this parameter (0: all)
};
constexpr Field text(const char *name, uint16_t block = 0) { return {name, Shown::text, block}; }
constexpr Field flag(const char *name) { return {name, Shown::flag}; }
// As many elements as the integer of parameter `count_param` says.
constexpr Field counted(const char *name, uint8_t count_param) {
    return {name, Shown::as_typed, 0, count_param};
}

// One reader's section. A hand-written reader gets rows that describe what
// it delivers, made from the same places.
struct Section {
    const char *name;
    const char *reader; // the export
    Rows rows;
    std::span<const Field> fields; // one per row, in row order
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
