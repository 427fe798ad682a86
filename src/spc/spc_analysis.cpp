// The analysis sections and raw items. Their rows are relative to the
// block; each call lays them at the caller's offset. The packed labels of
// old region-of-interest blocks are the only code of their own.
#include "frame/describe.h"
#include "spc/analysis.h"
#include "spc/layout.h"
#include "vorufi/spc.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorufi::spc {

static_assert(SPC_PEAK_ID_OFFSET == peak_id_block.offset && SPC_ROI_OFFSET == roi_block.offset &&
              SPC_BACKGROUND_OFFSET == background_block.offset &&
              SPC_CONCEN_BG_OFFSET == concen_bg_block.offset &&
              SPC_BG_PERCENTS_OFFSET == bg_percents_block.offset &&
              SPC_ROI_ENTRIES == roi::entries);

namespace {

using frame::Cursor;
using frame::Reader;
using frame::Row;
using frame::since;
using frame::Writer;

// Rows moved to the block's offset. Offsets wrap as 32-bit values do.
template <size_t N>
constexpr std::array<Row, N> at(uint32_t base, const std::array<Row, N> &rows) {
    std::array<Row, N> placed = rows;
    for (Row &row : placed) row.place.offset += base;
    return placed;
}
template <size_t N> constexpr std::array<Row, N> at(uint32_t base, const Row (&rows)[N]) {
    return at(base, std::to_array(rows));
}

fi_status read_placed(File &file, frame::Rows rows, frame::Args args) {
    return frame::read_section(file, Reader{read_existing, true, rows}, args);
}

// Params number the caller's variables in the order the exports list them
// after the offset, starting at 0.

// The reading order; bg_b follows the table.
constexpr Row background_rows[] = {
    {background::count, 0},
    {background::a, 1},
    {background::c, 3},
    {background::d, 4},
    {background::table, 5},
    {background::b, 2, since(background::b_since), frame::i32(1)},
};
constexpr size_t background_table_row = 4;

constexpr Row bg_percents_rows[] = {
    {bg_percents::values, 0, since(bg_percents::since), frame::f32(1.0f, 64)},
};

constexpr Row concen_bg_rows[] = {
    {concen_bg::a, 1, since(concen_bg::since), frame::i32(0)},
    {concen_bg::b, 2, since(concen_bg::since), frame::i32(0)},
    {concen_bg::flag, 0, since(concen_bg::since), frame::u8(0)},
};

constexpr Row peak_id_rows[] = {
    {peak_id::count, 0}, {peak_id::a, 1}, {peak_id::b, 2},
    {peak_id::c, 3},     {peak_id::d, 4}, {peak_id::e, 5},
};

// After the count: the current form, which the writer always writes. Older
// files hold the labels and what follows them otherwise (read_rois).
constexpr Row roi_rows[] = {
    {roi::a, 1},
    {roi::b, 2},
    {roi::c, 3},
    {roi::labels, 4, since(roi::current_form_since)},
    {roi::d, 5, since(roi::current_form_since)},
    {roi::e, 6, since(roi::current_form_since)},
};
constexpr size_t roi_rows_before_labels = 3;

// The packed labels of the older form: 8 bytes each, the eighth made NUL,
// then up to two zero bytes of padding. Padding is read a byte at a time,
// at most three, until one is not zero, and the last byte read is given
// back; so a byte that the file does not deliver ends the padding where
// the previous one stood. `packed` holds what the file delivered from the
// first label on; the labels' end, relative to it, is returned.
size_t unpack_labels(const uint8_t *packed, size_t delivered, uint8_t *labels) {
    size_t at = 0;
    for (int16_t i = 0; i < roi::entries; ++i) {
        uint8_t *label = labels + i * roi::label_size;
        size_t take = at < delivered ? std::min<size_t>(roi::label_size, delivered - at) : 0;
        std::memcpy(label, packed + at, take);
        at += take;
        label[roi::label_size - 1] = '\0';
        size_t read = 0;
        while (read < roi::max_padding + 1 && at < delivered) {
            ++read;
            if (packed[at++] != 0) break;
        }
        if (read) --at;
    }
    return at;
}
constexpr size_t max_packed_labels = roi::entries * (roi::label_size + roi::max_padding) + 1;

} // namespace

