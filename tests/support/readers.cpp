// Every reader of the library, for the guard-byte tests and the fuzz
// target. A family adds a row for each reader it exports.
#include "support/test_support.h"

#include "vorufi/vorufi.h"

namespace vt {

namespace {
template <class T> T *as(void *const *b, int i) { return static_cast<T *>(b[i]); }
} // namespace

const std::vector<ReaderCall> &all_readers() {
    static const std::vector<ReaderCall> readers = {
        // Configuration file.
        {"read_cfg_auto_qxfs", {4096},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_auto_qxfs(m, p, b[0]);
         }},
        {"read_cfg_auto_setup", {1, 4, 2, 4, 1, 1, 1, 1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_auto_setup(m, p, as<uint8_t>(b, 0), b[1], as<int16_t>(b, 2),
                                        as<int32_t>(b, 3), as<uint8_t>(b, 4), as<uint8_t>(b, 5),
                                        as<uint8_t>(b, 6), as<uint8_t>(b, 7), as<uint8_t>(b, 8));
         }},
        {"read_cfg_auto_spectrum", {1, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_auto_spectrum(m, p, as<uint8_t>(b, 0), b[1]);
         }},
        {"read_cfg_autoscaleb", {4, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_autoscaleb(m, p, as<int32_t>(b, 0), as<uint8_t>(b, 1));
         }},
        {"read_cfg_back", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_back(m, p, as<uint8_t>(b, 0));
         }},
        {"read_cfg_calib", {4, 4, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_calib(m, p, as<float>(b, 0), as<float>(b, 1), as<int16_t>(b, 2),
                                   as<int32_t>(b, 3));
         }},
        {"read_cfg_det_ev_adc", {4, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_det_ev_adc(m, p, as<int32_t>(b, 0), as<int32_t>(b, 1), as<float>(b, 2),
                                        as<float>(b, 3));
         }},
        {"read_cfg_det_package", {2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_det_package(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1));
         }},
        {"read_cfg_detect", {92, 16, 16},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_detect(m, p, 1, b[0], b[1], b[2]);
         }},
        {"read_cfg_detect (detector 2)", {92, 16, 16},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_detect(m, p, 2, b[0], b[1], b[2]);
         }},
        {"read_cfg_qmfeg", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_qmfeg(m, p, as<uint8_t>(b, 0));
         }},
        {"read_cfg_nilo3_detect", {112},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_nilo3_detect(m, p, 0, 0, 0, b[0]);
         }},
        {"read_cfg_nilo3_detect (bank 1, row 7, column 7)", {112},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_nilo3_detect(m, p, 1, 7, 7, b[0]);
         }},
        {"read_cfg_nilo3_dynamic", {14336},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_nilo3_dynamic(m, p, b[0]);
         }},
        {"read_cfg_nilo3_static", {80},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_nilo3_static(m, p, b[0]);
         }},
        {"read_cfg_esc_peak", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_esc_peak(m, p, as<uint8_t>(b, 0));
         }},
        {"read_cfg_grid", {1, 2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_grid(m, p, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2));
         }},
        {"read_cfg_iob_static", {84},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_iob_static(m, p, b[0]);
         }},
        {"read_cfg_last_path", {256},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_last_path(m, p, b[0]);
         }},
        {"read_cfg_log_scale", {1, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_log_scale(m, p, as<uint8_t>(b, 0), b[1]);
         }},
        {"read_cfg_look", {40, 4, 4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 64},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_look(m, p, b[0], b[1], as<float>(b, 2), b[3], as<int32_t>(b, 4),
                                  as<uint8_t>(b, 5), as<uint8_t>(b, 6), as<uint8_t>(b, 7),
                                  as<uint8_t>(b, 8), as<uint8_t>(b, 9), as<uint8_t>(b, 10),
                                  as<uint8_t>(b, 11), as<uint8_t>(b, 12), as<uint8_t>(b, 13),
                                  b[14]);
         }},
        {"read_cfg_multiply_const", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_multiply_const(m, p, as<float>(b, 0), b[1]);
         }},
        {"read_cfg_normalize", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_normalize(m, p, b[0], as<float>(b, 1));
         }},
        {"read_cfg_overlay", {1, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_overlay(m, p, as<uint8_t>(b, 0), b[1]);
         }},
        {"read_cfg_package", {2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_package(m, p, as<int16_t>(b, 0));
         }},
        {"read_cfg_parameters", {2, 2, 2, 2, 2, 4, 1, 2, 4, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_parameters(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1),
                                        as<int16_t>(b, 2), as<int16_t>(b, 3), as<int16_t>(b, 4),
                                        as<int32_t>(b, 5), as<uint8_t>(b, 6), as<int16_t>(b, 7),
                                        as<float>(b, 8), as<float>(b, 9), as<float>(b, 10),
                                        as<float>(b, 11));
         }},
        {"read_cfg_peak_gen", {2, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_peak_gen(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1),
                                      as<int32_t>(b, 2));
         }},
        {"read_cfg_preset", {1, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_preset(m, p, 0, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2));
         }},
        {"read_cfg_preset (index 1)", {1, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_preset(m, p, 1, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2));
         }},
        {"read_cfg_print_display", {1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_print_display(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1));
         }},
        {"read_cfg_print_info", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_print_info(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1),
                                        as<uint8_t>(b, 2), as<uint8_t>(b, 3), as<uint8_t>(b, 4),
                                        as<uint8_t>(b, 5), as<uint8_t>(b, 6), as<uint8_t>(b, 7),
                                        as<uint8_t>(b, 8), as<uint8_t>(b, 9), as<uint8_t>(b, 10),
                                        as<uint8_t>(b, 11), as<uint8_t>(b, 12), as<float>(b, 13),
                                        as<float>(b, 14));
         }},
        {"read_cfg_print_oxide", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_print_oxide(m, p, as<uint8_t>(b, 0));
         }},
        {"read_cfg_print_quant", {1, 1, 1, 1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_print_quant(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1),
                                         as<uint8_t>(b, 2), as<uint8_t>(b, 3), as<uint8_t>(b, 4));
         }},
        {"read_cfg_print_results", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_print_results(m, p, as<uint8_t>(b, 0));
         }},
        {"read_cfg_ratemeter", {4, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_ratemeter(m, p, as<float>(b, 0), as<int16_t>(b, 1), b[2]);
         }},
        {"read_cfg_ref_std", {1, 2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_ref_std(m, p, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2));
         }},
        {"read_cfg_ref_std_info", {2, 96, 96, 192},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_ref_std_info(m, p, as<int16_t>(b, 0), b[1], b[2], b[3]);
         }},
        {"read_cfg_resolution", {32},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_resolution(m, p, 1, as<float>(b, 0));
         }},
        {"read_cfg_resolution (detector 2)", {32},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_resolution(m, p, 2, as<float>(b, 0));
         }},
        {"read_cfg_samp_labels", {240},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_samp_labels(m, p, b[0]);
         }},
        {"read_cfg_stage", {4, 4, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_stage(m, p, b[0], b[1], b[2], b[3], b[4]);
         }},
        {"read_cfg_stored_scale", {1, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_stored_scale(m, p, as<uint8_t>(b, 0), as<int16_t>(b, 1));
         }},
        {"read_cfg_sum_abs", {1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_cfg_sum_abs(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1));
         }},
        {"csp_read_cfg_evch", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return csp_read_cfg_evch(m, p, as<float>(b, 0));
         }},
        {"read_spc_data", {2, 4 * MAX_CHANNELS},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_data(m, p, as<int16_t>(b, 0), as<int32_t>(b, 1));
         }},
        {"read_spc_parameters", {92, 4, 4, 2, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_parameters(m, p, b[0], as<int32_t>(b, 1), as<float>(b, 2),
                                        as<int16_t>(b, 3), as<float>(b, 4), b[5], b[6]);
         }},
        {"read_spc_parameters2", {92, 4, 4, 2, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_parameters2(m, p, b[0], as<float>(b, 1), as<float>(b, 2),
                                         as<int16_t>(b, 3), as<float>(b, 4), b[5], b[6]);
         }},
        // Spectrum labels, element lists and analyzer blocks.
        {"read_spc_spect_label", {256},
         [](uint32_t m, const char *p, void *const *b) { return read_spc_spect_label(m, p, b[0]); }},
        {"read_spc_disp_labels", {2, 320, 20, 40},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_disp_labels(m, p, as<int16_t>(b, 0), b[1], as<int16_t>(b, 2), b[3]);
         }},
        {"read_spc_xrf_parm", {2, 2, 4, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_xrf_parm(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2),
                                      as<int16_t>(b, 3));
         }},
        {"read_spc_mdx_parm", {4, 4},
         [](uint32_t m, const char *p, void *const *b) { return read_spc_mdx_parm(m, p, b[0], b[1]); }},
        {"read_spc_zlist", {2, 96, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_spc_zlist(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2));
         }},
        {"read_analyzer_type", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_analyzer_type(m, p, as<int32_t>(b, 0));
         }},
        {"read_escape_removed", {2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_escape_removed(m, p, as<int16_t>(b, 0));
         }},
        {"read_spc_filename", {256},
         [](uint32_t, const char *p, void *const *b) { return read_spc_filename(p, b[0]); }},
        // Spectrum analysis sections, at their spectrum offsets, and the
        // region-of-interest block where the configuration file keeps it.
        {"read_background", {2, 4, 4, 4, 4, 128},
         [](uint32_t m, const char *p, void *const *b) {
             return read_background(m, p, SPC_BACKGROUND_OFFSET, as<int16_t>(b, 0), b[1], b[2],
                                    b[3], b[4], b[5]);
         }},
        {"read_bg_percents", {256},
         [](uint32_t m, const char *p, void *const *b) {
             return read_bg_percents(m, p, SPC_BG_PERCENTS_OFFSET, as<float>(b, 0));
         }},
        {"read_concen_bg", {1, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_concen_bg(m, p, SPC_CONCEN_BG_OFFSET, as<uint8_t>(b, 0), b[1], b[2]);
         }},
        {"read_peak_id", {2, 96, 96, 192, 192, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_peak_id(m, p, SPC_PEAK_ID_OFFSET, as<int16_t>(b, 0), as<int16_t>(b, 1),
                                 as<int16_t>(b, 2), b[3], b[4], as<int16_t>(b, 5));
         }},
        {"read_rois", {2, 96, 96, 96, 384, 96, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_rois(m, SPC_ROI_OFFSET, p, as<int16_t>(b, 0), as<int16_t>(b, 1),
                              as<int16_t>(b, 2), as<int16_t>(b, 3), b[4], as<int16_t>(b, 5),
                              as<int16_t>(b, 6));
         }},
        {"read_rois at 1150", {2, 96, 96, 96, 384, 96, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_rois(m, 1150, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2),
                              as<int16_t>(b, 3), b[4], as<int16_t>(b, 5), as<int16_t>(b, 6));
         }},
        {"read_item", {300},
         [](uint32_t m, const char *p, void *const *b) { return read_item(m, p, b[0], 300, 20100); }},
        {"read_item of a negative size", {4},
         [](uint32_t m, const char *p, void *const *b) { return read_item(m, p, b[0], -4, 16); }},
        // Project data.
        {"read_spr_ProjName", {256},
         [](uint32_t, const char *p, void *const *b) { return read_spr_ProjName(p, b[0]); }},
        {"read_spr_root", {256},
         [](uint32_t, const char *p, void *const *b) { return read_spr_root(p, b[0]); }},
        {"read_spr_esig", {112},
         [](uint32_t, const char *p, void *const *b) { return read_spr_esig(p, b[0]); }},
        {"read_spr_QuantFlag", {2},
         [](uint32_t, const char *p, void *const *b) { return read_spr_QuantFlag(p, as<int16_t>(b, 0)); }},
        {"read_spr_NumQuantLines", {4},
         [](uint32_t, const char *p, void *const *b) {
             return read_spr_NumQuantLines(p, as<int32_t>(b, 0));
         }},
        {"read_spr_QuantResult", {256},
         [](uint32_t, const char *p, void *const *b) { return read_spr_QuantResult(p, b[0], 7); }},
        // Quantification file.
        {"read_qzf_omitted_elems", {2, 96, 40},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_omitted_elems(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1),
                                           as<float>(b, 2));
         }},
        {"read_qzf_peak_parm", {2, 96, 40},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_peak_parm(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2));
         }},
        {"read_qzf_peak_strips", {96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_peak_strips(m, p, as<int16_t>(b, 0));
         }},
        {"read_qzf_peak_to_back", {2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_peak_to_back(m, p, as<int16_t>(b, 0), as<float>(b, 1));
         }},
        {"read_qzf_match_filename", {96},
         [](uint32_t m, const char *p, void *const *b) { return read_qzf_match_filename(m, p, b[0]); }},
        {"read_qzf_match_elements", {48, 48, 96, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_match_elements(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1),
                                            as<float>(b, 2), as<int16_t>(b, 3), as<float>(b, 4));
         }},
        {"read_qzf_coat", {2, 4, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_coat(m, p, as<int16_t>(b, 0), as<float>(b, 1), as<uint8_t>(b, 2));
         }},
        {"read_qzf_num_o_atoms", {2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_num_o_atoms(m, p, as<int16_t>(b, 0));
         }},
        {"read_qzf_light_elem_corr", {4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_light_elem_corr(m, p, as<float>(b, 0), as<float>(b, 1), as<float>(b, 2));
         }},
        {"read_qzf_elem_shell_trans", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_elem_shell_trans(m, p, as<uint8_t>(b, 0));
         }},
        {"read_qzf_methods", {2, 2, 2, 2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_methods(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2),
                                     as<int16_t>(b, 3), as<int16_t>(b, 4));
         }},
        {"read_qzf_norm_percent", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_norm_percent(m, p, as<float>(b, 0));
         }},
        {"read_qzf_simul", {2, 2, 16, 16, 1200},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_simul(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), b[2], b[3], b[4]);
         }},
        {"read_qzf_zaf", {2, 48, 48},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_zaf(m, p, as<int16_t>(b, 0), b[1], b[2]);
         }},
        {"read_qzf_pei_table", {2, 192},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_pei_table(m, p, as<int16_t>(b, 0), b[1]);
         }},
        {"read_qzf_standards", {2, 48, 48, 96, 96, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_standards(m, p, as<int16_t>(b, 0), b[1], b[2], b[3], b[4],
                                       as<float>(b, 5));
         }},
        {"read_qzf_std_table", {2, 192},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_std_table(m, p, as<int16_t>(b, 0), b[1]);
         }},
        {"read_qzf_known_conc", {2, 48, 48, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_known_conc(m, p, as<int16_t>(b, 0), b[1], b[2], b[3]);
         }},
        {"read_qzf_int_ratio", {2, 2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return read_qzf_int_ratio(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2));
         }},
        // Standards file.
        {"read_std_method", {2},
         [](uint32_t m, const char *p, void *const *b) { return read_std_method(m, p, as<int16_t>(b, 0)); }},
        {"read_std_table", {4, 4, 4, 4, STD_VALUES_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             return read_std_table(m, p, b[0], b[1], b[2], b[3], b[4]);
         }},
        // SEM parameter file.
        {"read_sem_params", {SEM_RECORD_SIZE},
         [](uint32_t m, const char *p, void *const *b) { return read_sem_params(m, p, b[0]); }},
        // Results file, through a descriptor on the existing file.
        {"read_dat_zlist", {2, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_LONG_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             int32_t d = 0;
             open_dat(m, p, &d, 1);
             fi_status status = read_dat_zlist(d, as<int16_t>(b, 0), b[1], b[2], b[3]);
             close_dat(d);
             return status;
         }},
        // Element and scan tables.
        {"read_eng_table",
         {2, 2 * ENG_MAX_ENTRIES, ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE,
          ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             return read_eng_table(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), b[2], b[3]);
         }},
        {"read_oxide_table", {OXIDE_TABLE_SIZE},
         [](uint32_t m, const char *p, void *const *b) { return read_oxide_table(m, p, b[0]); }},
        {"read_pei_table", {4, 4, 4, PEI_BLOCK_SIZE, 4 * PEI_VALUES},
         [](uint32_t m, const char *p, void *const *b) {
             return read_pei_table(m, p, as<float>(b, 0), b[1], b[2], b[3], as<float>(b, 4));
         }},
        {"read_extscan_params", {EXTSCAN_RECORD_SIZE},
         [](uint32_t m, const char *p, void *const *b) { return read_extscan_params(m, p, b[0]); }},
    };
    return readers;
}

} // namespace vt
