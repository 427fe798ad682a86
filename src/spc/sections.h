// The spectrum label, display labels, XRF and MDX words and analyzer type
// on an open file, for the exports and for the upgrade's image.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"
#include "vorufi/status.h"

#include <cstdint>

namespace vorufi::spc {

using platform::File;

fi_status read_spect_label(File &file, void *label); // 256 bytes
fi_status write_spect_label(File &file, const void *label);

// count, char[10][32] texts, i16[10] a, 10 x 4 bytes b.
fi_status read_disp_labels(File &file, int16_t *count, void *texts, int16_t *a, void *b);
fi_status write_disp_labels(File &file, const int16_t *count, const void *texts, const int16_t *a,
                            const void *b);

fi_status read_xrf(File &file, int16_t *a, int16_t *b, float *c, int16_t *d);
fi_status write_xrf(File &file, const int16_t *a, const int16_t *b, const float *c,
                    const int16_t *d);

fi_status read_mdx(File &file, void *a, void *b);
fi_status write_mdx(File &file, const void *a, const void *b);

fi_status read_analyzer(File &file, int32_t *type);
fi_status write_analyzer(File &file, const int32_t *type);

// count, i16[48] a and b; entries from the count on read as zero.
fi_status read_z_list(File &file, int16_t *count, int16_t *a, int16_t *b);

// The row tables that the exports run as they are (src/exports.list); the
// functions above run the same for the upgrade's image.
namespace sections {
extern const frame::Reader escape_removed, file_name, proj_name, proj_root, quant_flag;
extern const frame::ReadWrite esig, spect_label, xrf, mdx;
} // namespace sections

} // namespace vorufi::spc
