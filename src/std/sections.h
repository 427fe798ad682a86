// The standards file's table and creator (the build makes their exports
// from src/exports.list).
#pragma once

#include "frame/frame.h"

#include <cstdint>

namespace vorufi::standards {

namespace sections {
extern const frame::ReadWrite method, table;
} // namespace sections

// create_def_std: the header and every default.
fi_status create_default(uint32_t binary_mode, const char *path, uint32_t header_value_in);

} // namespace vorufi::standards
