// The configuration exports that are no plain section of the table (the
// build makes the others from src/exports.list).
#include "cfg/sections.h"
#include "vorufi/cfg.h"

using namespace vorufi::cfg;

namespace {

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
