// The configuration exports that are no plain section of the table (the
// build makes the others from src/exports.list).
#include "cfg/sections.h"
#include "vorufi/cfg.h"

using namespace vorufi::cfg;

namespace {

// The evch pair alone uses handle access, exclusively.
using vorufi::platform::Access;
using vorufi::platform::Disposition;
constexpr vorufi::frame::Opening evch_read =
    vorufi::frame::handle(Access::read, Disposition::open_existing);
constexpr vorufi::frame::Opening evch_write =
    vorufi::frame::handle(Access::write, Disposition::open_existing);

// The record index outside 0..127 touches nothing: no file is opened.
fi_status read_nilo3_detect(uint32_t m, const char *path, int32_t bank, int32_t row, int32_t column,
                            void *record) {
    const int index = nilo3_record_index(bank, row, column);
    if (index < 0)
        return FI_OPEN_FAILED;
    return vorufi::frame::with_file(
        read_only, path, m, [&](File &file) { return read_nilo3_record(file, index, record); });
}
fi_status write_nilo3_detect(uint32_t m, const char *path, int32_t bank, int32_t row,
                             int32_t column, const void *record) {
    const int index = nilo3_record_index(bank, row, column);
    if (index < 0)
        return FI_OPEN_FAILED;
    return vorufi::frame::with_file(
        read_write, path, m, [&](File &file) { return write_nilo3_record(file, index, record); });
}

} // namespace

extern "C" {

// The evch pair ignores binary_mode, and its writer takes evch by value.
fi_status VORUFI_CALL csp_read_cfg_evch(uint32_t, const char *path, float *evch_out) {
    return vorufi::frame::with_file(
        evch_read, path, 0, [&](File &file) { return read_evch(file, evch_out); });
}
fi_status VORUFI_CALL csp_write_cfg_evch(uint32_t, const char *path, float evch_in) {
    return vorufi::frame::with_file(
        evch_write, path, 0, [&](File &file) { return write_evch(file, evch_in); });
}

// The record index is checked before any file is opened.
fi_status VORUFI_CALL read_cfg_nilo3_detect(uint32_t m, const char *path, int32_t bank, int32_t row,
                                            int32_t column, void *record) {
    return read_nilo3_detect(m, path, bank, row, column, record);
}
fi_status VORUFI_CALL write_cfg_nilo3_detect(uint32_t m, const char *path, int32_t bank,
                                             int32_t row, int32_t column, const void *record) {
    return write_nilo3_detect(m, path, bank, row, column, record);
}

} // extern "C"
