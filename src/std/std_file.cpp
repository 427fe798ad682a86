// The standards file: its default creator and the method and table
// sections. No section is gated beyond the header check.
#include "frame/describe.h"
#include "std/layout.h"
#include "vorufi/std.h"

namespace vorufi::standards {
namespace {

using frame::Reader;
using frame::Row;
using frame::Writer;
using platform::DescriptorMode;

static_assert(STD_DEFAULT_FILE_SIZE == default_file_size);
static_assert(STD_VALUES_SIZE == std_values.width);

constexpr Row method_rows[] = {{std_method, 0}};
constexpr Row table_rows[] = {
    {std_param_1, 0}, {std_param_2, 1}, {std_param_3, 2}, {std_param_4, 3}, {std_values, 4},
};

constexpr frame::Opening read_only = frame::descriptor(DescriptorMode::read);
constexpr frame::Opening write_only = frame::descriptor(DescriptorMode::write);

constexpr frame::Section sections[] = {
    {"method", "read_std_method", method_rows},
    {"table", "read_std_table", table_rows},
};
static_assert(frame::well_described(sections));

constexpr Reader method_reader{read_only, true, method_rows};
constexpr Writer method_writer{write_only, method_rows};
constexpr Reader table_reader{read_only, true, table_rows};
constexpr Writer table_writer{write_only, table_rows};

} // namespace

frame::Sections described_sections() { return sections; }

} // namespace vorufi::standards

using namespace vorufi::standards;

extern "C" {

fi_status VORUFI_CALL create_def_std(uint32_t binary_mode, const char *path,
                                     uint32_t header_value_in) {
    return vorufi::frame::with_file(
        vorufi::frame::descriptor(DescriptorMode::create), path, binary_mode,
        [&](vorufi::frame::File &file) {
            vorufi::frame::Cursor cursor(file);
            vorufi::frame::write_header(cursor, FORMAT_VERSION, header_value_in);
            vorufi::frame::write_defaults(cursor, defaults);
            return FI_OK;
        });
}

fi_status VORUFI_CALL read_std_method(uint32_t m, const char *path, int16_t *method) {
    return vorufi::frame::run(method_reader, m, path, {method});
}
fi_status VORUFI_CALL write_std_method(uint32_t m, const char *path, const int16_t *method) {
    return vorufi::frame::run(method_writer, m, path, {method});
}

fi_status VORUFI_CALL read_std_table(uint32_t m, const char *path, void *p1, void *p2, void *p3,
                                     void *p4, void *values) {
    return vorufi::frame::run(table_reader, m, path, {p1, p2, p3, p4, values});
}
fi_status VORUFI_CALL write_std_table(uint32_t m, const char *path, const void *p1,
                                      const void *p2, const void *p3, const void *p4,
                                      const void *values) {
    return vorufi::frame::run(table_writer, m, path, {p1, p2, p3, p4, values});
}

} // extern "C"
