// The oxide and pei tables and the pei creator (the build makes their
// exports from src/exports.list).
#pragma once

#include "frame/frame.h"

#include <cstdint>

namespace vorufi::tables {

using frame::File;

namespace sections {
extern const frame::ReadWrite oxide, pei;
extern const frame::Writer extscan; // its reader lays down a missing file first
} // namespace sections

fi_status create_pei(uint32_t binary_mode, const char *path, uint32_t header_value);

// The energy table on an open file: counted records, numbered again from
// the map on reading.
fi_status read_energy_table(File &file, int16_t *count, int16_t *map, void *records_a,
                            void *records_b);
fi_status write_energy_table(File &file, const int16_t *count, const int16_t *map,
                             const void *records_a, const void *records_b);

// create_def_extscan_prms, and read_extscan_params, which makes a missing
// file with the defaults first.
fi_status create_extscan(uint32_t binary_mode, const char *path, float a, uint32_t b) noexcept;
fi_status read_extscan(uint32_t binary_mode, const char *path, void *record) noexcept;

} // namespace vorufi::tables
