/* vorufi32: the energy table, the oxide and pei tables and the
   extended-scan parameter file. Descriptor access, binary or text as
   binary_mode says, except read_eng_table: handle access, read only,
   others may read at the same time. create_oxide (frame.h) starts an oxide
   table with its header. */
#ifndef VORUFI_TABLES_H
#define VORUFI_TABLES_H

#include "status.h"

#define ENG_MAX_ENTRIES 100      /* entries of entry_map; records read_eng_table fills at most */
#define ENG_RECORD_A_SIZE 120    /* f32 entry number, then body A of 116 bytes */
#define ENG_RECORD_B_SIZE 84     /* f32 entry number, then body B of 80 bytes */
#define OXIDE_TABLE_SIZE 400
#define PEI_BLOCK_SIZE 80
#define PEI_VALUES 240           /* f32 entries of pei_values */
#define PEI_DEFAULT_FILE_SIZE 1216 /* what create_pei leaves in a new file */
#define EXTSCAN_RECORD_SIZE 1020 /* the whole extended-scan file */
#define EXTSCAN_SIGNATURE "ExtScan"

VORUFI_BEGIN_DECLS

/* entry_count (i16 at 8), entry_map (ENG_MAX_ENTRIES i16 at 20), and the
   bodies from 240 into the records, each record's number taken from the
   map: the j-th element above 0 gives j + 1. At most ENG_MAX_ENTRIES
   records are filled, whatever the file's count; a record beyond the
   numbers the map supplies gets the number 0.0. binary_mode is not used. */
fi_status VORUFI_CALL read_eng_table(uint32_t binary_mode, const char *path, int16_t *entry_count,
                                     int16_t *entry_map, void *records_a, void *records_b);
/* FORMAT_VERSION at 0 and at 4, entry_count, entry_map and the entry_count bodies of
   each kind (at most ENG_MAX_ENTRIES, whatever the count); the number fields
   of the records are not stored. The file must exist and is not truncated. */
fi_status VORUFI_CALL write_eng_table(uint32_t binary_mode, const char *path,
                                      const int16_t *entry_count, const int16_t *entry_map,
                                      const void *records_a, const void *records_b);

/* OXIDE_TABLE_SIZE bytes at 64. */
fi_status VORUFI_CALL read_oxide_table(uint32_t binary_mode, const char *path, void *oxide_table);
fi_status VORUFI_CALL write_oxide_table(uint32_t binary_mode, const char *path,
                                        const void *oxide_table);

/* FORMAT_VERSION, header_value, pei_a 15.0, pei_b and pei_c 0, PEI_BLOCK_SIZE zero
   bytes at 128 and PEI_VALUES floats of 1.0 at 256; not truncating. */
fi_status VORUFI_CALL create_pei(uint32_t binary_mode, const char *path, uint32_t header_value);
/* pei_a, pei_b, pei_c at 64 (4 bytes each), pei_block at 128, pei_values
   at 256. */
fi_status VORUFI_CALL read_pei_table(uint32_t binary_mode, const char *path, float *pei_a,
                                     void *pei_b, void *pei_c, void *pei_block, float *pei_values);
fi_status VORUFI_CALL write_pei_table(uint32_t binary_mode, const char *path, const float *pei_a,
                                      const void *pei_b, const void *pei_c, const void *pei_block,
                                      const float *pei_values);

/* The signature, EXTSCAN_VERSION at 12, extscan_a at 16, extscan_b at 20,
   the integer 1 at 44 and zeros, written whole; not truncating. */
fi_status VORUFI_CALL create_def_extscan_prms(uint32_t binary_mode, const char *path,
                                              float extscan_a, uint32_t extscan_b);
/* The whole record. A missing file is first made by create_def_extscan_prms
   with 3.2 and 0. Bytes a short file lacks arrive as zero; a version at 12
   below 0.02 or not a number gives FI_BAD_VERSION, the record untouched. */
fi_status VORUFI_CALL read_extscan_params(uint32_t binary_mode, const char *path, void *record);
/* The caller's record at 0 of an existing file. */
fi_status VORUFI_CALL write_extscan_params(uint32_t binary_mode, const char *path,
                                           const void *record);

VORUFI_END_DECLS

#endif
