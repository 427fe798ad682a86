/* vorufi32: the spectrum file: header, channel data, parameters, labels,
   element lists, analyzer blocks, analysis sections and the upgrade.
   Every spectrum function opens its file for exclusive use, except the
   item pair; the leading binary_mode is kept for symmetry with the other
   families and ignored. */
#ifndef VORUFI_SPC_H
#define VORUFI_SPC_H

#include "status.h"

#define CHANNEL_DATA_OFFSET 3840 /* write_spc_data puts the channels here */
#define MAX_CHANNELS 4096        /* 3840 + 4 * 4096 = 20224, where file_name begins */

VORUFI_BEGIN_DECLS

/* Creates the file or re-stamps the header of an existing one: version
   FORMAT_VERSION, the three header values at 4, 8, 12, item_c = 0 at 332 and the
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

/* ---- labels, element lists and analyzer blocks ----
   Readers deliver fixed values for files older than each section; those
   marked "any version" do not reject a file for its version. */

#define SPC_LABEL_SIZE 256     /* spect_label and file_name */
#define SPC_DISP_LABELS 10     /* entries of the display-label block */
#define SPC_Z_LIST_ENTRIES 48  /* entries of each z-list array */

fi_status VORUFI_CALL read_spc_spect_label(uint32_t binary_mode, const char *path, void *label);
fi_status VORUFI_CALL write_spc_spect_label(uint32_t binary_mode, const char *path,
                                            const void *label);

/* count, char[10][32] texts, i16[10] a, 10 x 4 bytes b. A count outside
   1..10 (or a file before 0.11) reads as 0 and leaves the arrays alone;
   the writer always writes all three arrays. */
fi_status VORUFI_CALL read_spc_disp_labels(uint32_t binary_mode, const char *path, int16_t *count,
                                           void *texts, int16_t *a, void *b);
fi_status VORUFI_CALL write_spc_disp_labels(uint32_t binary_mode, const char *path,
                                            const int16_t *count, const void *texts,
                                            const int16_t *a, const void *b);

/* Before 0.14: 45, 45, 10.0, 0. */
fi_status VORUFI_CALL read_spc_xrf_parm(uint32_t binary_mode, const char *path, int16_t *a,
                                        int16_t *b, float *c, int16_t *d);
fi_status VORUFI_CALL write_spc_xrf_parm(uint32_t binary_mode, const char *path, const int16_t *a,
                                         const int16_t *b, const float *c, const int16_t *d);

/* Two 4-byte words; 0 before 0.32. */
fi_status VORUFI_CALL read_spc_mdx_parm(uint32_t binary_mode, const char *path, void *a, void *b);
fi_status VORUFI_CALL write_spc_mdx_parm(uint32_t binary_mode, const char *path, const void *a,
                                         const void *b);

/* Any version. The list counts from 0.58 when its flag is set; entries
   from the count to 47 read as 0; a negative stored count reads as 0 and
   leaves the arrays alone. The writer takes the count by value (low 16
   bits) and always sets the flag. */
fi_status VORUFI_CALL read_spc_zlist(uint32_t binary_mode, const char *path, int16_t *count,
                                     int16_t *a, int16_t *b);
fi_status VORUFI_CALL write_spc_zlist(uint32_t binary_mode, const char *path, int32_t count,
                                      const int16_t *a, const int16_t *b);

/* 0 before 0.50, 1 up to 0.55, the stored value from 0.56. */
fi_status VORUFI_CALL read_analyzer_type(uint32_t binary_mode, const char *path, int32_t *type);
fi_status VORUFI_CALL write_analyzer_type(uint32_t binary_mode, const char *path,
                                          const int32_t *type);

/* Any version; 0 before 0.57. The writer takes the flag by value (low 16
   bits). */
fi_status VORUFI_CALL read_escape_removed(uint32_t binary_mode, const char *path, int16_t *flag);
fi_status VORUFI_CALL write_escape_removed(uint32_t binary_mode, const char *path, int32_t flag);

/* Any version: the 256 bytes at 20224, where create_spc put the path. */
fi_status VORUFI_CALL read_spc_filename(const char *path, void *name);

/* ---- analysis sections and raw items ----
   The block's offset comes from the caller, and the version is that of
   whatever file is given: the same functions serve the configuration
   file. In the spectrum file the blocks sit at these offsets. */

