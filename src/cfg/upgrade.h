// The configuration upgrades on a named file, with a seam for tests.
#pragma once

#include "frame/upgrade.h"

#include <cstdint>

namespace vorufi::cfg {

// cfg_update, or csp_cfg_update when `csp`.
fi_status update(uint32_t binary_mode, const char *path, uint32_t header_value, bool csp,
                 platform::ReplaceSeam *seam = nullptr);

} // namespace vorufi::cfg
