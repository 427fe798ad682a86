// The SEM parameter file's exports, as src/exports.list runs them: the
// record moves whole, and the reader lays down a missing or short file.
#pragma once

#include "vorufi/status.h"

#include <cstdint>

namespace vorufi::sem {

// create_def_sem, read_sem_params and write_sem_params.
fi_status create_default(uint32_t binary_mode, const char *path, uint32_t value_a,
                         uint32_t value_b) noexcept;
fi_status read_params(uint32_t binary_mode, const char *path, void *record) noexcept;
fi_status write_params(uint32_t binary_mode, const char *path, const void *record) noexcept;

} // namespace vorufi::sem