fi_status read_background(File &file, uint32_t offset, int16_t *count, void *a, void *b, void *c,
                          void *d, void *table) {
    return read_placed(file, at(offset, background_rows), {count, a, b, c, d, table});
}

// The table is written only for a positive count; bg_b always, at +142.
fi_status write_background(File &file, uint32_t offset, const int16_t *count, const void *a,
                           const void *b, const void *c, const void *d, const void *table) {
    auto rows = at(offset, background_rows);
    frame::ConstArgs args = {count, a, b, c, d, table};
    Cursor cursor(file);
    auto written = std::span(rows);
    frame::write_rows(cursor, 0, written.first(background_table_row), args, false);
    if (*count > 0) frame::write_rows(cursor, 0, written.subspan(background_table_row, 1), args, false);
    return frame::write_rows(cursor, 0, written.last(1), args, false);
}

fi_status read_bg_percents(File &file, uint32_t offset, float *values) {
    return read_placed(file, at(offset, bg_percents_rows), {values});
}
fi_status write_bg_percents(File &file, uint32_t offset, const float *values) {
    return frame::write_section(file, Writer{write_existing, at(offset, bg_percents_rows)}, {values});
}

fi_status read_concen_bg(File &file, uint32_t offset, uint8_t *flag, void *a, void *b) {
    return read_placed(file, at(offset, concen_bg_rows), {flag, a, b});
}
fi_status write_concen_bg(File &file, uint32_t offset, const uint8_t *flag, const void *a,
                          const void *b) {
    return frame::write_section(file, Writer{update_existing, at(offset, concen_bg_rows)},
                                {flag, a, b});
}

fi_status read_peak_id(File &file, uint32_t offset, int16_t *count, int16_t *a, int16_t *b,
                       void *c, void *d, int16_t *e) {
    return read_placed(file, at(offset, peak_id_rows), {count, a, b, c, d, e});
}

// The arrays are written only for a positive count.
fi_status write_peak_id(File &file, uint32_t offset, const int16_t *count, const int16_t *a,
                        const int16_t *b, const void *c, const void *d, const int16_t *e) {
    auto rows = at(offset, peak_id_rows);
    auto written = std::span(rows).first(*count > 0 ? rows.size() : 1);
    return frame::write_section(file, Writer{write_existing, written}, {count, a, b, c, d, e});
}

fi_status read_rois(File &file, uint32_t offset, int16_t *count_out, int16_t *a, int16_t *b,
                    int16_t *c, void *labels, int16_t *d, int16_t *e) {
    Cursor cursor(file);
    float v = cursor.version();
    if (!frame::passes_header_check(v)) return FI_BAD_VERSION;
    // Whatever part of the count the file holds replaces the caller's.
    int16_t count;
    std::memcpy(&count, count_out, sizeof count);
    cursor.read(offset + roi::count.offset, &count, sizeof count);
    std::memcpy(count_out, &count, sizeof count);
    if (count <= 0) return FI_OK;

    auto rows = at(offset, roi_rows);
    frame::Args args = {count_out, a, b, c, labels, d, e};
    if (rows[roi_rows_before_labels].gate.holds(v))
        return frame::read_rows(cursor, v, rows, args);

    frame::read_rows(cursor, v, std::span(rows).first(roi_rows_before_labels), args);
    uint8_t packed[max_packed_labels];
    size_t delivered = cursor.read(offset + roi::labels.offset, packed, sizeof packed);
    size_t labels_end = unpack_labels(packed, delivered, static_cast<uint8_t *>(labels));
    uint32_t rest = frame::above(roi::fixed_continuation_above).holds(v)
                        ? offset + roi::d.offset
                        : offset + roi::labels.offset + static_cast<uint32_t>(labels_end);
    cursor.read(rest, d, roi::d.width);
    cursor.read(rest + roi::d.width, e, roi::e.width);
    // Codes outside 0..4 mean none; only the 48 entries there are.
    for (int16_t i = 0; i < std::min(count, roi::entries); ++i)
        if (e[i] < 0 || e[i] > roi::max_code) e[i] = 0;
    return FI_OK;
}

