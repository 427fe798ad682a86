// The configuration exports: each opens the file as its section says and
// runs the section (cfg/sections.h) on it.
#include "cfg/sections.h"
#include "vorufi/cfg.h"

using namespace vorufi::cfg;

namespace {

// The evch pair alone uses handle access, exclusively.
using vorufi::platform::Access;
using vorufi::platform::Disposition;
constexpr vorufi::frame::Opening evch_read =
    vorufi::frame::handle(Access::read, Disposition::open_existing);
constexpr vorufi::frame::Opening evch_write =
    vorufi::frame::handle(Access::write, Disposition::open_existing);

// The record index outside 0..127 touches nothing: no file is opened.
fi_status read_nilo3_detect(uint32_t m, const char *path, int32_t bank, int32_t row, int32_t column,
                            void *record) {
    const int index = nilo3_record_index(bank, row, column);
    if (index < 0)
        return FI_OPEN_FAILED;
    return vorufi::frame::with_file(
        read_only, path, m, [&](File &file) { return read_nilo3_record(file, index, record); });
}
fi_status write_nilo3_detect(uint32_t m, const char *path, int32_t bank, int32_t row,
                             int32_t column, const void *record) {
    const int index = nilo3_record_index(bank, row, column);
    if (index < 0)
        return FI_OPEN_FAILED;
    return vorufi::frame::with_file(
        read_write, path, m, [&](File &file) { return write_nilo3_record(file, index, record); });
}

} // namespace

