// The spectrum upgrade: the composition of section reads and writes that
// brings a spectrum image to the current layout, and the upgrade in place
// that runs it on a named file.
#pragma once

#include "frame/upgrade.h"

namespace vorufi::spc {

using platform::File;

// Runs on an image whose version passed the checks (0.02 up to, not
// including, FORMAT_VERSION): reads every carried section, re-stamps the header with
// `path` and `header_value`, writes the sections back in the current form.
void compose_upgrade(File &image, const char *path, uint32_t header_value);

// spc_update, with a seam for tests. A spectrum is always moved as bytes:
// binary_mode means nothing to it.
fi_status update(uint32_t binary_mode, const char *path, uint32_t header_value,
                 platform::ReplaceSeam *seam = nullptr);

} // namespace vorufi::spc
