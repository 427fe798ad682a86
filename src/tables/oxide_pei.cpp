// The oxide and pei tables: row tables for the engine, and the pei
// creator's defaults.
#include "frame/describe.h"
#include "tables/layout.h"
#include "tables/sections.h"
#include "vorufi/tables.h"

namespace vorufi::tables {
namespace {

using frame::Reader;
using frame::Row;
using frame::Writer;

static_assert(OXIDE_TABLE_SIZE == oxide_table.width);
static_assert(PEI_BLOCK_SIZE == pei_block.width && PEI_VALUES * 4 == pei_values.width);
static_assert(PEI_DEFAULT_FILE_SIZE == pei_file_size);

constexpr Row oxide_rows[] = {{oxide_table, 0}};
constexpr Row pei_rows[] = {{pei_a, 0}, {pei_b, 1}, {pei_c, 2}, {pei_block, 3}, {pei_values, 4}};

constexpr frame::Section oxide_described[] = {
    {"table", "read_oxide_table", oxide_rows},
};
static_assert(frame::well_described(oxide_described));
constexpr frame::Section pei_described[] = {
    {"table", "read_pei_table", pei_rows},
};
static_assert(frame::well_described(pei_described));

} // namespace

namespace sections {
constexpr frame::ReadWrite oxide{Reader{read_only, true, oxide_rows}, Writer{write_only, oxide_rows}};
constexpr frame::ReadWrite pei{Reader{read_only, true, pei_rows}, Writer{write_only, pei_rows}};
} // namespace sections

// Not truncating: the gaps and anything past the values keep their bytes.
fi_status create_pei(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return frame::with_file(create_in_place, path, binary_mode, [&](frame::File &file) {
        frame::Cursor cursor(file);
        frame::write_header(cursor, FORMAT_VERSION, header_value);
        frame::write_defaults(cursor, pei_defaults);
        return FI_OK;
    });
}

frame::Sections oxide_sections() { return oxide_described; }
frame::Sections pei_sections() { return pei_described; }

} // namespace vorufi::tables
