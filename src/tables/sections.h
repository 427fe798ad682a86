// The oxide and pei tables and the pei creator (the build makes their
// exports from src/exports.list).
#pragma once

#include "frame/frame.h"

#include <cstdint>

namespace vorufi::tables {

namespace sections {
extern const frame::ReadWrite oxide, pei;
} // namespace sections

fi_status create_pei(uint32_t binary_mode, const char *path, uint32_t header_value);

} // namespace vorufi::tables
