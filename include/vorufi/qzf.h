/* vorufi32: the quantification settings file. Every function opens the
   file by descriptor, binary or text as binary_mode says (only binary mode
   keeps the stated offsets in every case), and moves exactly the widths
   given here; the caller's buffers must be at least that large. Readers
   return FI_BAD_VERSION for a version below 0.02, not a number, or missing
   (a file of fewer than 4 bytes), except read_qzf_int_ratio. Writers
   never create the file and never reject it for its version. */
#ifndef VORUFI_QZF_H
#define VORUFI_QZF_H

#include "status.h"

#define QZF_DEFAULT_FILE_SIZE 6342 /* what create_def_qzf leaves in a new file */

/* The standards tables read_qzf_std_table delivers for files before 0.2:
   each with its NUL, at bytes 0 and 96 of the 192-byte buffer. */
#define DEFAULT_STD_PATH_1 "c:\\voru32\\eds\\qmuser1.std"
#define DEFAULT_STD_PATH_2 "c:\\voru32\\eds\\qmuser2.std"

VORUFI_BEGIN_DECLS

/* Both creators stamp QZF_FORMAT_VERSION at 0 and header_value at 4 and
   never truncate. create_def_qzf also writes every default of the layout;
   the bytes that it has no default for keep their old contents. */
fi_status VORUFI_CALL create_qzf(uint32_t binary_mode, const char *path, uint32_t header_value);
fi_status VORUFI_CALL create_def_qzf(uint32_t binary_mode, const char *path, uint32_t header_value);

/* omitted_count, omitted_z (48 entries), peak_params (10 values). The two
   pairs move the same bytes; the omitted-elements reader stores count 0
   for files before 0.16. */
fi_status VORUFI_CALL read_qzf_omitted_elems(uint32_t binary_mode, const char *path,
                                             int16_t *omitted_count, int16_t *omitted_z,
                                             float *peak_params);
fi_status VORUFI_CALL write_qzf_omitted_elems(uint32_t binary_mode, const char *path,
                                              const int16_t *omitted_count,
                                              const int16_t *omitted_z, const float *peak_params);
fi_status VORUFI_CALL read_qzf_peak_parm(uint32_t binary_mode, const char *path,
                                         int16_t *omitted_count, int16_t *omitted_z,
                                         float *peak_params);
fi_status VORUFI_CALL write_qzf_peak_parm(uint32_t binary_mode, const char *path,
                                          const int16_t *omitted_count, const int16_t *omitted_z,
                                          const float *peak_params);

/* 48 entries. */
fi_status VORUFI_CALL read_qzf_peak_strips(uint32_t binary_mode, const char *path,
                                           int16_t *peak_strips);
fi_status VORUFI_CALL write_qzf_peak_strips(uint32_t binary_mode, const char *path,
                                            const int16_t *peak_strips);

/* Mode 0..4 and value 0..1000, checked on both sides: mode 0 to 3 fixes
   the value (0.0, 0.4, 0.9, 1.4), mode 4 keeps it. The writer checks
   copies; the caller's variables never change. */
fi_status VORUFI_CALL read_qzf_peak_to_back(uint32_t binary_mode, const char *path,
                                            int16_t *peak_to_back_mode, float *peak_to_back_value);
fi_status VORUFI_CALL write_qzf_peak_to_back(uint32_t binary_mode, const char *path,
                                             const int16_t *peak_to_back_mode,
                                             const float *peak_to_back_value);

/* A 96-byte name. */
fi_status VORUFI_CALL read_qzf_match_filename(uint32_t binary_mode, const char *path,
                                              void *match_filename);
fi_status VORUFI_CALL write_qzf_match_filename(uint32_t binary_mode, const char *path,
                                               const void *match_filename);

/* a and b 24 entries each, c 24 values. */
fi_status VORUFI_CALL read_qzf_match_elements(uint32_t binary_mode, const char *path,
                                              int16_t *match_elements_a, int16_t *match_elements_b,
                                              float *match_elements_c, int16_t *match_elements_d,
                                              float *match_elements_e);
fi_status VORUFI_CALL write_qzf_match_elements(uint32_t binary_mode, const char *path,
                                               const int16_t *match_elements_a,
                                               const int16_t *match_elements_b,
                                               const float *match_elements_c,
                                               const int16_t *match_elements_d,
                                               const float *match_elements_e);

fi_status VORUFI_CALL read_qzf_coat(uint32_t binary_mode, const char *path, int16_t *coat_element,
                                    float *coat_value, uint8_t *coat_flag);
fi_status VORUFI_CALL write_qzf_coat(uint32_t binary_mode, const char *path,
                                     const int16_t *coat_element, const float *coat_value,
                                     const uint8_t *coat_flag);

fi_status VORUFI_CALL read_qzf_num_o_atoms(uint32_t binary_mode, const char *path,
                                           int16_t *num_o_atoms);
fi_status VORUFI_CALL write_qzf_num_o_atoms(uint32_t binary_mode, const char *path,
                                            const int16_t *num_o_atoms);

