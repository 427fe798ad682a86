// The spectrum core's sections on an open file, for the exports and for
// whatever rewrites a spectrum (the upgrade works on an image in memory).
#pragma once

#include "platform/file.h"
#include "vorufi/status.h"

#include <cstdint>

namespace vorufi::spc {

using platform::File;

fi_status stamp_header(File &file, const char *path, uint32_t header_value,
                       const void *header_value_b, const void *header_value_c);
fi_status read_channels(File &file, int16_t *channel_count, int32_t *values);
fi_status write_channels(File &file, const int16_t *channel_count, const int32_t *values);

// parameters_a comes as an integer (A = int32_t) or a float (A = float).
template <class A>
fi_status read_parameters(File &file, void *block, A *a, float *b, int16_t *c, float *d, void *e,
                          void *f);
template <class A>
fi_status write_parameters(File &file, const void *block, const A *a, const float *b,
                           const int16_t *c, const float *d, const void *e, const void *f);

fi_status export_channels(File &text, const int32_t *values, int32_t count);

} // namespace vorufi::spc
