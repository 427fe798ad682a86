/* vorufi32: the analyzer configuration file and its CSP variant.

   Every section function opens the file by descriptor, binary or text as
   binary_mode says (only binary mode keeps the stated offsets in every
   case), and moves exactly the widths of its fields; the caller's buffers
   must be at least that large (raw blocks: the width noted below; all
   others their type). Readers return FI_BAD_VERSION for a version below
   0.02, not a number, or missing (a file of fewer than 4 bytes), and hand
   back fixed substitutes for fields that an older file lacks. Writers
   never create the file and write the current layout whatever its
   version (write_cfg_preset alone reads it). A selector passed by value
   uses its low 16 bits: detector 1 selects detector 1 and any other
   number detector 2; preset index 0 selects index 0, any other index 1. */
#ifndef VORUFI_CFG_H
#define VORUFI_CFG_H

#include "status.h"

#define CFG_DEFAULT_FILE_SIZE 24717    /* what create_def_cfg leaves in a new file */
#define CSP_CFG_DEFAULT_FILE_SIZE 5209 /* what csp_create_def_cfg leaves in a new file */
#define NILO3_TABLE_SIZE 14336         /* the pulse-processor table: 128 records */
#define NILO3_RECORD_SIZE 112

VORUFI_BEGIN_DECLS

/* A complete default file, never truncating: bytes 2521..3928,
   5465..5720 and everything past 24716 keep their contents. Tuned by the
   hardware settings file (AnalyzerType, FrontEndType), the microscope data
   file (working distance, gun type, objective lens) and the path, which
   names voru32d2.cfg when it holds "voru32d2.cfg" or "VORU32d2.cfg". */
fi_status VORUFI_CALL create_def_cfg(uint32_t binary_mode, const char *path, uint32_t header_value);

/* Brings a file older than FORMAT_VERSION to the current layout with the user's
   settings carried over: every carried section is read through its
   reader, a default file (create_def_cfg) is laid over it and the values
   are written back; the pulse-processor blocks of files before 0.52 and
   0.55 are repaired. It all happens on a copy that replaces the file in
   one step, so the file holds either its old content or the upgraded
   one. FI_OK also for a file at FORMAT_VERSION or later, which is left alone;
   FI_BAD_VERSION for a file of fewer than 4 bytes, left alone too;
   FI_OPEN_FAILED when the file is missing (nothing is created), held by
   another open, or cannot be replaced. csp_cfg_update does the same for
   the CSP file, keeping its evch; the result is a standard file. */
fi_status VORUFI_CALL cfg_update(uint32_t binary_mode, const char *path, uint32_t header_value);
fi_status VORUFI_CALL csp_cfg_update(uint32_t binary_mode, const char *path,
                                     uint32_t header_value);

/* The CSP analyzer's default file, 5209 bytes, never truncating. */
fi_status VORUFI_CALL csp_create_def_cfg(uint32_t binary_mode, const char *path,
                                         uint32_t header_value);
/* The CSP file's evch, the f32 at offset 10. Exclusive opens of an
   existing file; the first slot is ignored and the version not judged.
   A file shorter than 14 bytes leaves *evch as it was. */
fi_status VORUFI_CALL csp_read_cfg_evch(uint32_t ignored, const char *path, float *evch);
fi_status VORUFI_CALL csp_write_cfg_evch(uint32_t ignored, const char *path, float evch);

/* Raw widths: auto_qxfs 4096 (16 texts of 256), auto_spectrum_name 96,
   detector_record 92 and its tables 16 each, the pulse-processor record
   112, nilo3_table 14336, nilo3_static 80, iob_static 84, last_path 256,
   look_label 40, look_colors 64 (16 entries), overlay_text 96,
   ref_std_info 96, 96 and 192, sample_labels 240 (16 labels of 15), the
   resolution table 8 floats; the others 4 bytes.

   Notes on single sections:
   - look: byte 1807 is look flag 1 and grid_flag at once.
   - resolution: entries 4..7 have no bytes of their own. The reader
     delivers all eight (4..7 are the bytes of the fields behind the
     table); the writer stores entries 0..3 only and never changes those
     fields. Files before 0.13 give every entry the record's entry 6.
   - nilo3_static, iob_static, nilo3_dynamic: FI_BAD_VERSION before 0.51.
     write_cfg_nilo3_dynamic recomputes entries 3 and 8..16 of every
     record in a copy unless the hardware settings file names analyzer
     type 3; the caller's table is never changed.
   - nilo3_detect: record 64 bank + 8 row + column, reading no header.
     An index outside 0..127 opens nothing, touches nothing and gives
     FI_OPEN_FAILED. */