// Always the current form. The labels of unused entries are zeroed in the
// caller's array before they are written.
fi_status write_rois(File &file, uint32_t offset, const int16_t *count, const int16_t *a,
                     const int16_t *b, const int16_t *c, void *labels, const int16_t *d,
                     const int16_t *e) {
    Cursor cursor(file);
    float v = cursor.version();
    if (!frame::passes_header_check(v)) return FI_BAD_VERSION;
    cursor.write(offset + roi::count.offset, count, roi::count.width);
    if (*count <= 0) return FI_OK;
    size_t used = static_cast<size_t>(*count) * roi::label_size;
    if (used < roi::labels.width)
        std::memset(static_cast<uint8_t *>(labels) + used, 0, roi::labels.width - used);
    return frame::write_rows(cursor, v, at(offset, roi_rows), {count, a, b, c, labels, d, e}, false);
}

fi_status read_item(File &file, void *buffer, int32_t size_slot, uint32_t offset) {
    const auto size = static_cast<int16_t>(size_slot);
    Cursor cursor(file);
    if (!frame::passes_header_check(cursor.version())) return FI_BAD_VERSION;
    if (size > 0) cursor.read(offset, buffer, static_cast<size_t>(size));
    return FI_OK;
}

fi_status write_item(File &file, const void *buffer, int32_t size_slot, uint32_t offset) {
    const auto size = static_cast<int16_t>(size_slot);
    Cursor cursor(file);
    if (size > 0) cursor.write(offset, buffer, static_cast<size_t>(size));
    return FI_OK;
}

// ---- names for the vorufi command ----

namespace {

using frame::Section;

// The blocks at the spectrum file's own offsets, which the command passes
// to the readers.
constexpr uint32_t peak_id_at[] = {peak_id_block.offset};
constexpr uint32_t roi_at[] = {roi_block.offset};
constexpr uint32_t background_at[] = {background_block.offset};
constexpr uint32_t concen_bg_at[] = {concen_bg_block.offset};
constexpr uint32_t bg_percents_at[] = {bg_percents_block.offset};

// The count that read_rois reads by hand, then its rows; what follows the
// first three arrays is unpacked or moved from the older form below 0.07.
constexpr auto roi_described = [] {
    std::array<Row, 1 + std::size(roi_rows)> rows{};
    rows[0] = {roi::count, 0};
    for (size_t i = 0; i < std::size(roi_rows); ++i) rows[1 + i] = roi_rows[i];
    return at(roi_block.offset, rows);
}();
constexpr auto peak_id_described = at(peak_id_block.offset, peak_id_rows);
constexpr auto background_described = at(background_block.offset, background_rows);
constexpr auto concen_bg_described = at(concen_bg_block.offset, concen_bg_rows);
constexpr auto bg_percents_described = at(bg_percents_block.offset, bg_percents_rows);

constexpr Section described[] = {
    {.name = "peak_id", .reader = "read_peak_id", .rows = peak_id_described,
     .arguments = peak_id_at},
    {.name = "rois", .reader = "read_rois", .rows = roi_described, .arguments = roi_at},
    {.name = "background", .reader = "read_background", .rows = background_described,
     .arguments = background_at},
    {.name = "concen_bg", .reader = "read_concen_bg", .rows = concen_bg_described,
     .arguments = concen_bg_at},
    {.name = "bg_percents", .reader = "read_bg_percents", .rows = bg_percents_described,
     .arguments = bg_percents_at},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections analysis_sections() { return described; }

} // namespace vorufi::spc

