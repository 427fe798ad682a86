/* vorufi32: the SEM parameter file, one 1168-byte record whose version
   sits at offset 12. create_def_sem and read_sem_params use descriptor
   access, binary or text as binary_mode says; write_sem_params uses
   handle access, always binary and exclusive. */
#ifndef VORUFI_SEM_H
#define VORUFI_SEM_H

#include "status.h"

#define SEM_RECORD_SIZE 1168                 /* the whole file */
#define SEM_MIN_VERSION 0.51f                /* read_sem_params rejects older records */
#define DEFAULT_SEM_INTERFACE "ZEZIDA32"     /* interface_name of a default record */

VORUFI_BEGIN_DECLS

/* A default record, tuned by "AnalyzerType" in the hardware settings file
   (1 or other) and by whether the microscope data file "C:\XL\MC\MD.TXT"
   can be opened. creator_value_a and _b are stored raw at 16 and 20. The
   whole record is written at 0; the file is not truncated. */
fi_status VORUFI_CALL create_def_sem(uint32_t binary_mode, const char *path,
                                     uint32_t creator_value_a, uint32_t creator_value_b);

/* The record, brought to SEM_RECORD_VERSION in memory (the file keeps its
   version). A missing file, or one shorter than SEM_RECORD_SIZE bytes, is
   first laid down by create_def_sem with the float 3.2 and 0; if even then
   no full record can be read, FI_OPEN_FAILED. A record older than
   SEM_MIN_VERSION, or whose version is not a number, gives FI_BAD_VERSION
   and leaves the buffer untouched. */
fi_status VORUFI_CALL read_sem_params(uint32_t binary_mode, const char *path, void *record);

/* Stores the caller's record as it is at offset 0, creating a missing file
   and truncating nothing. binary_mode is not used. FI_OPEN_FAILED also when
   the file cannot be positioned or written. */
fi_status VORUFI_CALL write_sem_params(uint32_t binary_mode, const char *path, const void *record);

VORUFI_END_DECLS

#endif
