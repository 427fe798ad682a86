// The oxide and pei tables: row tables for the engine, and the pei
// creator's defaults.
#include "frame/describe.h"
#include "tables/layout.h"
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

constexpr Reader oxide_reader{read_only, true, oxide_rows};
constexpr Writer oxide_writer{write_only, oxide_rows};
constexpr Reader pei_reader{read_only, true, pei_rows};
constexpr Writer pei_writer{write_only, pei_rows};

} // namespace

frame::Sections oxide_sections() { return oxide_described; }
frame::Sections pei_sections() { return pei_described; }

} // namespace vorufi::tables

using namespace vorufi::tables;

extern "C" {

fi_status VORUFI_CALL read_oxide_table(uint32_t m, const char *path, void *table) {
    return vorufi::frame::run(oxide_reader, m, path, {table});
}
fi_status VORUFI_CALL write_oxide_table(uint32_t m, const char *path, const void *table) {
    return vorufi::frame::run(oxide_writer, m, path, {table});
}

// Not truncating: the gaps and anything past the values keep their bytes.
fi_status VORUFI_CALL create_pei(uint32_t m, const char *path, uint32_t header_value) {
    return vorufi::frame::with_file(create_in_place, path, m, [&](vorufi::frame::File &file) {
        vorufi::frame::Cursor cursor(file);
        vorufi::frame::write_header(cursor, FORMAT_VERSION, header_value);
        vorufi::frame::write_defaults(cursor, pei_defaults);
        return FI_OK;
    });
}

fi_status VORUFI_CALL read_pei_table(uint32_t m, const char *path, float *a, void *b, void *c,
                                     void *block, float *values) {
    return vorufi::frame::run(pei_reader, m, path, {a, b, c, block, values});
}
fi_status VORUFI_CALL write_pei_table(uint32_t m, const char *path, const float *a,
                                      const void *b, const void *c, const void *block,
                                      const float *values) {
    return vorufi::frame::run(pei_writer, m, path, {a, b, c, block, values});
}

} // extern "C"