#define SPC_PEAK_ID_OFFSET 638
#define SPC_ROI_OFFSET 1342
#define SPC_BACKGROUND_OFFSET 2226
#define SPC_CONCEN_BG_OFFSET 2372
#define SPC_BG_PERCENTS_OFFSET 2816
#define SPC_ROI_ENTRIES 48

/* count, 4-byte a, b, c, d, 128-byte table. bg_b is 1 before 0.12. The
   writer writes the table only for a positive count. */
fi_status VORUFI_CALL read_background(uint32_t binary_mode, const char *path, uint32_t offset,
                                      int16_t *count, void *a, void *b, void *c, void *d,
                                      void *table);
fi_status VORUFI_CALL write_background(uint32_t binary_mode, const char *path, uint32_t offset,
                                       const int16_t *count, const void *a, const void *b,
                                       const void *c, const void *d, const void *table);

/* 64 floats; 1.0 each before 0.2. */
fi_status VORUFI_CALL read_bg_percents(uint32_t binary_mode, const char *path, uint32_t offset,
                                       float *values);
fi_status VORUFI_CALL write_bg_percents(uint32_t binary_mode, const char *path, uint32_t offset,
                                        const float *values);

/* flag, 4-byte a and b; zeros before 0.53. */
fi_status VORUFI_CALL read_concen_bg(uint32_t binary_mode, const char *path, uint32_t offset,
                                     uint8_t *flag, void *a, void *b);
fi_status VORUFI_CALL write_concen_bg(uint32_t binary_mode, const char *path, uint32_t offset,
                                      const uint8_t *flag, const void *a, const void *b);

/* count, i16[48] a and b, 48 x 4 bytes c and d, i16[48] e. The writer
   writes the arrays only for a positive count. */
fi_status VORUFI_CALL read_peak_id(uint32_t binary_mode, const char *path, uint32_t offset,
                                   int16_t *count, int16_t *a, int16_t *b, void *c, void *d,
                                   int16_t *e);
fi_status VORUFI_CALL write_peak_id(uint32_t binary_mode, const char *path, uint32_t offset,
                                    const int16_t *count, const int16_t *a, const int16_t *b,
                                    const void *c, const void *d, const int16_t *e);

/* The offset comes before the path. count, i16[48] a, b, c, char[48][8]
   labels, i16[48] d, e. Files before 0.07 hold the labels packed; their
   codes e outside 0..4 read as 0. The writer checks the version, always
   writes the current form and zeroes the labels of unused entries in the
   caller's array. */
fi_status VORUFI_CALL read_rois(uint32_t binary_mode, uint32_t offset, const char *path,
                                int16_t *count, int16_t *a, int16_t *b, int16_t *c, void *labels,
                                int16_t *d, int16_t *e);
fi_status VORUFI_CALL write_rois(uint32_t binary_mode, uint32_t offset, const char *path,
                                 const int16_t *count, const int16_t *a, const int16_t *b,
                                 const int16_t *c, void *labels, const int16_t *d,
                                 const int16_t *e);

/* size bytes at offset; the size comes by value and only its low 16 bits
   count (0 or less moves nothing). Others may read and write the file
   while an item call holds it. */
fi_status VORUFI_CALL read_item(uint32_t binary_mode, const char *path, void *buffer, int32_t size,
                                uint32_t offset);
fi_status VORUFI_CALL write_item(uint32_t binary_mode, const char *path, const void *buffer,
                                 int32_t size, uint32_t offset);

/* ---- upgrade ----
   Brings a file of any release from 0.02 on to FORMAT_VERSION: every section is read
   through the readers above and written back in the current form, with
   header_value at 4. The file is held for the whole call and replaced in
   one step: either the upgrade completes or the file stays as it was.
   FI_OK also for a file that is current already (left alone);
   FI_BAD_VERSION for a file with no valid version (shorter than 4 bytes,
   below 0.02, NaN), left alone; FI_OPEN_FAILED when the file is missing or
   held by another open, or when the result cannot be put in place. */
fi_status VORUFI_CALL spc_update(uint32_t binary_mode, const char *path, uint32_t header_value);

VORUFI_END_DECLS

#endif
