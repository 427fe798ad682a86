/* vorufi32: project data inside a spectrum file. The project block (name,
   root, esig record, quantification flag) lies behind the z-list block,
   followed by 256-byte result lines appended one at a time. The project
   functions take no binary_mode, read no version and open the file for
   exclusive use; none creates it. */
#ifndef VORUFI_SPR_H
#define VORUFI_SPR_H

#include "status.h"

#define PROJECT_BLOCK_OFFSET 20994
#define RESULT_LINES_OFFSET 21620
#define RESULT_LINE_SIZE 256
#define RESULT_TEXT_MAX 253 /* characters of a result line before CR LF and NUL */

VORUFI_BEGIN_DECLS

fi_status VORUFI_CALL read_spr_ProjName(const char *path, void *name); /* 256 bytes */
fi_status VORUFI_CALL read_spr_root(const char *path, void *root);     /* 256 bytes */
/* Name and root (256 bytes each), then the quantification flag reset to 0. */
fi_status VORUFI_CALL write_spr_projData(const char *path, const void *name, const void *root);

fi_status VORUFI_CALL read_spr_esig(const char *path, void *esig); /* 112 bytes */
fi_status VORUFI_CALL write_spr_esig(const char *path, const void *esig);

fi_status VORUFI_CALL read_spr_QuantFlag(const char *path, int16_t *flag);
fi_status VORUFI_CALL write_spr_QuantFlag(const char *path); /* sets the flag to 1 */

/* The number of whole result lines; 0 and FI_SIZE_FAILED when the size of
   the file cannot be obtained. */
fi_status VORUFI_CALL read_spr_NumQuantLines(const char *path, int32_t *count);
/* The 256 bytes of line `index`; a negative index leaves the buffer alone. */
fi_status VORUFI_CALL read_spr_QuantResult(const char *path, void *line, int32_t index);
/* Appends the buffer as a line at the end of the file, after ending its
   text with CR LF and a NUL in the buffer itself. A text longer than
   RESULT_TEXT_MAX characters (or without a NUL in its 256 bytes) is cut to
   RESULT_TEXT_MAX first. */
fi_status VORUFI_CALL write_spr_QuantResult(const char *path, void *line);

VORUFI_END_DECLS

#endif