fi_status VORUFI_CALL read_cfg_auto_qxfs(uint32_t binary_mode, const char *path, void *auto_qxfs);
fi_status VORUFI_CALL write_cfg_auto_qxfs(uint32_t binary_mode, const char *path,
                                          const void *auto_qxfs);

fi_status VORUFI_CALL read_cfg_auto_setup(uint32_t binary_mode, const char *path,
                                          uint8_t *auto_setup_a, void *auto_setup_b,
                                          int16_t *auto_setup_c, int32_t *auto_setup_d,
                                          uint8_t *auto_setup_flag_0, uint8_t *auto_setup_flag_1,
                                          uint8_t *auto_setup_flag_2, uint8_t *auto_setup_flag_3,
                                          uint8_t *auto_setup_flag_4);
fi_status VORUFI_CALL write_cfg_auto_setup(
    uint32_t binary_mode, const char *path, const uint8_t *auto_setup_a, const void *auto_setup_b,
    const int16_t *auto_setup_c, const int32_t *auto_setup_d, const uint8_t *auto_setup_flag_0,
    const uint8_t *auto_setup_flag_1, const uint8_t *auto_setup_flag_2,
    const uint8_t *auto_setup_flag_3, const uint8_t *auto_setup_flag_4);

fi_status VORUFI_CALL read_cfg_auto_spectrum(uint32_t binary_mode, const char *path,
                                             uint8_t *auto_spectrum_flag, void *auto_spectrum_name);
fi_status VORUFI_CALL write_cfg_auto_spectrum(uint32_t binary_mode, const char *path,
                                              const uint8_t *auto_spectrum_flag,
                                              const void *auto_spectrum_name);

fi_status VORUFI_CALL read_cfg_autoscaleb(uint32_t binary_mode, const char *path,
                                          int32_t *autoscale_value, uint8_t *autoscale_flag);
fi_status VORUFI_CALL write_cfg_autoscaleb(uint32_t binary_mode, const char *path,
                                           const int32_t *autoscale_value,
                                           const uint8_t *autoscale_flag);

fi_status VORUFI_CALL read_cfg_back(uint32_t binary_mode, const char *path, uint8_t *back_flag);
fi_status VORUFI_CALL write_cfg_back(uint32_t binary_mode, const char *path,
                                     const uint8_t *back_flag);

fi_status VORUFI_CALL read_cfg_calib(uint32_t binary_mode, const char *path, float *calib_a,
                                     float *calib_b, int16_t *calib_c, int32_t *calib_d);
fi_status VORUFI_CALL write_cfg_calib(uint32_t binary_mode, const char *path, const float *calib_a,
                                      const float *calib_b, const int16_t *calib_c,
                                      const int32_t *calib_d);

fi_status VORUFI_CALL read_cfg_det_ev_adc(uint32_t binary_mode, const char *path,
                                          int32_t *det_ev_adc_a, int32_t *det_ev_adc_b,
                                          float *det_ev_adc_c, float *det_ev_adc_d);
fi_status VORUFI_CALL write_cfg_det_ev_adc(uint32_t binary_mode, const char *path,
                                           const int32_t *det_ev_adc_a, const int32_t *det_ev_adc_b,
                                           const float *det_ev_adc_c, const float *det_ev_adc_d);

fi_status VORUFI_CALL read_cfg_det_package(uint32_t binary_mode, const char *path,
                                           int16_t *det_package_a, int16_t *det_package_b);
fi_status VORUFI_CALL write_cfg_det_package(uint32_t binary_mode, const char *path,
                                            const int16_t *det_package_a,
                                            const int16_t *det_package_b);

fi_status VORUFI_CALL read_cfg_detect(uint32_t binary_mode, const char *path, int32_t detector,
                                      void *detector_record, void *detector_table_a,
                                      void *detector_table_b);
fi_status VORUFI_CALL write_cfg_detect(uint32_t binary_mode, const char *path, int32_t detector,
                                       const void *detector_record, const void *detector_table_a,
                                       const void *detector_table_b);

