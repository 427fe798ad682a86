/* vorufi32: the results file and the comma-separated result rows.

   open_dat hands out a results descriptor: a number of the library's own,
   not a descriptor of the operating system, that only the functions below
   accept. It stays valid in every thread until close_dat. A descriptor
   that is 0, closed, or was never handed out makes the block and row
   functions do nothing (they still return FI_OK).

   Every block is copied as the caller's bytes, every 32-bit value bit for
   bit, every 16-bit value as the low half of its slot. The block offsets
   hold for a descriptor opened with binary_mode true; in text mode each
   LF written is stored as CR LF. */
#ifndef VORUFI_DAT_H
#define VORUFI_DAT_H

#include "status.h"

#define DAT_NAME_SIZE 96        /* each name block of write_dat_names */
#define DAT_ZLIST_SHORT_SIZE 48 /* the first two element-list blocks */
#define DAT_ZLIST_LONG_SIZE 72  /* the third element-list block */
#define DAT_LABEL_SHORT_SIZE 48
#define DAT_LABEL_LONG_SIZE 256
#define DAT_BLOCK_SIZE 96       /* intensity/concentration and oxide/pei blocks */
#define DAT_CELL_SIZE 40        /* a cell of write_results_data/_nocr */
#define XRF_CSV_CELL_SIZE 150   /* a cell of write_xrf_csv_data */

VORUFI_BEGIN_DECLS

/* With open_existing true (low byte) an existing file is opened for reading
   and writing and the result is 1. Otherwise, or when there is no such
   file, the file is created or emptied and the result is 0. The descriptor
   is stored through `descriptor`: 0 when nothing could be opened. The
   position is offset 0. A null `descriptor` opens nothing. */
uint8_t VORUFI_CALL open_dat(uint32_t binary_mode, const char *path, int32_t *descriptor,
                             uint32_t open_existing);
/* Closes the descriptor; 0 or an unknown descriptor is ignored. */
void VORUFI_CALL close_dat(int32_t descriptor);

/* FORMAT_VERSION at 0, type_a at 4, the low half of type_b at 64. */
fi_status VORUFI_CALL write_dat_type(int32_t descriptor, uint32_t type_a, uint32_t type_b);
/* 24 bytes at 66: parm_a..parm_d, the low halves of parm_e and parm_f,
   parm_g. */
fi_status VORUFI_CALL write_dat_parm(int32_t descriptor, uint32_t parm_a, uint32_t parm_b,
                                     uint32_t parm_c, uint32_t parm_d, uint32_t parm_e,
                                     uint32_t parm_f, uint32_t parm_g);
/* 10 bytes at 90: xrf_parm_a, xrf_parm_b, the low half of xrf_parm_c. */
fi_status VORUFI_CALL write_dat_xrf_parm(int32_t descriptor, uint32_t xrf_parm_a,
                                         uint32_t xrf_parm_b, uint32_t xrf_parm_c);
/* 8 bytes at 100. */
fi_status VORUFI_CALL write_dat_det_type(int32_t descriptor, uint32_t det_type_a,
                                         uint32_t det_type_b);
/* Three DAT_NAME_SIZE blocks at 128. */
fi_status VORUFI_CALL write_dat_names(int32_t descriptor, const void *names_a,
                                      const void *names_b, const void *names_c);
/* At 446: the low half of zlist_count, then blocks of 48, 48 and 72 bytes. */
fi_status VORUFI_CALL write_dat_zlist(int32_t descriptor, uint32_t zlist_count,
                                      const void *zlist_a, const void *zlist_b,
                                      const void *zlist_c);
fi_status VORUFI_CALL read_dat_zlist(int32_t descriptor, int16_t *zlist_count, void *zlist_a,
                                     void *zlist_b, void *zlist_c);
/* 48 and 256 bytes at 616. */
fi_status VORUFI_CALL write_dat_label(int32_t descriptor, const void *label_a,
                                      const void *label_b);
/* inten_conc_a at 1088 when second_slot (low byte) is false, else
   inten_conc_b at 1184; then inten_conc_c and _d at 1280 and the low half
   of inten_conc_e at 1568. The pointer of the slot not chosen is unused. */
fi_status VORUFI_CALL write_dat_inten_conc(int32_t descriptor, const void *inten_conc_a,
                                           const void *inten_conc_b, const void *inten_conc_c,
                                           const void *inten_conc_d, uint32_t inten_conc_e,
                                           uint32_t second_slot);
/* oxide_pei_a at 1472, oxide_pei_b at 1570 (after inten_conc_e). */
fi_status VORUFI_CALL write_dat_oxide_pei(int32_t descriptor, const void *oxide_pei_a,
                                          const void *oxide_pei_b);

/* A row of `count` cells (the low half of the slot, signed; 0 or less means
   none), each a NUL-terminated string at the start of its slot, joined by
   ", " and written with one write at the current position. A cell without
   a NUL ends with its slot; a row of any length is written whole.
   write_results_data ends the row with a lone CR (0x0D); write_results_nocr
   puts ", " after every cell and no CR, so that a sequence of them closed
   by write_results_data gives the text of one write_results_data call. */
fi_status VORUFI_CALL write_results_data(int32_t descriptor, int32_t count, const void *cells);
fi_status VORUFI_CALL write_results_nocr(int32_t descriptor, int32_t count, const void *cells);

/* As write_results_data, with XRF_CSV_CELL_SIZE cells, to a named file:
   handle access, write only, exclusive. create_new (low byte) true creates
   or empties the file; false appends to an existing one (FI_OPEN_FAILED
   when there is none). */
fi_status VORUFI_CALL write_xrf_csv_data(const char *path, uint32_t create_new, int32_t count,
                                         const void *cells);

VORUFI_END_DECLS

#endif
