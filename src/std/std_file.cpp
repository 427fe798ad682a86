// The standards file: its default creator and the method and table
// sections. No section is gated beyond the header check.
#include "frame/describe.h"
#include "std/layout.h"
#include "std/sections.h"
#include "vorufi/std.h"

namespace vorufi::standards {
namespace {

using frame::Reader;
using frame::Row;
using frame::Writer;
using platform::DescriptorMode;

// Ties the places of the standards file to the caller's parameters through row tables, where a
// row's number is the parameter's index. The section descriptions, the readers and the writers
// share these tables, so a changed row reaches all of them. The creator uses no rows: it writes
// the header and then the layout's defaults.
static_assert(STD_DEFAULT_FILE_SIZE == default_file_size);
static_assert(STD_VALUES_SIZE == std_values.width);

constexpr Row method_rows[] = {{std_method, 0}};
constexpr Row table_rows[] = {
    {std_param_1, 0}, {std_param_2, 1}, {std_param_3, 2}, {std_param_4, 3}, {std_values, 4},
};

using frame::read_only;
using frame::write_only;

constexpr frame::Section described[] = {
    {"method", "read_std_method", method_rows},
    {"table", "read_std_table", table_rows},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections described_sections() { return described; }

namespace sections {
// Reader and writer take the same rows, so std_method is read from offset 80, where it was
// written.
constexpr frame::ReadWrite method{Reader{read_only, true, method_rows}, Writer{write_only, method_rows}};
constexpr frame::ReadWrite table{Reader{read_only, true, table_rows}, Writer{write_only, table_rows}};
} // namespace sections

fi_status create_default(uint32_t binary_mode, const char *path, uint32_t header_value_in) {
    return frame::with_file(frame::descriptor(DescriptorMode::create), path, binary_mode,
                            [&](frame::File &file) {
                                frame::Cursor cursor(file);
                                // The defaults start at offset 64, past the version and header
                                // value, so they leave these alone.
                                frame::write_header(cursor, FORMAT_VERSION, header_value_in);
                                frame::write_defaults(cursor, defaults);
                                return FI_OK;
                            });
}

} // namespace vorufi::standards
