// The analysis sections and raw items on an open file, real or in memory.
// They take the block's offset from the caller and judge the version of
// whatever file they are given, so the spectrum upgrade and the
// configuration upgrades run them on their images exactly as the exports
// run them on a named file. Parameters follow the exports, without
// binary_mode and path.
#pragma once

#include "platform/file.h"
#include "vorufi/status.h"

#include <cstdint>

namespace vorufi::spc {

using platform::File;

// count, bg_a, bg_b, bg_c, bg_d (4 bytes each), 128-byte table.
fi_status read_background(File &file, uint32_t offset, int16_t *count, void *a, void *b, void *c,
                          void *d, void *table);
fi_status write_background(File &file, uint32_t offset, const int16_t *count, const void *a,
                           const void *b, const void *c, const void *d, const void *table);

fi_status read_bg_percents(File &file, uint32_t offset, float *values);      // f32[64]
fi_status write_bg_percents(File &file, uint32_t offset, const float *values);

fi_status read_concen_bg(File &file, uint32_t offset, uint8_t *flag, void *a, void *b);
fi_status write_concen_bg(File &file, uint32_t offset, const uint8_t *flag, const void *a,
                          const void *b);

// count, i16[48] a and b, 48 x 4 bytes c and d, i16[48] e.
fi_status read_peak_id(File &file, uint32_t offset, int16_t *count, int16_t *a, int16_t *b,
                       void *c, void *d, int16_t *e);
fi_status write_peak_id(File &file, uint32_t offset, const int16_t *count, const int16_t *a,
                        const int16_t *b, const void *c, const void *d, const int16_t *e);

// count, i16[48] a, b, c, char[48][8] labels, i16[48] d, e. The writer
// zeroes the labels of unused entries in the caller's array.
fi_status read_rois(File &file, uint32_t offset, int16_t *count, int16_t *a, int16_t *b,
                    int16_t *c, void *labels, int16_t *d, int16_t *e);
fi_status write_rois(File &file, uint32_t offset, const int16_t *count, const int16_t *a,
                     const int16_t *b, const int16_t *c, void *labels, const int16_t *d,
                     const int16_t *e);

// `size` bytes at `offset`, the size being the low 16 bits of its 4-byte
// slot; a size of 0 or less moves nothing.
fi_status read_item(File &file, void *buffer, int32_t size, uint32_t offset);
fi_status write_item(File &file, const void *buffer, int32_t size, uint32_t offset);

} // namespace vorufi::spc
