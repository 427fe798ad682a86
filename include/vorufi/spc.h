/* vorufi32: the spectrum file's header, channel data and parameters.
   Every spectrum function opens its file for exclusive use; the leading
   binary_mode is kept for symmetry with the other families and ignored. */
#ifndef VORUFI_SPC_H
#define VORUFI_SPC_H

#include "status.h"

#define CHANNEL_DATA_OFFSET 3840 /* write_spc_data puts the channels here */
#define MAX_CHANNELS 4096        /* 3840 + 4 * 4096 = 20224, where file_name begins */

VORUFI_BEGIN_DECLS

/* Creates the file or re-stamps the header of an existing one: version
   0.61, the three header values at 4, 8, 12, item_c = 0 at 332 and the
   path at 20224. Nothing else changes. */
fi_status VORUFI_CALL create_spc(uint32_t binary_mode, const char *path, uint32_t header_value,
                                 const void *header_value_b, const void *header_value_c);

/* Channel count and channels. The count is kept within 0..MAX_CHANNELS on
   both sides, so channels must hold MAX_CHANNELS values for a file of
   unknown origin. */
fi_status VORUFI_CALL read_spc_data(uint32_t binary_mode, const char *path, int16_t *channel_count,
                                    int32_t *channels);
fi_status VORUFI_CALL write_spc_data(uint32_t binary_mode, const char *path,
                                     const int16_t *channel_count, const int32_t *channels);

/* The parameters pairs: block is 92 bytes; e and f are 4 raw bytes each.
   The first pair takes parameters_a as an integer, the second as a float. */
fi_status VORUFI_CALL read_spc_parameters(uint32_t binary_mode, const char *path, void *block,
                                          int32_t *a, float *b, int16_t *c, float *d, void *e,
                                          void *f);
fi_status VORUFI_CALL read_spc_parameters2(uint32_t binary_mode, const char *path, void *block,
                                           float *a, float *b, int16_t *c, float *d, void *e,
                                           void *f);
fi_status VORUFI_CALL write_spc_parameters(uint32_t binary_mode, const char *path, const void *block,
                                           const int32_t *a, const float *b, const int16_t *c,
                                           const float *d, const void *e, const void *f);
fi_status VORUFI_CALL write_spc_parameters2(uint32_t binary_mode, const char *path,
                                            const void *block, const float *a, const float *b,
                                            const int16_t *c, const float *d, const void *e,
                                            const void *f);

/* Writes "index, value" lines (1-based index) in text mode, CR LF ended. */
fi_status VORUFI_CALL spc2csv(const char *path, const int32_t *values, int32_t count);

VORUFI_END_DECLS

#endif
