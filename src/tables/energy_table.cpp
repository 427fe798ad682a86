// The energy table. The file keeps the entry bodies without their numbers;
// the reader numbers them again from the map. It reads the header and the
// bodies in one transfer each and hands on only what the file delivered.
#include "frame/describe.h"
#include "tables/layout.h"
#include "tables/sections.h"
#include "vorufi/tables.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace vorufi::tables {
namespace {

using frame::File;
using frame::Row;

static_assert(ENG_MAX_ENTRIES == max_entries);
static_assert(ENG_RECORD_A_SIZE == record_a_width && ENG_RECORD_B_SIZE == record_b_width);

// The version goes twice, from the writer's own variable (param 0).
constexpr Row header_rows[] = {
    {eng_version, 0}, {eng_version_copy, 0}, {entry_count, 1}, {entry_map, 2}};

// Copies the bytes of `field` that the file delivered (the first `got`
// bytes of `image`, which starts at file offset `base`).
void deliver(void *to, const uint8_t *image, size_t got, uint32_t base, Place field) {
    uint32_t at = field.offset - base;
    if (got > at) std::memcpy(to, image + at, std::min<size_t>(field.width, got - at));
}

} // namespace

fi_status read_energy_table(File &file, int16_t *count_out, int16_t *map_out, void *records_a_out,
                            void *records_b_out) {
    auto *records_a = static_cast<uint8_t *>(records_a_out);
    auto *records_b = static_cast<uint8_t *>(records_b_out);
    frame::Cursor cursor(file);
    uint8_t head[entry_bodies] = {};
    const size_t head_got = cursor.read(0, head, sizeof head);
    float version = std::numeric_limits<float>::quiet_NaN();
    if (head_got >= eng_version.width) std::memcpy(&version, head, sizeof version);
    if (!frame::passes_header_check(version)) return FI_BAD_VERSION;
    deliver(count_out, head, head_got, 0, entry_count);
    deliver(map_out, head, head_got, 0, entry_map);

    // What the file does not hold counts as no entry.
    int16_t count;
    int16_t map[max_entries];
    std::memcpy(&count, head + entry_count.offset, sizeof count);
    std::memcpy(map, head + entry_map.offset, sizeof map);
    float numbers[max_entries] = {}; // beyond the map's numbers: 0.0
    uint32_t listed = 0;
    for (uint32_t i = 0; i < max_entries; ++i)
        if (map[i] > 0) numbers[listed++] = static_cast<float>(i + 1);

    // Never more records than the caller's arrays are made for.
    const uint32_t records = static_cast<uint32_t>(std::clamp<int>(count, 0, max_entries));
    std::vector<uint8_t> bodies(records * entry_width);
    const size_t got = cursor.read(entry_bodies, bodies.data(), bodies.size());
    for (uint32_t j = 0; j < records; ++j) {
        uint8_t *a = records_a + j * record_a_width;
        uint8_t *b = records_b + j * record_b_width;
        std::memcpy(a, &numbers[j], number_width);
        std::memcpy(b, &numbers[j], number_width);
        const uint32_t at = j * entry_width;
        deliver(a + number_width, bodies.data(), got, 0, Place{at, body_a_width});
        deliver(b + number_width, bodies.data(), got, 0, Place{at + body_a_width, body_b_width});
    }
    return FI_OK;
}

fi_status write_energy_table(File &file, const int16_t *count, const int16_t *map,
                             const void *records_a_in, const void *records_b_in) {
    const auto *records_a = static_cast<const uint8_t *>(records_a_in);
    const auto *records_b = static_cast<const uint8_t *>(records_b_in);
    frame::Cursor cursor(file);
    const float version = FORMAT_VERSION;
    frame::write_rows(cursor, version, header_rows, {&version, count, map}, false);
    // The bodies, gathered into the one write that they are in the file:
    // never more than the table holds, so that a count read back from a
    // damaged file does not take the writer past the caller's records.
    const uint32_t records = static_cast<uint32_t>(std::clamp<int>(*count, 0, max_entries));
    std::vector<uint8_t> bodies(size_t{records} * entry_width);
    for (uint32_t i = 0; i < records; ++i) {
        uint8_t *to = bodies.data() + size_t{i} * entry_width;
        std::memcpy(to, records_a + size_t{i} * record_a_width + number_width, body_a_width);
        std::memcpy(to + body_a_width, records_b + size_t{i} * record_b_width + number_width,
                    body_b_width);
    }
    if (records) cursor.write(entry_bodies, bodies.data(), bodies.size());
    return FI_OK;
}

// ---- names for the vorufi command ----

namespace {

constexpr Row delivered_rows[] = {
    {entry_count, 0}, {entry_map, 1}, {entry_records_a, 2}, {entry_records_b, 3}};
constexpr frame::Section described[] = {
    {"table", "read_eng_table", delivered_rows},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections energy_sections() { return described; }

} // namespace vorufi::tables
