// The element and scan tables: the energy table, the oxide and pei tables
// and the extended-scan parameter file.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"

#include <cstdint>

namespace vorufi::tables {

using frame::Default;
using frame::Place;

using frame::create_in_place;
using frame::read_only;
using frame::read_write;
using frame::write_only;
// The energy table's reader lets others read the file while it holds it.
constexpr frame::Opening shared_read = frame::handle(
    platform::Access::read, platform::Disposition::open_existing, platform::share_read);

// ---- energy table ----

constexpr Place eng_version{"eng_version", 0, 4};
constexpr Place eng_version_copy{"eng_version_copy", 4, 4}; // never read
constexpr Place entry_count{"entry_count", 8, 2};
constexpr Place entry_map{"entry_map", 20, 200};
constexpr uint32_t entry_bodies = 240;
constexpr uint32_t max_entries = 100;
// In memory each body follows the f32 number of its entry; the file keeps
// the bodies alone, body A then body B for each entry.
constexpr uint32_t number_width = 4;
constexpr uint32_t body_a_width = 116;
constexpr uint32_t body_b_width = 80;
constexpr uint32_t record_a_width = number_width + body_a_width;
constexpr uint32_t record_b_width = number_width + body_b_width;
constexpr uint32_t entry_width = body_a_width + body_b_width;
static_assert(entry_map.width == 2 * max_entries);
// The caller's records interleave in the file: each place starts at the
// first body of its kind and is as wide as the caller's array.
constexpr Place entry_records_a =
    Place{"entry_records_a", entry_bodies, record_a_width * max_entries}
        .in_records(record_a_width)
        .counted_by(entry_count);
constexpr Place entry_records_b =
    Place{"entry_records_b", entry_bodies + body_a_width, record_b_width * max_entries}
        .in_records(record_b_width)
        .counted_by(entry_count);

// ---- oxide table ----

constexpr Place oxide_table{"oxide_table", 64, 400};

// ---- pei table ----

constexpr Place pei_a{"pei_a", 64, 4};
constexpr Place pei_b{"pei_b", 68, 4};
constexpr Place pei_c{"pei_c", 72, 4};
constexpr Place pei_block{"pei_block", 128, 80};
constexpr Place pei_values{"pei_values", 256, 960};

inline constexpr Default pei_defaults[] = {
    {pei_a, frame::f32(15.0f)},
    {pei_b, frame::zeros(4)},
    {pei_c, frame::zeros(4)},
    {pei_block, frame::zeros(80)},
    {pei_values, frame::f32(1.0f, 240)},
};
static_assert(frame::defaults_fit(pei_defaults));
constexpr uint32_t pei_file_size = pei_values.offset + pei_values.width;

// ---- extended-scan parameters ----

constexpr uint32_t extscan_size = 1020;
constexpr Place extscan_record{"extscan_record", 0, extscan_size};
constexpr Place extscan_signature{"extscan_signature", 0, 8};
constexpr Place extscan_reserved{"extscan_reserved", 8, 4};
constexpr Place extscan_version{"extscan_version", 12, 4};
constexpr Place extscan_a{"extscan_a", 16, 4};
constexpr Place extscan_b{"extscan_b", 20, 4};
constexpr Place extscan_c{"extscan_c", 44, 4};

inline constexpr uint8_t extscan_signature_text[8] = {'E', 'x', 't', 'S', 'c', 'a', 'n', 0};

// The record starts as zeros; extscan_a and extscan_b are the creator's.
inline constexpr Default extscan_defaults[] = {
    {extscan_signature, frame::literal(extscan_signature_text, sizeof extscan_signature_text)},
    {extscan_reserved, frame::i32(0)},
    {extscan_version, frame::f32(EXTSCAN_VERSION)},
    {extscan_c, frame::i32(1)},
};
static_assert(frame::defaults_fit(extscan_defaults));

} // namespace vorufi::tables