fi_status VORUFI_CALL read_cfg_qmfeg(uint32_t binary_mode, const char *path, uint8_t *qmfeg);
fi_status VORUFI_CALL write_cfg_qmfeg(uint32_t binary_mode, const char *path, const uint8_t *qmfeg);

fi_status VORUFI_CALL read_cfg_nilo3_detect(uint32_t binary_mode, const char *path, int32_t bank,
                                            int32_t row, int32_t column, void *record);
fi_status VORUFI_CALL write_cfg_nilo3_detect(uint32_t binary_mode, const char *path, int32_t bank,
                                             int32_t row, int32_t column, const void *record);

fi_status VORUFI_CALL read_cfg_nilo3_dynamic(uint32_t binary_mode, const char *path,
                                             void *nilo3_table);
fi_status VORUFI_CALL write_cfg_nilo3_dynamic(uint32_t binary_mode, const char *path,
                                              const void *nilo3_table);

fi_status VORUFI_CALL read_cfg_nilo3_static(uint32_t binary_mode, const char *path,
                                            void *nilo3_static);
fi_status VORUFI_CALL write_cfg_nilo3_static(uint32_t binary_mode, const char *path,
                                             const void *nilo3_static);

fi_status VORUFI_CALL read_cfg_esc_peak(uint32_t binary_mode, const char *path, uint8_t *esc_peak);
fi_status VORUFI_CALL write_cfg_esc_peak(uint32_t binary_mode, const char *path,
                                         const uint8_t *esc_peak);

fi_status VORUFI_CALL read_cfg_grid(uint32_t binary_mode, const char *path, uint8_t *grid_flag,
                                    int16_t *grid_a, int16_t *grid_b);
fi_status VORUFI_CALL write_cfg_grid(uint32_t binary_mode, const char *path,
                                     const uint8_t *grid_flag, const int16_t *grid_a,
                                     const int16_t *grid_b);

fi_status VORUFI_CALL read_cfg_iob_static(uint32_t binary_mode, const char *path, void *iob_static);
fi_status VORUFI_CALL write_cfg_iob_static(uint32_t binary_mode, const char *path,
                                           const void *iob_static);

fi_status VORUFI_CALL read_cfg_last_path(uint32_t binary_mode, const char *path, void *last_path);
fi_status VORUFI_CALL write_cfg_last_path(uint32_t binary_mode, const char *path,
                                          const void *last_path);

fi_status VORUFI_CALL read_cfg_log_scale(uint32_t binary_mode, const char *path,
                                         uint8_t *log_scale_flag, void *log_scale_value);
fi_status VORUFI_CALL write_cfg_log_scale(uint32_t binary_mode, const char *path,
                                          const uint8_t *log_scale_flag,
                                          const void *log_scale_value);

fi_status VORUFI_CALL read_cfg_look(uint32_t binary_mode, const char *path, void *look_label,
                                    void *look_a, float *look_b, void *look_c, int32_t *look_d,
                                    uint8_t *look_flag_0, uint8_t *look_flag_1,
                                    uint8_t *look_flag_2, uint8_t *look_flag_3,
                                    uint8_t *look_flag_4, uint8_t *look_flag_5,
                                    uint8_t *look_flag_6, uint8_t *look_flag_h,
                                    uint8_t *look_flag_i, void *look_colors);
fi_status VORUFI_CALL write_cfg_look(uint32_t binary_mode, const char *path, const void *look_label,
                                     const void *look_a, const float *look_b, const void *look_c,
                                     const int32_t *look_d, const uint8_t *look_flag_0,
                                     const uint8_t *look_flag_1, const uint8_t *look_flag_2,
                                     const uint8_t *look_flag_3, const uint8_t *look_flag_4,
                                     const uint8_t *look_flag_5, const uint8_t *look_flag_6,
                                     const uint8_t *look_flag_h, const uint8_t *look_flag_i,
                                     const void *look_colors);

fi_status VORUFI_CALL read_cfg_multiply_const(uint32_t binary_mode, const char *path,
                                              float *multiply_const_a, void *multiply_const_b);
fi_status VORUFI_CALL write_cfg_multiply_const(uint32_t binary_mode, const char *path,
                                               const float *multiply_const_a,
                                               const void *multiply_const_b);

fi_status VORUFI_CALL read_cfg_normalize(uint32_t binary_mode, const char *path, void *normalize_a,
                                         float *normalize_b);