extern "C" {

fi_status VORUFI_CALL create_def_cfg(uint32_t m, const char *path, uint32_t header_value) {
    return vorufi::frame::guarded([&] {
        const DefaultInputs inputs = gather_default_inputs(path); // before the file is touched
        return vorufi::frame::with_file(create_in_place, path, m, [&](File &file) {
            return write_default_cfg(file, header_value, inputs);
        });
    });
}

fi_status VORUFI_CALL csp_create_def_cfg(uint32_t m, const char *path, uint32_t header_value) {
    return vorufi::frame::with_file(create_in_place, path, m, [&](File &file) {
        return write_csp_default_cfg(file, header_value);
    });
}

fi_status VORUFI_CALL csp_read_cfg_evch(uint32_t, const char *path, float *evch_out) {
    return vorufi::frame::with_file(
        evch_read, path, 0, [&](File &file) { return read_evch(file, evch_out); });
}

fi_status VORUFI_CALL csp_write_cfg_evch(uint32_t, const char *path, float evch_in) {
    return vorufi::frame::with_file(
        evch_write, path, 0, [&](File &file) { return write_evch(file, evch_in); });
}

fi_status VORUFI_CALL read_cfg_auto_qxfs(uint32_t m, const char *path, void *auto_qxfs) {
    return run_read(sections::auto_qxfs, m, path, {auto_qxfs});
}
fi_status VORUFI_CALL write_cfg_auto_qxfs(uint32_t m, const char *path, const void *auto_qxfs) {
    return run_write(sections::auto_qxfs, m, path, {auto_qxfs});
}
fi_status VORUFI_CALL read_cfg_auto_setup(uint32_t m, const char *path, uint8_t *auto_setup_a,
                                          void *auto_setup_b, int16_t *auto_setup_c,
                                          int32_t *auto_setup_d, uint8_t *auto_setup_flag_0,
                                          uint8_t *auto_setup_flag_1, uint8_t *auto_setup_flag_2,
                                          uint8_t *auto_setup_flag_3, uint8_t *auto_setup_flag_4) {
    return run_read(sections::auto_setup, m, path,
                    {auto_setup_a, auto_setup_b, auto_setup_c, auto_setup_d, auto_setup_flag_0,
                     auto_setup_flag_1, auto_setup_flag_2, auto_setup_flag_3, auto_setup_flag_4});
}
fi_status VORUFI_CALL write_cfg_auto_setup(
    uint32_t m, const char *path, const uint8_t *auto_setup_a, const void *auto_setup_b,
    const int16_t *auto_setup_c, const int32_t *auto_setup_d, const uint8_t *auto_setup_flag_0,
    const uint8_t *auto_setup_flag_1, const uint8_t *auto_setup_flag_2,
    const uint8_t *auto_setup_flag_3, const uint8_t *auto_setup_flag_4) {
    return run_write(sections::auto_setup, m, path,
                     {auto_setup_a, auto_setup_b, auto_setup_c, auto_setup_d, auto_setup_flag_0,
                      auto_setup_flag_1, auto_setup_flag_2, auto_setup_flag_3, auto_setup_flag_4});
}
fi_status VORUFI_CALL read_cfg_auto_spectrum(uint32_t m, const char *path,
                                             uint8_t *auto_spectrum_flag,
                                             void *auto_spectrum_name) {
    return run_read(sections::auto_spectrum, m, path, {auto_spectrum_flag, auto_spectrum_name});
}
fi_status VORUFI_CALL write_cfg_auto_spectrum(uint32_t m, const char *path,
                                              const uint8_t *auto_spectrum_flag,
                                              const void *auto_spectrum_name) {
    return run_write(sections::auto_spectrum, m, path, {auto_spectrum_flag, auto_spectrum_name});
}
fi_status VORUFI_CALL read_cfg_autoscaleb(uint32_t m, const char *path, int32_t *autoscale_value,
                                          uint8_t *autoscale_flag) {
    return run_read(sections::autoscaleb, m, path, {autoscale_value, autoscale_flag});
}
fi_status VORUFI_CALL write_cfg_autoscaleb(uint32_t m, const char *path,
                                           const int32_t *autoscale_value,
                                           const uint8_t *autoscale_flag) {
    return run_write(sections::autoscaleb, m, path, {autoscale_value, autoscale_flag});
}
fi_status VORUFI_CALL read_cfg_back(uint32_t m, const char *path, uint8_t *back_flag) {
    return run_read(sections::back, m, path, {back_flag});
}
fi_status VORUFI_CALL write_cfg_back(uint32_t m, const char *path, const uint8_t *back_flag) {
    return run_write(sections::back, m, path, {back_flag});
}
fi_status VORUFI_CALL read_cfg_calib(uint32_t m, const char *path, float *calib_a, float *calib_b,
                                     int16_t *calib_c, int32_t *calib_d) {
    return run_read(sections::calib, m, path, {calib_a, calib_b, calib_c, calib_d});
}
fi_status VORUFI_CALL write_cfg_calib(uint32_t m, const char *path, const float *calib_a,
                                      const float *calib_b, const int16_t *calib_c,
                                      const int32_t *calib_d) {
    return run_write(sections::calib, m, path, {calib_a, calib_b, calib_c, calib_d});
}
fi_status VORUFI_CALL read_cfg_det_ev_adc(uint32_t m, const char *path, int32_t *det_ev_adc_a,
                                          int32_t *det_ev_adc_b, float *det_ev_adc_c,
                                          float *det_ev_adc_d) {
    return run_read(sections::det_ev_adc, m, path,
                    {det_ev_adc_a, det_ev_adc_b, det_ev_adc_c, det_ev_adc_d});
}
fi_status VORUFI_CALL write_cfg_det_ev_adc(uint32_t m, const char *path,
                                           const int32_t *det_ev_adc_a, const int32_t *det_ev_adc_b,
                                           const float *det_ev_adc_c, const float *det_ev_adc_d) {
    return run_write(sections::det_ev_adc, m, path,
                     {det_ev_adc_a, det_ev_adc_b, det_ev_adc_c, det_ev_adc_d});
}
fi_status VORUFI_CALL read_cfg_det_package(uint32_t m, const char *path, int16_t *det_package_a,
                                           int16_t *det_package_b) {
    return run_read(sections::det_package, m, path, {det_package_a, det_package_b});
}
fi_status VORUFI_CALL write_cfg_det_package(uint32_t m, const char *path,
                                            const int16_t *det_package_a,
                                            const int16_t *det_package_b) {
    return run_write(sections::det_package, m, path, {det_package_a, det_package_b});
}
fi_status VORUFI_CALL read_cfg_detect(uint32_t m, const char *path, int32_t detector,
                                      void *detector_record, void *detector_table_a,
                                      void *detector_table_b) {
    return run_read(sections::detect(static_cast<int16_t>(detector)), m, path,
                    {detector_record, detector_table_a, detector_table_b});
}
fi_status VORUFI_CALL write_cfg_detect(uint32_t m, const char *path, int32_t detector,
                                       const void *detector_record, const void *detector_table_a,
                                       const void *detector_table_b) {
    return run_write(sections::detect(static_cast<int16_t>(detector)), m, path,
                     {detector_record, detector_table_a, detector_table_b});
}
fi_status VORUFI_CALL read_cfg_qmfeg(uint32_t m, const char *path, uint8_t *qmfeg) {
    return run_read(sections::qmfeg, m, path, {qmfeg});
}
fi_status VORUFI_CALL write_cfg_qmfeg(uint32_t m, const char *path, const uint8_t *qmfeg) {
    return run_write(sections::qmfeg, m, path, {qmfeg});
}
fi_status VORUFI_CALL read_cfg_nilo3_detect(uint32_t m, const char *path, int32_t bank, int32_t row,
                                            int32_t column, void *record) {
    return read_nilo3_detect(m, path, bank, row, column, record);
}
fi_status VORUFI_CALL write_cfg_nilo3_detect(uint32_t m, const char *path, int32_t bank,
                                             int32_t row, int32_t column, const void *record) {
    return write_nilo3_detect(m, path, bank, row, column, record);
}
fi_status VORUFI_CALL read_cfg_nilo3_dynamic(uint32_t m, const char *path, void *nilo3_table) {
    return run_read(sections::nilo3_dynamic, m, path, {nilo3_table});
}
fi_status VORUFI_CALL write_cfg_nilo3_dynamic(uint32_t m, const char *path,
                                              const void *nilo3_table) {
    return run_write(sections::nilo3_dynamic, m, path, {nilo3_table});
}
fi_status VORUFI_CALL read_cfg_nilo3_static(uint32_t m, const char *path, void *nilo3_static) {
    return run_read(sections::nilo3_static, m, path, {nilo3_static});
}
fi_status VORUFI_CALL write_cfg_nilo3_static(uint32_t m, const char *path,
                                             const void *nilo3_static) {
    return run_write(sections::nilo3_static, m, path, {nilo3_static});
}
fi_status VORUFI_CALL read_cfg_esc_peak(uint32_t m, const char *path, uint8_t *esc_peak) {
    return run_read(sections::esc_peak, m, path, {esc_peak});
}
fi_status VORUFI_CALL write_cfg_esc_peak(uint32_t m, const char *path, const uint8_t *esc_peak) {
    return run_write(sections::esc_peak, m, path, {esc_peak});
}
fi_status VORUFI_CALL read_cfg_grid(uint32_t m, const char *path, uint8_t *grid_flag,
                                    int16_t *grid_a, int16_t *grid_b) {
    return run_read(sections::grid, m, path, {grid_flag, grid_a, grid_b});
}
fi_status VORUFI_CALL write_cfg_grid(uint32_t m, const char *path, const uint8_t *grid_flag,
                                     const int16_t *grid_a, const int16_t *grid_b) {
    return run_write(sections::grid, m, path, {grid_flag, grid_a, grid_b});
}
fi_status VORUFI_CALL read_cfg_iob_static(uint32_t m, const char *path, void *iob_static) {
    return run_read(sections::iob_static, m, path, {iob_static});
}
fi_status VORUFI_CALL write_cfg_iob_static(uint32_t m, const char *path, const void *iob_static) {
    return run_write(sections::iob_static, m, path, {iob_static});
}
fi_status VORUFI_CALL read_cfg_last_path(uint32_t m, const char *path, void *last_path) {
    return run_read(sections::last_path, m, path, {last_path});
}
fi_status VORUFI_CALL write_cfg_last_path(uint32_t m, const char *path, const void *last_path) {
    return run_write(sections::last_path, m, path, {last_path});
}
fi_status VORUFI_CALL read_cfg_log_scale(uint32_t m, const char *path, uint8_t *log_scale_flag,
                                         void *log_scale_value) {
    return run_read(sections::log_scale, m, path, {log_scale_flag, log_scale_value});
}
fi_status VORUFI_CALL write_cfg_log_scale(uint32_t m, const char *path,
                                          const uint8_t *log_scale_flag,
                                          const void *log_scale_value) {
    return run_write(sections::log_scale, m, path, {log_scale_flag, log_scale_value});
}
fi_status VORUFI_CALL read_cfg_look(uint32_t m, const char *path, void *look_label, void *look_a,
                                    float *look_b, void *look_c, int32_t *look_d,
                                    uint8_t *look_flag_0, uint8_t *look_flag_1,
                                    uint8_t *look_flag_2, uint8_t *look_flag_3,
                                    uint8_t *look_flag_4, uint8_t *look_flag_5,
                                    uint8_t *look_flag_6, uint8_t *look_flag_h,
                                    uint8_t *look_flag_i, void *look_colors) {
    return run_read(sections::look, m, path,
                    {look_label, look_a, look_b, look_c, look_d, look_flag_0, look_flag_1,
                     look_flag_2, look_flag_3, look_flag_4, look_flag_5, look_flag_6, look_flag_h,
                     look_flag_i, look_colors});
}
fi_status VORUFI_CALL write_cfg_look(uint32_t m, const char *path, const void *look_label,
                                     const void *look_a, const float *look_b, const void *look_c,
                                     const int32_t *look_d, const uint8_t *look_flag_0,
                                     const uint8_t *look_flag_1, const uint8_t *look_flag_2,
                                     const uint8_t *look_flag_3, const uint8_t *look_flag_4,
                                     const uint8_t *look_flag_5, const uint8_t *look_flag_6,
                                     const uint8_t *look_flag_h, const uint8_t *look_flag_i,
                                     const void *look_colors) {
    return run_write(sections::look, m, path,
                     {look_label, look_a, look_b, look_c, look_d, look_flag_0, look_flag_1,
                      look_flag_2, look_flag_3, look_flag_4, look_flag_5, look_flag_6, look_flag_h,
                      look_flag_i, look_colors});
}
fi_status VORUFI_CALL read_cfg_multiply_const(uint32_t m, const char *path, float *multiply_const_a,
                                              void *multiply_const_b) {
    return run_read(sections::multiply_const, m, path, {multiply_const_a, multiply_const_b});
}
fi_status VORUFI_CALL write_cfg_multiply_const(uint32_t m, const char *path,
                                               const float *multiply_const_a,
                                               const void *multiply_const_b) {
    return run_write(sections::multiply_const, m, path, {multiply_const_a, multiply_const_b});
}
fi_status VORUFI_CALL read_cfg_normalize(uint32_t m, const char *path, void *normalize_a,
                                         float *normalize_b) {
    return run_read(sections::normalize, m, path, {normalize_a, normalize_b});
}
fi_status VORUFI_CALL write_cfg_normalize(uint32_t m, const char *path, const void *normalize_a,
                                          const float *normalize_b) {
    return run_write(sections::normalize, m, path, {normalize_a, normalize_b});
}
fi_status VORUFI_CALL read_cfg_overlay(uint32_t m, const char *path, uint8_t *overlay_flag,
                                       void *overlay_text) {
    return run_read(sections::overlay, m, path, {overlay_flag, overlay_text});
}
fi_status VORUFI_CALL write_cfg_overlay(uint32_t m, const char *path, const uint8_t *overlay_flag,
                                        const void *overlay_text) {
    return run_write(sections::overlay, m, path, {overlay_flag, overlay_text});
}
fi_status VORUFI_CALL read_cfg_package(uint32_t m, const char *path, int16_t *package) {
    return run_read(sections::package, m, path, {package});
}
fi_status VORUFI_CALL write_cfg_package(uint32_t m, const char *path, const int16_t *package) {
    return run_write(sections::package, m, path, {package});
}
fi_status VORUFI_CALL read_cfg_parameters(uint32_t m, const char *path, int16_t *parameters_a,
                                          int16_t *parameters_b, int16_t *parameters_c,
                                          int16_t *parameters_d, int16_t *parameters_e,
                                          int32_t *parameters_f, uint8_t *parameters_g,
                                          int16_t *parameters_h, float *parameters_i,
                                          float *workdist_a, float *workdist_b,
                                          float *parameters_l) {
    return run_read(sections::parameters, m, path,
                    {parameters_a, parameters_b, parameters_c, parameters_d, parameters_e,
                     parameters_f, parameters_g, parameters_h, parameters_i, workdist_a, workdist_b,
                     parameters_l});
}
fi_status VORUFI_CALL write_cfg_parameters(uint32_t m, const char *path,
                                           const int16_t *parameters_a, const int16_t *parameters_b,
                                           const int16_t *parameters_c, const int16_t *parameters_d,
                                           const int16_t *parameters_e, const int32_t *parameters_f,
                                           const uint8_t *parameters_g, const int16_t *parameters_h,
                                           const float *parameters_i, const float *workdist_a,
                                           const float *workdist_b, const float *parameters_l) {
    return run_write(sections::parameters, m, path,
                     {parameters_a, parameters_b, parameters_c, parameters_d, parameters_e,
                      parameters_f, parameters_g, parameters_h, parameters_i, workdist_a,
                      workdist_b, parameters_l});
}
fi_status VORUFI_CALL read_cfg_peak_gen(uint32_t m, const char *path, int16_t *peak_gen_a,
                                        int16_t *peak_gen_b, int32_t *peak_gen_c) {
    return run_read(sections::peak_gen, m, path, {peak_gen_a, peak_gen_b, peak_gen_c});
}
fi_status VORUFI_CALL write_cfg_peak_gen(uint32_t m, const char *path, const int16_t *peak_gen_a,
                                         const int16_t *peak_gen_b, const int32_t *peak_gen_c) {
    return run_write(sections::peak_gen, m, path, {peak_gen_a, peak_gen_b, peak_gen_c});
}
fi_status VORUFI_CALL read_cfg_preset(uint32_t m, const char *path, int32_t preset_index,
                                      uint8_t *preset_flag, int16_t *preset_mode,
                                      float *preset_value) {
    return run_read(sections::preset(static_cast<int16_t>(preset_index)), m, path,
                    {preset_flag, preset_mode, preset_value});
}
fi_status VORUFI_CALL write_cfg_preset(uint32_t m, const char *path, int32_t preset_index,
                                       const uint8_t *preset_flag, const int16_t *preset_mode,
                                       const float *preset_value) {
    return run_write(sections::preset(static_cast<int16_t>(preset_index)), m, path,
                     {preset_flag, preset_mode, preset_value});
}
fi_status VORUFI_CALL read_cfg_print_display(uint32_t m, const char *path, uint8_t *print_display_a,
                                             uint8_t *print_display_b) {
    return run_read(sections::print_display, m, path, {print_display_a, print_display_b});
}
fi_status VORUFI_CALL write_cfg_print_display(uint32_t m, const char *path,
                                              const uint8_t *print_display_a,
                                              const uint8_t *print_display_b) {
    return run_write(sections::print_display, m, path, {print_display_a, print_display_b});
}
fi_status VORUFI_CALL read_cfg_print_info(uint32_t m, const char *path, uint8_t *print_info_flag_0,
                                          uint8_t *print_info_flag_1, uint8_t *print_info_flag_2,
                                          uint8_t *print_info_flag_3, uint8_t *print_info_flag_4,
                                          uint8_t *print_info_flag_5, uint8_t *print_info_flag_6,
                                          uint8_t *print_info_flag_7, uint8_t *print_info_flag_8,
                                          uint8_t *print_info_flag_9, uint8_t *print_info_flag_10,
                                          uint8_t *print_info_flag_11, uint8_t *print_info_flag_12,
                                          float *print_info_a, float *print_info_b) {
    return run_read(sections::print_info, m, path,
                    {print_info_flag_0, print_info_flag_1, print_info_flag_2, print_info_flag_3,
                     print_info_flag_4, print_info_flag_5, print_info_flag_6, print_info_flag_7,
                     print_info_flag_8, print_info_flag_9, print_info_flag_10, print_info_flag_11,
                     print_info_flag_12, print_info_a, print_info_b});
}
fi_status VORUFI_CALL
write_cfg_print_info(uint32_t m, const char *path, const uint8_t *print_info_flag_0,
                     const uint8_t *print_info_flag_1, const uint8_t *print_info_flag_2,
                     const uint8_t *print_info_flag_3, const uint8_t *print_info_flag_4,
                     const uint8_t *print_info_flag_5, const uint8_t *print_info_flag_6,
                     const uint8_t *print_info_flag_7, const uint8_t *print_info_flag_8,
                     const uint8_t *print_info_flag_9, const uint8_t *print_info_flag_10,
                     const uint8_t *print_info_flag_11, const uint8_t *print_info_flag_12,
                     const float *print_info_a, const float *print_info_b) {
    return run_write(sections::print_info, m, path,
                     {print_info_flag_0, print_info_flag_1, print_info_flag_2, print_info_flag_3,
                      print_info_flag_4, print_info_flag_5, print_info_flag_6, print_info_flag_7,
                      print_info_flag_8, print_info_flag_9, print_info_flag_10, print_info_flag_11,
                      print_info_flag_12, print_info_a, print_info_b});
}
fi_status VORUFI_CALL read_cfg_print_oxide(uint32_t m, const char *path, uint8_t *print_oxide) {
    return run_read(sections::print_oxide, m, path, {print_oxide});
}
fi_status VORUFI_CALL write_cfg_print_oxide(uint32_t m, const char *path,
                                            const uint8_t *print_oxide) {
    return run_write(sections::print_oxide, m, path, {print_oxide});
}
fi_status VORUFI_CALL read_cfg_print_quant(uint32_t m, const char *path, uint8_t *print_quant_3,
                                           uint8_t *print_quant_4, uint8_t *print_quant_5,
                                           uint8_t *print_quant_6, uint8_t *print_quant_7) {
    return run_read(sections::print_quant, m, path,
                    {print_quant_3, print_quant_4, print_quant_5, print_quant_6, print_quant_7});
}
fi_status VORUFI_CALL write_cfg_print_quant(
    uint32_t m, const char *path, const uint8_t *print_quant_3, const uint8_t *print_quant_4,
    const uint8_t *print_quant_5, const uint8_t *print_quant_6, const uint8_t *print_quant_7) {
    return run_write(sections::print_quant, m, path,
                     {print_quant_3, print_quant_4, print_quant_5, print_quant_6, print_quant_7});
}
fi_status VORUFI_CALL read_cfg_print_results(uint32_t m, const char *path, uint8_t *print_results) {
    return run_read(sections::print_results, m, path, {print_results});
}
fi_status VORUFI_CALL write_cfg_print_results(uint32_t m, const char *path,
                                              const uint8_t *print_results) {
    return run_write(sections::print_results, m, path, {print_results});
}
fi_status VORUFI_CALL read_cfg_ratemeter(uint32_t m, const char *path, float *ratemeter_a,
                                         int16_t *ratemeter_b, void *ratemeter_c) {
    return run_read(sections::ratemeter, m, path, {ratemeter_a, ratemeter_b, ratemeter_c});
}
fi_status VORUFI_CALL write_cfg_ratemeter(uint32_t m, const char *path, const float *ratemeter_a,
                                          const int16_t *ratemeter_b, const void *ratemeter_c) {
    return run_write(sections::ratemeter, m, path, {ratemeter_a, ratemeter_b, ratemeter_c});
}
fi_status VORUFI_CALL read_cfg_ref_std(uint32_t m, const char *path, uint8_t *ref_std_flag,
                                       int16_t *ref_std_a, int16_t *ref_std_b) {
    return run_read(sections::ref_std, m, path, {ref_std_flag, ref_std_a, ref_std_b});
}
fi_status VORUFI_CALL write_cfg_ref_std(uint32_t m, const char *path, const uint8_t *ref_std_flag,
                                        const int16_t *ref_std_a, const int16_t *ref_std_b) {
    return run_write(sections::ref_std, m, path, {ref_std_flag, ref_std_a, ref_std_b});
}
fi_status VORUFI_CALL read_cfg_ref_std_info(uint32_t m, const char *path, int16_t *ref_std_count,
                                            void *ref_std_info_a, void *ref_std_info_b,
                                            void *ref_std_info_c) {
    return run_read(sections::ref_std_info, m, path,
                    {ref_std_count, ref_std_info_a, ref_std_info_b, ref_std_info_c});
}
fi_status VORUFI_CALL write_cfg_ref_std_info(uint32_t m, const char *path,
                                             const int16_t *ref_std_count,
                                             const void *ref_std_info_a, const void *ref_std_info_b,
                                             const void *ref_std_info_c) {
    return run_write(sections::ref_std_info, m, path,
                     {ref_std_count, ref_std_info_a, ref_std_info_b, ref_std_info_c});
}
fi_status VORUFI_CALL read_cfg_resolution(uint32_t m, const char *path, int32_t detector,
                                          float *resolution_table) {
    return run_read(sections::resolution(static_cast<int16_t>(detector)), m, path,
                    {resolution_table});
}
fi_status VORUFI_CALL write_cfg_resolution(uint32_t m, const char *path, int32_t detector,
                                           const float *resolution_table) {
    return run_write(sections::resolution(static_cast<int16_t>(detector)), m, path,
                     {resolution_table});
}
fi_status VORUFI_CALL read_cfg_samp_labels(uint32_t m, const char *path, void *sample_labels) {
    return run_read(sections::samp_labels, m, path, {sample_labels});
}
fi_status VORUFI_CALL write_cfg_samp_labels(uint32_t m, const char *path,
                                            const void *sample_labels) {
    return run_write(sections::samp_labels, m, path, {sample_labels});
}
fi_status VORUFI_CALL read_cfg_stage(uint32_t m, const char *path, void *stage_0, void *stage_1,
                                     void *stage_2, void *stage_3, void *stage_4) {
    return run_read(sections::stage, m, path, {stage_0, stage_1, stage_2, stage_3, stage_4});
}
fi_status VORUFI_CALL write_cfg_stage(uint32_t m, const char *path, const void *stage_0,
                                      const void *stage_1, const void *stage_2, const void *stage_3,
                                      const void *stage_4) {
    return run_write(sections::stage, m, path, {stage_0, stage_1, stage_2, stage_3, stage_4});
}
fi_status VORUFI_CALL read_cfg_stored_scale(uint32_t m, const char *path,
                                            uint8_t *stored_scale_flag,
                                            int16_t *stored_scale_value) {
    return run_read(sections::stored_scale, m, path, {stored_scale_flag, stored_scale_value});
}
fi_status VORUFI_CALL write_cfg_stored_scale(uint32_t m, const char *path,
                                             const uint8_t *stored_scale_flag,
                                             const int16_t *stored_scale_value) {
    return run_write(sections::stored_scale, m, path, {stored_scale_flag, stored_scale_value});
}
fi_status VORUFI_CALL read_cfg_sum_abs(uint32_t m, const char *path, uint8_t *sum_abs_a,
                                       uint8_t *sum_abs_b) {
    return run_read(sections::sum_abs, m, path, {sum_abs_a, sum_abs_b});
}
fi_status VORUFI_CALL write_cfg_sum_abs(uint32_t m, const char *path, const uint8_t *sum_abs_a,
                                        const uint8_t *sum_abs_b) {
    return run_write(sections::sum_abs, m, path, {sum_abs_a, sum_abs_b});
}

} // extern "C"
