/* vorufi32: the header-only creator and the exports that do nothing. */
#ifndef VORUFI_FRAME_H
#define VORUFI_FRAME_H

#include "status.h"

/* Two groups share this header: creators that stamp the first 8 bytes of a file, and calls kept
   only as entry points. For the second group FI_OK carries no information, since a missing path or
   an old file gives the same result as a good one. Callers therefore can't use that status to
   learn whether data was read or stored. */
VORUFI_BEGIN_DECLS

/* One operation under three names: writes FORMAT_VERSION at 0 and
   header_value at 4; every byte from 8 on stays as it was. */
fi_status VORUFI_CALL create_cfg(uint32_t binary_mode, const char *path, uint32_t header_value);
/* The stamp does not empty an existing file: one of 500 bytes is still 500 bytes long afterwards,
   with only bytes 0 to 7 replaced. */
fi_status VORUFI_CALL create_oxide(uint32_t binary_mode, const char *path, uint32_t header_value);
fi_status VORUFI_CALL create_std(uint32_t binary_mode, const char *path, uint32_t header_value);

/* The CSP spectrum operations and the spectrum peak-to-background pair:
   they open no file, write nothing and return FI_OK. */
fi_status VORUFI_CALL create_csp(uint32_t binary_mode, const char *path, void *a, void *b, void *c);
/* The sign and size of count make no difference here, unlike spc2csv, which writes index and value
   lines. */
fi_status VORUFI_CALL csp2csv(const char *path, void *values, int32_t count);
/* No version is checked or raised, in contrast to spc_update. */
fi_status VORUFI_CALL csp_update(uint32_t binary_mode, const char *path, void *a);
/* The output buffers keep whatever they held, so a caller that goes on to use them must set them
   beforehand. */
fi_status VORUFI_CALL read_csp_data(uint32_t binary_mode, const char *path, void *a, void *b);
fi_status VORUFI_CALL read_csp_disp_labels(uint32_t binary_mode, const char *path, void *a, void *b,
                                           void *c, void *d);
fi_status VORUFI_CALL read_csp_mdx_parm(uint32_t binary_mode, const char *path, void *a, void *b);
fi_status VORUFI_CALL read_csp_parameters(uint32_t binary_mode, const char *path, void *a, void *b,
                                          void *c, void *d, void *e, void *f, void *g);
fi_status VORUFI_CALL read_csp_peak_to_back(uint32_t binary_mode, const char *path, void *a, void *b);
fi_status VORUFI_CALL read_csp_spect_label(uint32_t binary_mode, const char *path, void *a);
fi_status VORUFI_CALL read_csp_xrf_parm(uint32_t binary_mode, const char *path, void *a, void *b,
                                        void *c, void *d);
/* Belongs with the inactive calls despite its spc name; read_qzf_peak_to_back is the one that
   delivers stored values. */
fi_status VORUFI_CALL read_spc_peak_to_back(uint32_t binary_mode, const char *path, void *a, void *b);
/* A later read_csp_data won't return what was passed here. */
fi_status VORUFI_CALL write_csp_data(uint32_t binary_mode, const char *path, void *a, void *b);
fi_status VORUFI_CALL write_csp_disp_labels(uint32_t binary_mode, const char *path, void *a, void *b,
                                            void *c, void *d);
fi_status VORUFI_CALL write_csp_mdx_parm(uint32_t binary_mode, const char *path, void *a, void *b);
fi_status VORUFI_CALL write_csp_parameters(uint32_t binary_mode, const char *path, void *a, void *b,
                                           void *c, void *d, void *e, void *f, void *g);
fi_status VORUFI_CALL write_csp_peak_to_back(uint32_t binary_mode, const char *path, void *a, void *b);
fi_status VORUFI_CALL write_csp_spect_label(uint32_t binary_mode, const char *path, void *a);
fi_status VORUFI_CALL write_csp_xrf_parm(uint32_t binary_mode, const char *path, void *a, void *b,
                                         void *c, void *d);
fi_status VORUFI_CALL write_spc_peak_to_back(uint32_t binary_mode, const char *path, void *a, void *b);

VORUFI_END_DECLS

#endif