fi_status VORUFI_CALL write_cfg_normalize(uint32_t binary_mode, const char *path,
                                          const void *normalize_a, const float *normalize_b);

fi_status VORUFI_CALL read_cfg_overlay(uint32_t binary_mode, const char *path,
                                       uint8_t *overlay_flag, void *overlay_text);
fi_status VORUFI_CALL write_cfg_overlay(uint32_t binary_mode, const char *path,
                                        const uint8_t *overlay_flag, const void *overlay_text);

fi_status VORUFI_CALL read_cfg_package(uint32_t binary_mode, const char *path, int16_t *package);
fi_status VORUFI_CALL write_cfg_package(uint32_t binary_mode, const char *path,
                                        const int16_t *package);

fi_status VORUFI_CALL read_cfg_parameters(uint32_t binary_mode, const char *path,
                                          int16_t *parameters_a, int16_t *parameters_b,
                                          int16_t *parameters_c, int16_t *parameters_d,
                                          int16_t *parameters_e, int32_t *parameters_f,
                                          uint8_t *parameters_g, int16_t *parameters_h,
                                          float *parameters_i, float *workdist_a, float *workdist_b,
                                          float *parameters_l);
fi_status VORUFI_CALL write_cfg_parameters(uint32_t binary_mode, const char *path,
                                           const int16_t *parameters_a, const int16_t *parameters_b,
                                           const int16_t *parameters_c, const int16_t *parameters_d,
                                           const int16_t *parameters_e, const int32_t *parameters_f,
                                           const uint8_t *parameters_g, const int16_t *parameters_h,
                                           const float *parameters_i, const float *workdist_a,
                                           const float *workdist_b, const float *parameters_l);

fi_status VORUFI_CALL read_cfg_peak_gen(uint32_t binary_mode, const char *path, int16_t *peak_gen_a,
                                        int16_t *peak_gen_b, int32_t *peak_gen_c);
fi_status VORUFI_CALL write_cfg_peak_gen(uint32_t binary_mode, const char *path,
                                         const int16_t *peak_gen_a, const int16_t *peak_gen_b,
                                         const int32_t *peak_gen_c);

fi_status VORUFI_CALL read_cfg_preset(uint32_t binary_mode, const char *path, int32_t preset_index,
                                      uint8_t *preset_flag, int16_t *preset_mode,
                                      float *preset_value);
fi_status VORUFI_CALL write_cfg_preset(uint32_t binary_mode, const char *path, int32_t preset_index,
                                       const uint8_t *preset_flag, const int16_t *preset_mode,
                                       const float *preset_value);

fi_status VORUFI_CALL read_cfg_print_display(uint32_t binary_mode, const char *path,
                                             uint8_t *print_display_a, uint8_t *print_display_b);
fi_status VORUFI_CALL write_cfg_print_display(uint32_t binary_mode, const char *path,
                                              const uint8_t *print_display_a,
                                              const uint8_t *print_display_b);

fi_status VORUFI_CALL read_cfg_print_info(uint32_t binary_mode, const char *path,
                                          uint8_t *print_info_flag_0, uint8_t *print_info_flag_1,
                                          uint8_t *print_info_flag_2, uint8_t *print_info_flag_3,
                                          uint8_t *print_info_flag_4, uint8_t *print_info_flag_5,
                                          uint8_t *print_info_flag_6, uint8_t *print_info_flag_7,
                                          uint8_t *print_info_flag_8, uint8_t *print_info_flag_9,
                                          uint8_t *print_info_flag_10, uint8_t *print_info_flag_11,
                                          uint8_t *print_info_flag_12, float *print_info_a,
                                          float *print_info_b);

fi_status VORUFI_CALL
write_cfg_print_info(uint32_t binary_mode, const char *path, const uint8_t *print_info_flag_0,
                     const uint8_t *print_info_flag_1, const uint8_t *print_info_flag_2,
                     const uint8_t *print_info_flag_3, const uint8_t *print_info_flag_4,
                     const uint8_t *print_info_flag_5, const uint8_t *print_info_flag_6,
                     const uint8_t *print_info_flag_7, const uint8_t *print_info_flag_8,
                     const uint8_t *print_info_flag_9, const uint8_t *print_info_flag_10,
                     const uint8_t *print_info_flag_11, const uint8_t *print_info_flag_12,
                     const float *print_info_a, const float *print_info_b);

