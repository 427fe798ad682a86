// What a file kind is, as plain data beside its layout: its names, where
// its version sits, how long a whole file is, the calls that make one and
// the upgrader that brings an older one up to date, what tells it from a
// kind of the same extension, and its sections. Programs that show, make
// or upgrade files (the command, the fuzz target, the tests) take the kinds
// from src/families.list, which names every descriptor once.
#pragma once

#include "frame/describe.h"
#include "frame/frame.h"
#include "vorufi/version.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vorufi::frame {

// A value for a parameter of an export that is neither binary_mode nor
// the path: an integer, a float, or a buffer of `zeros` zero bytes.
struct Argument {
    enum class Is : uint8_t { integer, real, zeros } is;
    uint32_t integer = 0;
    float real = 0;
    uint32_t zeros = 0;
};
constexpr Argument integer_argument(uint32_t v) { return {Argument::Is::integer, v, 0, 0}; }
constexpr Argument real_argument(float v) { return {Argument::Is::real, 0, v, 0}; }
constexpr Argument zeros_argument(uint32_t bytes) { return {Argument::Is::zeros, 0, 0, bytes}; }

// One call of an export on a file: binary_mode 1 (where it takes one), the
// path, and `arguments` for its other parameters in order.
struct Call {
    std::string_view export_name;
    std::span<const Argument> arguments;
};

// A family's sections, as its source files list them beside their tables.
using SectionList = Sections (*)();

// What tells apart kinds that share an extension: a file bears the marks
// when `nonzero` holds a byte that is not zero (in files of `nonzero_since`
// on), or the bytes at `name_offset` are `name` (its NUL included).
struct ContentMarks {
    Place nonzero;
    float nonzero_since = 0;
    uint32_t name_offset = 0;
    std::span<const uint8_t> name;
};

struct KindDescriptor {
    std::string_view name;  // as given to --kind and `new`
    std::string_view title; // for messages
    std::span<const std::string_view> extensions; // lower case, with the dot
    std::span<const SectionList> sections;        // shown in this order
    uint32_t version_offset = 0;
    float written_version = FORMAT_VERSION;    // what this release's creators write
    float oldest_version = MIN_FORMAT_VERSION; // its readers refuse older files
    struct Size {
        uint64_t layout = 0; // bytes of a complete current file
        bool exact = false;  // complete files are exactly that long
        // Older releases wrote no more than their version's fields: such a
        // file is whole once it holds every field that its version's
        // readers read (the rows whose gates it passes).
        bool older_files_end_at_their_fields = false;
    } size = {};
    // Size and version tell such a file from the others, so that a file
    // named as another kind can be recognised as this one.
    bool told_by_content = true;
    // For kinds that share an extension: the marks that tell them apart
    // (null: any content is this kind's), and whether this kind's files
    // bear them or lack them.
    struct Marks {
        const ContentMarks *by = nullptr;
        bool borne = true;
    } marks = {};
    // The library's calls that lay down the default file, in order; none:
    // the library has no creator.
    std::span<const Call> creator = {};
    // The export (binary_mode, path, header_value) that brings an older file
    // to written_version, all or nothing; null for a kind without upgrades.
    const char *upgrader = nullptr;
};

} // namespace vorufi::frame