fi_status VORUFI_CALL read_qzf_light_elem_corr(uint32_t binary_mode, const char *path,
                                               float *light_elem_corr_a, float *light_elem_corr_b,
                                               float *light_elem_corr_c);
fi_status VORUFI_CALL write_qzf_light_elem_corr(uint32_t binary_mode, const char *path,
                                                const float *light_elem_corr_a,
                                                const float *light_elem_corr_b,
                                                const float *light_elem_corr_c);

fi_status VORUFI_CALL read_qzf_elem_shell_trans(uint32_t binary_mode, const char *path,
                                                uint8_t *elem_shell_trans);
fi_status VORUFI_CALL write_qzf_elem_shell_trans(uint32_t binary_mode, const char *path,
                                                 const uint8_t *elem_shell_trans);

/* method_4 exists only in files above 0.03 and method_5 from 0.1; the
   writer reads the version and leaves method_4 alone in older files. */
fi_status VORUFI_CALL read_qzf_methods(uint32_t binary_mode, const char *path, int16_t *method_1,
                                       int16_t *method_2, int16_t *method_3, int16_t *method_4,
                                       int16_t *method_5);
fi_status VORUFI_CALL write_qzf_methods(uint32_t binary_mode, const char *path,
                                        const int16_t *method_1, const int16_t *method_2,
                                        const int16_t *method_3, const int16_t *method_4,
                                        const int16_t *method_5);

fi_status VORUFI_CALL read_qzf_norm_percent(uint32_t binary_mode, const char *path,
                                            float *norm_percent);
fi_status VORUFI_CALL write_qzf_norm_percent(uint32_t binary_mode, const char *path,
                                             const float *norm_percent);

/* c and d 16 bytes each, e 1200 bytes. */
fi_status VORUFI_CALL read_qzf_simul(uint32_t binary_mode, const char *path, int16_t *simul_a,
                                     int16_t *simul_b, void *simul_c, void *simul_d, void *simul_e);
fi_status VORUFI_CALL write_qzf_simul(uint32_t binary_mode, const char *path,
                                      const int16_t *simul_a, const int16_t *simul_b,
                                      const void *simul_c, const void *simul_d,
                                      const void *simul_e);

/* b and c 48 bytes each. */
fi_status VORUFI_CALL read_qzf_zaf(uint32_t binary_mode, const char *path, int16_t *zaf_a,
                                   void *zaf_b, void *zaf_c);
fi_status VORUFI_CALL write_qzf_zaf(uint32_t binary_mode, const char *path, const int16_t *zaf_a,
                                    const void *zaf_b, const void *zaf_c);

/* Two 96-byte names in one 192-byte buffer. */
fi_status VORUFI_CALL read_qzf_pei_table(uint32_t binary_mode, const char *path,
                                         int16_t *pei_table_num, void *pei_table_names);
fi_status VORUFI_CALL write_qzf_pei_table(uint32_t binary_mode, const char *path,
                                          const int16_t *pei_table_num,
                                          const void *pei_table_names);

/* b and c 48 bytes each, d and e 96 bytes each. */
fi_status VORUFI_CALL read_qzf_standards(uint32_t binary_mode, const char *path,
                                         int16_t *standards_a, void *standards_b,
                                         void *standards_c, void *standards_d, void *standards_e,
                                         float *standards_f);
fi_status VORUFI_CALL write_qzf_standards(uint32_t binary_mode, const char *path,
                                          const int16_t *standards_a, const void *standards_b,
                                          const void *standards_c, const void *standards_d,
                                          const void *standards_e, const float *standards_f);

/* Two 96-byte standards file paths in one 192-byte buffer. */
fi_status VORUFI_CALL read_qzf_std_table(uint32_t binary_mode, const char *path,
                                         int16_t *std_table_num, void *std_table_names);
fi_status VORUFI_CALL write_qzf_std_table(uint32_t binary_mode, const char *path,
                                          const int16_t *std_table_num,
                                          const void *std_table_names);

/* a and b 48 bytes each, c 96 bytes. */
fi_status VORUFI_CALL read_qzf_known_conc(uint32_t binary_mode, const char *path,
                                          int16_t *known_conc_count, void *known_conc_a,
                                          void *known_conc_b, void *known_conc_c);
fi_status VORUFI_CALL write_qzf_known_conc(uint32_t binary_mode, const char *path,
                                           const int16_t *known_conc_count,
                                           const void *known_conc_a, const void *known_conc_b,
                                           const void *known_conc_c);

/* The reader makes no minimum-version test: a file before 0.58, or with
   no version, leaves the three variables as they were and gives FI_OK.
   The writer takes the values themselves and stores their low 16 bits. */
fi_status VORUFI_CALL read_qzf_int_ratio(uint32_t binary_mode, const char *path,
                                         int16_t *int_ratio_a, int16_t *int_ratio_b,
                                         int16_t *int_ratio_c);
fi_status VORUFI_CALL write_qzf_int_ratio(uint32_t binary_mode, const char *path,
                                          int32_t int_ratio_a, int32_t int_ratio_b,
                                          int32_t int_ratio_c);

VORUFI_END_DECLS

#endif