fi_status VORUFI_CALL read_cfg_print_oxide(uint32_t binary_mode, const char *path,
                                           uint8_t *print_oxide);
fi_status VORUFI_CALL write_cfg_print_oxide(uint32_t binary_mode, const char *path,
                                            const uint8_t *print_oxide);

fi_status VORUFI_CALL read_cfg_print_quant(uint32_t binary_mode, const char *path,
                                           uint8_t *print_quant_3, uint8_t *print_quant_4,
                                           uint8_t *print_quant_5, uint8_t *print_quant_6,
                                           uint8_t *print_quant_7);
fi_status VORUFI_CALL write_cfg_print_quant(uint32_t binary_mode, const char *path,
                                            const uint8_t *print_quant_3,
                                            const uint8_t *print_quant_4,
                                            const uint8_t *print_quant_5,
                                            const uint8_t *print_quant_6,
                                            const uint8_t *print_quant_7);

fi_status VORUFI_CALL read_cfg_print_results(uint32_t binary_mode, const char *path,
                                             uint8_t *print_results);
fi_status VORUFI_CALL write_cfg_print_results(uint32_t binary_mode, const char *path,
                                              const uint8_t *print_results);

fi_status VORUFI_CALL read_cfg_ratemeter(uint32_t binary_mode, const char *path, float *ratemeter_a,
                                         int16_t *ratemeter_b, void *ratemeter_c);
fi_status VORUFI_CALL write_cfg_ratemeter(uint32_t binary_mode, const char *path,
                                          const float *ratemeter_a, const int16_t *ratemeter_b,
                                          const void *ratemeter_c);

fi_status VORUFI_CALL read_cfg_ref_std(uint32_t binary_mode, const char *path,
                                       uint8_t *ref_std_flag, int16_t *ref_std_a,
                                       int16_t *ref_std_b);
fi_status VORUFI_CALL write_cfg_ref_std(uint32_t binary_mode, const char *path,
                                        const uint8_t *ref_std_flag, const int16_t *ref_std_a,
                                        const int16_t *ref_std_b);

fi_status VORUFI_CALL read_cfg_ref_std_info(uint32_t binary_mode, const char *path,
                                            int16_t *ref_std_count, void *ref_std_info_a,
                                            void *ref_std_info_b, void *ref_std_info_c);
fi_status VORUFI_CALL write_cfg_ref_std_info(uint32_t binary_mode, const char *path,
                                             const int16_t *ref_std_count,
                                             const void *ref_std_info_a, const void *ref_std_info_b,
                                             const void *ref_std_info_c);

fi_status VORUFI_CALL read_cfg_resolution(uint32_t binary_mode, const char *path, int32_t detector,
                                          float *resolution_table);
fi_status VORUFI_CALL write_cfg_resolution(uint32_t binary_mode, const char *path, int32_t detector,
                                           const float *resolution_table);

fi_status VORUFI_CALL read_cfg_samp_labels(uint32_t binary_mode, const char *path,
                                           void *sample_labels);
fi_status VORUFI_CALL write_cfg_samp_labels(uint32_t binary_mode, const char *path,
                                            const void *sample_labels);

fi_status VORUFI_CALL read_cfg_stage(uint32_t binary_mode, const char *path, void *stage_0,
                                     void *stage_1, void *stage_2, void *stage_3, void *stage_4);
fi_status VORUFI_CALL write_cfg_stage(uint32_t binary_mode, const char *path, const void *stage_0,
                                      const void *stage_1, const void *stage_2, const void *stage_3,
                                      const void *stage_4);

fi_status VORUFI_CALL read_cfg_stored_scale(uint32_t binary_mode, const char *path,
                                            uint8_t *stored_scale_flag,
                                            int16_t *stored_scale_value);
fi_status VORUFI_CALL write_cfg_stored_scale(uint32_t binary_mode, const char *path,
                                             const uint8_t *stored_scale_flag,
                                             const int16_t *stored_scale_value);

fi_status VORUFI_CALL read_cfg_sum_abs(uint32_t binary_mode, const char *path, uint8_t *sum_abs_a,
                                       uint8_t *sum_abs_b);
fi_status VORUFI_CALL write_cfg_sum_abs(uint32_t binary_mode, const char *path,
                                        const uint8_t *sum_abs_a, const uint8_t *sum_abs_b);

VORUFI_END_DECLS

#endif
