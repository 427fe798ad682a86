// Every writer of the library, for the fault-injection tests and the fuzz
// target. A family adds a row for each writer it exports, naming the
// places of its layout header that the writer moves.
#include "support/writers.h"

#include <algorithm>
#include <cstring>

#include "cfg/layout.h"
#include "dat/layout.h"
#include "qzf/layout.h"
#include "sem/layout.h"
#include "spc/layout.h"
#include "std/layout.h"
#include "tables/layout.h"
#include "vorufi/vorufi.h"

namespace vt {

namespace {

template <class T> T *as(void *const *b, int i) { return static_cast<T *>(b[i]); }
template <class T> T value(void *const *b, int i) {
    T v;
    std::memcpy(&v, b[i], sizeof v);
    return v;
}

// The header every creator lays down: the version, then header_value.
const std::vector<Span> header = {vorufi::standards::version, vorufi::standards::header_value};

std::vector<Span> with_defaults(std::vector<Span> spans,
                                std::span<const vorufi::frame::Default> defaults) {
    for (const auto &d : defaults) spans.push_back(d.place);
    return spans;
}

// A results-file block writer runs on a descriptor of its file, which
// open_dat makes when it is missing.
template <class Body> fi_status on_results_file(uint32_t m, const char *p, Body &&body) {
    int32_t d = 0;
    open_dat(m, p, &d, 1);
    fi_status status = body(d);
    close_dat(d);
    return status;
}

constexpr int kRowCells = 16;
constexpr int kCsvCells = 8;

} // namespace

const std::vector<WriterCall> &all_writers() {
    namespace cfg = vorufi::cfg;
    namespace qzf = vorufi::qzf;
    namespace spc = vorufi::spc;
    namespace dat = vorufi::dat;
    namespace sem = vorufi::sem;
    namespace tables = vorufi::tables;
    namespace standards = vorufi::standards;
    static const std::vector<WriterCall> writers = {
        // Header creator, under its three names.
        {"create_cfg", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_cfg(m, p, value<uint32_t>(b, 0));
         },
         header, Reach::spans, true},
        {"create_oxide", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_oxide(m, p, value<uint32_t>(b, 0));
         },
         header, Reach::spans, true},
        {"create_std", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_std(m, p, value<uint32_t>(b, 0));
         },
         header, Reach::spans, true},
        // Spectrum file core.
        {"create_spc", {4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_spc(m, p, value<uint32_t>(b, 0), b[1], b[2]);
         },
         {spc::version, spc::header_values, spc::item_c, spc::file_name}, Reach::spans, true},
        {"write_spc_data", {2, 4 * MAX_CHANNELS},
         [](uint32_t m, const char *p, void *const *b) {
             return write_spc_data(m, p, as<int16_t>(b, 0), as<int32_t>(b, 1));
         },
         {spc::data_end, spc::data_offset, spc::channel_count, spc::channels}},
        {"write_spc_parameters", {92, 4, 4, 2, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_spc_parameters(m, p, b[0], as<int32_t>(b, 1), as<float>(b, 2),
                                         as<int16_t>(b, 3), as<float>(b, 4), b[5], b[6]);
         },
         {spc::parameters_a_float, spc::parameters_a_int, spc::parameters_b_int, spc::parameters_c,
          spc::parameters_d, spc::parameters_e, spc::parameters_f, spc::parameters_block,
          spc::parameters_b_float}},
        {"write_spc_parameters2", {92, 4, 4, 2, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_spc_parameters2(m, p, b[0], as<float>(b, 1), as<float>(b, 2),
                                          as<int16_t>(b, 3), as<float>(b, 4), b[5], b[6]);
         },
         {spc::parameters_a_float, spc::parameters_a_int, spc::parameters_b_int, spc::parameters_c,
          spc::parameters_d, spc::parameters_e, spc::parameters_f, spc::parameters_block,
          spc::parameters_b_float}},
        // Spectrum file labels, element lists and analyzer blocks.
        {"write_spc_spect_label", {256},
         [](uint32_t m, const char *p, void *const *b) { return write_spc_spect_label(m, p, b[0]); },
         {spc::spect_label}},
        {"write_spc_disp_labels", {2, 320, 20, 40},
         [](uint32_t m, const char *p, void *const *b) {
             return write_spc_disp_labels(m, p, as<int16_t>(b, 0), b[1], as<int16_t>(b, 2), b[3]);
         },
         {spc::disp_label_count, spc::disp_label_text, spc::disp_label_a, spc::disp_label_b}},
        {"write_spc_xrf_parm", {2, 2, 4, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_spc_xrf_parm(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2),
                                       as<int16_t>(b, 3));
         },
         {spc::xrf_a, spc::xrf_b, spc::xrf_c, spc::xrf_d}},
        {"write_spc_mdx_parm", {4, 4},
         [](uint32_t m, const char *p, void *const *b) { return write_spc_mdx_parm(m, p, b[0], b[1]); },
         {spc::mdx_a, spc::mdx_b}},
        {"write_spc_zlist", {4, 96, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return write_spc_zlist(m, p, value<int32_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2));
         },
         {spc::z_list_flag, spc::z_list_count, spc::z_list_a, spc::z_list_b}},
        {"write_analyzer_type", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_analyzer_type(m, p, as<int32_t>(b, 0));
         },
         {spc::analyzer_type}},
        {"write_escape_removed", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_escape_removed(m, p, value<int32_t>(b, 0));
         },
         {spc::escape_removed}},
        // Spectrum analysis sections at their spectrum offsets, and the
        // region-of-interest block where the configuration file keeps it.
        {"write_background", {2, 4, 4, 4, 4, 128},
         [](uint32_t m, const char *p, void *const *b) {
             return write_background(m, p, SPC_BACKGROUND_OFFSET, as<int16_t>(b, 0), b[1], b[2],
                                     b[3], b[4], b[5]);
         },
         {spc::background_block}},
        {"write_bg_percents", {256},
         [](uint32_t m, const char *p, void *const *b) {
             return write_bg_percents(m, p, SPC_BG_PERCENTS_OFFSET, as<float>(b, 0));
         },
         {spc::bg_percents_block}},
        {"write_concen_bg", {1, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_concen_bg(m, p, SPC_CONCEN_BG_OFFSET, as<uint8_t>(b, 0), b[1], b[2]);
         },
         {spc::concen_bg_block}},
        {"write_peak_id", {2, 96, 96, 192, 192, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return write_peak_id(m, p, SPC_PEAK_ID_OFFSET, as<int16_t>(b, 0), as<int16_t>(b, 1),
                                  as<int16_t>(b, 2), b[3], b[4], as<int16_t>(b, 5));
         },
         {spc::peak_id_block}},
        // The writer zeroes unused labels in the array it is given: a copy,
        // so that the caller's input stays what the checks compare with.
        {"write_rois", {2, 96, 96, 96, 384, 96, 96},
         [](uint32_t m, const char *p, void *const *b) {
             uint8_t labels[384];
             std::memcpy(labels, b[4], sizeof labels);
             return write_rois(m, SPC_ROI_OFFSET, p, as<int16_t>(b, 0), as<int16_t>(b, 1),
                               as<int16_t>(b, 2), as<int16_t>(b, 3), labels, as<int16_t>(b, 5),
                               as<int16_t>(b, 6));
         },
         {spc::roi_block}},
        {"write_rois at 1150", {2, 96, 96, 96, 384, 96, 96},
         [](uint32_t m, const char *p, void *const *b) {
             uint8_t labels[384];
             std::memcpy(labels, b[4], sizeof labels);
             return write_rois(m, 1150, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2),
                               as<int16_t>(b, 3), labels, as<int16_t>(b, 5), as<int16_t>(b, 6));
         },
         {{1150, spc::roi_block.width}}},
        {"write_item", {300},
         [](uint32_t m, const char *p, void *const *b) { return write_item(m, p, b[0], 300, 20100); },
         {{20100, 300}}},
        {"write_item of a negative size", {4},
         [](uint32_t m, const char *p, void *const *b) { return write_item(m, p, b[0], -4, 16); },
         {}},
        // Project data.
        {"write_spr_projData", {256, 256},
         [](uint32_t, const char *p, void *const *b) { return write_spr_projData(p, b[0], b[1]); },
         {spc::proj_name, spc::proj_root, spc::quant_flag}},
        {"write_spr_esig", {112},
         [](uint32_t, const char *p, void *const *b) { return write_spr_esig(p, b[0]); },
         {spc::esig}},
        {"write_spr_QuantFlag", {},
         [](uint32_t, const char *p, void *const *) { return write_spr_QuantFlag(p); },
         {spc::quant_flag}},
        // The writer ends the text in the buffer it is given: a copy.
        {"write_spr_QuantResult", {256},
         [](uint32_t, const char *p, void *const *b) {
             char line[256];
             std::memcpy(line, b[0], sizeof line);
             return write_spr_QuantResult(p, line);
         },
         {}, Reach::appends},
        // The channel export makes its file anew.
        {"spc2csv", {4, 4 * MAX_CHANNELS},
         [](uint32_t, const char *p, void *const *b) {
             int32_t count = std::clamp<int32_t>(value<int32_t>(b, 0), -1, MAX_CHANNELS);
             return spc2csv(p, as<int32_t>(b, 1), count);
         },
         {}, Reach::anywhere, true},
        // Configuration file: the creators, then every section writer.
        {"create_def_cfg", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_def_cfg(m, p, value<uint32_t>(b, 0));
         },
         with_defaults({{0, cfg::zeroed_prefix}}, cfg::defaults), Reach::spans, true},
        {"csp_create_def_cfg", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return csp_create_def_cfg(m, p, value<uint32_t>(b, 0));
         },
         with_defaults({{0, cfg::zeroed_prefix}}, cfg::csp_defaults), Reach::spans, true},
        {"csp_write_cfg_evch", {4},
         [](uint32_t, const char *p, void *const *b) {
             return csp_write_cfg_evch(0, p, value<float>(b, 0));
         },
         {cfg::evch}},
        {"write_cfg_auto_qxfs", {4096},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_auto_qxfs(m, p, b[0]);
         },
         {cfg::auto_qxfs}},
        {"write_cfg_auto_setup", {1, 4, 2, 4, 1, 1, 1, 1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_auto_setup(m, p, as<uint8_t>(b, 0), b[1], as<int16_t>(b, 2), as<int32_t>(b, 3), as<uint8_t>(b, 4), as<uint8_t>(b, 5), as<uint8_t>(b, 6), as<uint8_t>(b, 7), as<uint8_t>(b, 8));
         },
         {cfg::auto_setup_a, cfg::auto_setup_b, cfg::auto_setup_c, cfg::auto_setup_d, cfg::auto_setup_flags}},
        {"write_cfg_auto_spectrum", {1, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_auto_spectrum(m, p, as<uint8_t>(b, 0), b[1]);
         },
         {cfg::auto_spectrum_flag, cfg::auto_spectrum_name}},
        {"write_cfg_autoscaleb", {4, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_autoscaleb(m, p, as<int32_t>(b, 0), as<uint8_t>(b, 1));
         },
         {cfg::autoscale_value, cfg::autoscale_flag}},
        {"write_cfg_back", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_back(m, p, as<uint8_t>(b, 0));
         },
         {cfg::back_flag}},
        {"write_cfg_calib", {4, 4, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_calib(m, p, as<float>(b, 0), as<float>(b, 1), as<int16_t>(b, 2), as<int32_t>(b, 3));
         },
         {cfg::calib_a, cfg::calib_b, cfg::calib_c, cfg::calib_d}},
        {"write_cfg_det_ev_adc", {4, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_det_ev_adc(m, p, as<int32_t>(b, 0), as<int32_t>(b, 1), as<float>(b, 2), as<float>(b, 3));
         },
         {cfg::det_ev_adc_a, cfg::det_ev_adc_b, cfg::det_ev_adc_c, cfg::det_ev_adc_d}},
        {"write_cfg_det_package", {2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_det_package(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1));
         },
         {cfg::det_package_a, cfg::det_package_b}},
        {"write_cfg_detect", {92, 16, 16},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_detect(m, p, 1, b[0], b[1], b[2]);
         },
         {cfg::detector_record_1, cfg::detector_table_a_1, cfg::detector_table_b_1}},
        {"write_cfg_detect (detector 2)", {92, 16, 16},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_detect(m, p, 2, b[0], b[1], b[2]);
         },
         {cfg::detector_record_2, cfg::detector_table_a_2, cfg::detector_table_b_2}},
        {"write_cfg_qmfeg", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_qmfeg(m, p, as<uint8_t>(b, 0));
         },
         {cfg::qmfeg}},
        {"write_cfg_nilo3_detect", {112},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_nilo3_detect(m, p, 0, 0, 0, b[0]);
         },
         {cfg::nilo3_table}},
        {"write_cfg_nilo3_detect (bank 1, row 7, column 7)", {112},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_nilo3_detect(m, p, 1, 7, 7, b[0]);
         },
         {cfg::nilo3_table}},
        {"write_cfg_nilo3_dynamic", {14336},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_nilo3_dynamic(m, p, b[0]);
         },
         {cfg::nilo3_table}},
        {"write_cfg_nilo3_static", {80},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_nilo3_static(m, p, b[0]);
         },
         {cfg::nilo3_static}},
        {"write_cfg_esc_peak", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_esc_peak(m, p, as<uint8_t>(b, 0));
         },
         {cfg::esc_peak}},
        {"write_cfg_grid", {1, 2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_grid(m, p, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2));
         },
         {cfg::grid_flag, cfg::grid_a, cfg::grid_b}},
        {"write_cfg_iob_static", {84},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_iob_static(m, p, b[0]);
         },
         {cfg::iob_static}},
        {"write_cfg_last_path", {256},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_last_path(m, p, b[0]);
         },
         {cfg::last_path}},
        {"write_cfg_log_scale", {1, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_log_scale(m, p, as<uint8_t>(b, 0), b[1]);
         },
         {cfg::log_scale_flag, cfg::log_scale_value}},
        {"write_cfg_look", {40, 4, 4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 64},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_look(m, p, b[0], b[1], as<float>(b, 2), b[3], as<int32_t>(b, 4), as<uint8_t>(b, 5), as<uint8_t>(b, 6), as<uint8_t>(b, 7), as<uint8_t>(b, 8), as<uint8_t>(b, 9), as<uint8_t>(b, 10), as<uint8_t>(b, 11), as<uint8_t>(b, 12), as<uint8_t>(b, 13), b[14]);
         },
         {cfg::look_flag_h, cfg::look_flag_i, cfg::look_label, cfg::look_a, cfg::look_b, cfg::look_c, cfg::look_d, cfg::look_flags, cfg::look_colors}},
        {"write_cfg_multiply_const", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_multiply_const(m, p, as<float>(b, 0), b[1]);
         },
         {cfg::multiply_const_a, cfg::multiply_const_b}},
        {"write_cfg_normalize", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_normalize(m, p, b[0], as<float>(b, 1));
         },
         {cfg::normalize_a, cfg::normalize_b}},
        {"write_cfg_overlay", {1, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_overlay(m, p, as<uint8_t>(b, 0), b[1]);
         },
         {cfg::overlay_flag, cfg::overlay_text}},
        {"write_cfg_package", {2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_package(m, p, as<int16_t>(b, 0));
         },
         {cfg::package}},
        {"write_cfg_parameters", {2, 2, 2, 2, 2, 4, 1, 2, 4, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_parameters(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2), as<int16_t>(b, 3), as<int16_t>(b, 4), as<int32_t>(b, 5), as<uint8_t>(b, 6), as<int16_t>(b, 7), as<float>(b, 8), as<float>(b, 9), as<float>(b, 10), as<float>(b, 11));
         },
         {cfg::parameters_a, cfg::parameters_b, cfg::parameters_c, cfg::parameters_d, cfg::parameters_e, cfg::parameters_f, cfg::parameters_g, cfg::parameters_h, cfg::parameters_i, cfg::workdist_a, cfg::workdist_b, cfg::parameters_l}},
        {"write_cfg_peak_gen", {2, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_peak_gen(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int32_t>(b, 2));
         },
         {cfg::peak_gen_a, cfg::peak_gen_b, cfg::peak_gen_c}},
        {"write_cfg_preset", {1, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_preset(m, p, 0, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2));
         },
         {cfg::preset_mode_0, cfg::preset_value_0, cfg::preset_flag_0}},
        {"write_cfg_preset (index 1)", {1, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_preset(m, p, 1, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2));
         },
         {cfg::preset_flag_1, cfg::preset_mode_1, cfg::preset_value_1}},
        {"write_cfg_print_display", {1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_print_display(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1));
         },
         {cfg::print_display_a, cfg::print_display_b}},
        {"write_cfg_print_info", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_print_info(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1), as<uint8_t>(b, 2), as<uint8_t>(b, 3), as<uint8_t>(b, 4), as<uint8_t>(b, 5), as<uint8_t>(b, 6), as<uint8_t>(b, 7), as<uint8_t>(b, 8), as<uint8_t>(b, 9), as<uint8_t>(b, 10), as<uint8_t>(b, 11), as<uint8_t>(b, 12), as<float>(b, 13), as<float>(b, 14));
         },
         {cfg::print_info_flags, cfg::print_info_a, cfg::print_info_b}},
        {"write_cfg_print_oxide", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_print_oxide(m, p, as<uint8_t>(b, 0));
         },
         {cfg::print_oxide}},
        {"write_cfg_print_quant", {1, 1, 1, 1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_print_quant(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1), as<uint8_t>(b, 2), as<uint8_t>(b, 3), as<uint8_t>(b, 4));
         },
         {cfg::print_quant_flags}},
        {"write_cfg_print_results", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_print_results(m, p, as<uint8_t>(b, 0));
         },
         {cfg::print_results}},
        {"write_cfg_ratemeter", {4, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_ratemeter(m, p, as<float>(b, 0), as<int16_t>(b, 1), b[2]);
         },
         {cfg::ratemeter_a, cfg::ratemeter_b, cfg::ratemeter_c}},
        {"write_cfg_ref_std", {1, 2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_ref_std(m, p, as<uint8_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2));
         },
         {cfg::ref_std_flag, cfg::ref_std_a, cfg::ref_std_b}},
        {"write_cfg_ref_std_info", {2, 96, 96, 192},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_ref_std_info(m, p, as<int16_t>(b, 0), b[1], b[2], b[3]);
         },
         {cfg::ref_std_count, cfg::ref_std_info_a, cfg::ref_std_info_b, cfg::ref_std_info_c}},
        {"write_cfg_resolution", {32},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_resolution(m, p, 1, as<float>(b, 0));
         },
         {{cfg::resolution_table_1.offset, cfg::resolution_own_bytes}}},
        {"write_cfg_resolution (detector 2)", {32},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_resolution(m, p, 2, as<float>(b, 0));
         },
         {{cfg::resolution_table_2.offset, cfg::resolution_own_bytes}}},
        {"write_cfg_samp_labels", {240},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_samp_labels(m, p, b[0]);
         },
         {cfg::sample_labels}},
        {"write_cfg_stage", {4, 4, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_stage(m, p, b[0], b[1], b[2], b[3], b[4]);
         },
         {cfg::stage_0, cfg::stage_1, cfg::stage_2, cfg::stage_3, cfg::stage_4}},
        {"write_cfg_stored_scale", {1, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_stored_scale(m, p, as<uint8_t>(b, 0), as<int16_t>(b, 1));
         },
         {cfg::stored_scale_flag, cfg::stored_scale_value}},
        {"write_cfg_sum_abs", {1, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_cfg_sum_abs(m, p, as<uint8_t>(b, 0), as<uint8_t>(b, 1));
         },
         {cfg::sum_abs_a, cfg::sum_abs_b}},
        // Quantification file.
        {"create_qzf", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_qzf(m, p, value<uint32_t>(b, 0));
         },
         header, Reach::spans, true},
        {"create_def_qzf", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_def_qzf(m, p, value<uint32_t>(b, 0));
         },
         with_defaults(header, qzf::defaults), Reach::spans, true},
        {"write_qzf_omitted_elems", {2, 96, 40},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_omitted_elems(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2));
         },
         {qzf::omitted_count, qzf::omitted_z, qzf::peak_params}},
        {"write_qzf_peak_parm", {2, 96, 40},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_peak_parm(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<float>(b, 2));
         },
         {qzf::omitted_count, qzf::omitted_z, qzf::peak_params}},
        {"write_qzf_peak_strips", {96},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_peak_strips(m, p, as<int16_t>(b, 0));
         },
         {qzf::peak_strips}},
        {"write_qzf_peak_to_back", {2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_peak_to_back(m, p, as<int16_t>(b, 0), as<float>(b, 1));
         },
         {qzf::peak_to_back_mode, qzf::peak_to_back_value}},
        {"write_qzf_match_filename", {96},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_match_filename(m, p, b[0]);
         },
         {qzf::match_filename}},
        {"write_qzf_match_elements", {48, 48, 96, 2, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_match_elements(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1),
                                             as<float>(b, 2), as<int16_t>(b, 3), as<float>(b, 4));
         },
         {qzf::match_elements_a, qzf::match_elements_b, qzf::match_elements_c,
          qzf::match_elements_d, qzf::match_elements_e}},
        {"write_qzf_coat", {2, 4, 1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_coat(m, p, as<int16_t>(b, 0), as<float>(b, 1), as<uint8_t>(b, 2));
         },
         {qzf::coat_element, qzf::coat_value, qzf::coat_flag}},
        {"write_qzf_num_o_atoms", {2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_num_o_atoms(m, p, as<int16_t>(b, 0));
         },
         {qzf::num_o_atoms}},
        {"write_qzf_light_elem_corr", {4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_light_elem_corr(m, p, as<float>(b, 0), as<float>(b, 1), as<float>(b, 2));
         },
         {qzf::light_elem_corr_a, qzf::light_elem_corr_b, qzf::light_elem_corr_c}},
        {"write_qzf_elem_shell_trans", {1},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_elem_shell_trans(m, p, as<uint8_t>(b, 0));
         },
         {qzf::elem_shell_trans}},
        {"write_qzf_methods", {2, 2, 2, 2, 2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_methods(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), as<int16_t>(b, 2),
                                      as<int16_t>(b, 3), as<int16_t>(b, 4));
         },
         {qzf::method_1, qzf::method_2, qzf::method_3, qzf::method_4, qzf::method_5}},
        {"write_qzf_norm_percent", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_norm_percent(m, p, as<float>(b, 0));
         },
         {qzf::norm_percent}},
        {"write_qzf_simul", {2, 2, 16, 16, 1200},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_simul(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), b[2], b[3], b[4]);
         },
         {qzf::simul_a, qzf::simul_b, qzf::simul_c, qzf::simul_d, qzf::simul_e}},
        {"write_qzf_zaf", {2, 48, 48},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_zaf(m, p, as<int16_t>(b, 0), b[1], b[2]);
         },
         {qzf::zaf_a, qzf::zaf_b, qzf::zaf_c}},
        {"write_qzf_pei_table", {2, 192},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_pei_table(m, p, as<int16_t>(b, 0), b[1]);
         },
         {qzf::pei_table_num, qzf::pei_table_names}},
        {"write_qzf_standards", {2, 48, 48, 96, 96, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_standards(m, p, as<int16_t>(b, 0), b[1], b[2], b[3], b[4],
                                        as<float>(b, 5));
         },
         {qzf::standards_a, qzf::standards_b, qzf::standards_c, qzf::standards_d,
          qzf::standards_e, qzf::standards_f}},
        {"write_qzf_std_table", {2, 192},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_std_table(m, p, as<int16_t>(b, 0), b[1]);
         },
         {qzf::std_table_num, qzf::std_table_names}},
        {"write_qzf_known_conc", {2, 48, 48, 96},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_known_conc(m, p, as<int16_t>(b, 0), b[1], b[2], b[3]);
         },
         {qzf::known_conc_count, qzf::known_conc_a, qzf::known_conc_b, qzf::known_conc_c}},
        {"write_qzf_int_ratio", {4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return write_qzf_int_ratio(m, p, value<int32_t>(b, 0), value<int32_t>(b, 1),
                                        value<int32_t>(b, 2));
         },
         {qzf::int_ratio_a, qzf::int_ratio_b, qzf::int_ratio_c}},
        // Standards file.
        {"create_def_std", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_def_std(m, p, value<uint32_t>(b, 0));
         },
         with_defaults(header, standards::defaults), Reach::spans, true},
        {"write_std_method", {2},
         [](uint32_t m, const char *p, void *const *b) {
             return write_std_method(m, p, as<int16_t>(b, 0));
         },
         {standards::std_method}},
        {"write_std_table", {4, 4, 4, 4, STD_VALUES_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             return write_std_table(m, p, b[0], b[1], b[2], b[3], b[4]);
         },
         {standards::std_param_1, standards::std_param_2, standards::std_param_3,
          standards::std_param_4, standards::std_values}},
        // SEM parameter file.
        {"create_def_sem", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_def_sem(m, p, value<uint32_t>(b, 0), value<uint32_t>(b, 1));
         },
         {sem::record}, Reach::spans, true},
        {"write_sem_params", {SEM_RECORD_SIZE},
         [](uint32_t m, const char *p, void *const *b) { return write_sem_params(m, p, b[0]); },
         {sem::record}, Reach::spans, true},
        // Results file: the blocks, through a descriptor on the existing file.
        {"write_dat_type", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_dat_type(d, value<uint32_t>(b, 0), value<uint32_t>(b, 1));
             });
         },
         {dat::version, dat::type_a, dat::type_b}, Reach::spans, true},
        {"write_dat_parm", {4, 4, 4, 4, 4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_dat_parm(d, value<uint32_t>(b, 0), value<uint32_t>(b, 1),
                                       value<uint32_t>(b, 2), value<uint32_t>(b, 3),
                                       value<uint32_t>(b, 4), value<uint32_t>(b, 5),
                                       value<uint32_t>(b, 6));
             });
         },
         {dat::parm_a, dat::parm_b, dat::parm_c, dat::parm_d, dat::parm_e, dat::parm_f, dat::parm_g}, Reach::spans, true},
        {"write_dat_xrf_parm", {4, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_dat_xrf_parm(d, value<uint32_t>(b, 0), value<uint32_t>(b, 1),
                                           value<uint32_t>(b, 2));
             });
         },
         {dat::xrf_parm_a, dat::xrf_parm_b, dat::xrf_parm_c}, Reach::spans, true},
        {"write_dat_det_type", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_dat_det_type(d, value<uint32_t>(b, 0), value<uint32_t>(b, 1));
             });
         },
         {dat::det_type_a, dat::det_type_b}, Reach::spans, true},
        {"write_dat_names", {DAT_NAME_SIZE, DAT_NAME_SIZE, DAT_NAME_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) { return write_dat_names(d, b[0], b[1], b[2]); });
         },
         {dat::names_a, dat::names_b, dat::names_c}, Reach::spans, true},
        {"write_dat_zlist", {4, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_LONG_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_dat_zlist(d, value<uint32_t>(b, 0), b[1], b[2], b[3]);
             });
         },
         {dat::zlist_count, dat::zlist_a, dat::zlist_b, dat::zlist_c}, Reach::spans, true},
        {"write_dat_label", {DAT_LABEL_SHORT_SIZE, DAT_LABEL_LONG_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) { return write_dat_label(d, b[0], b[1]); });
         },
         {dat::label_a, dat::label_b}, Reach::spans, true},
        {"write_dat_inten_conc", {DAT_BLOCK_SIZE, DAT_BLOCK_SIZE, DAT_BLOCK_SIZE, DAT_BLOCK_SIZE, 4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_dat_inten_conc(d, b[0], b[1], b[2], b[3], value<uint32_t>(b, 4),
                                             value<uint32_t>(b, 5));
             });
         },
         {dat::inten_conc_a, dat::inten_conc_b, dat::inten_conc_c, dat::inten_conc_d,
          dat::inten_conc_e}, Reach::spans, true},
        {"write_dat_oxide_pei", {DAT_BLOCK_SIZE, DAT_BLOCK_SIZE},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) { return write_dat_oxide_pei(d, b[0], b[1]); });
         },
         {dat::oxide_pei_a, dat::oxide_pei_b}, Reach::spans, true},
        // A new results file is made empty.
        {"open_dat (new)", {},
         [](uint32_t m, const char *p, void *const *) {
             int32_t d = 0;
             open_dat(m, p, &d, 0);
             close_dat(d);
             return FI_OK;
         },
         {}, Reach::anywhere, true},
        // Result rows go where the descriptor stands, or at the end.
        {"write_results_data", {4, DAT_CELL_SIZE * kRowCells},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_results_data(d, value<int32_t>(b, 0) % (kRowCells + 1), b[1]);
             });
         },
         {}, Reach::anywhere, true},
        {"write_results_nocr", {4, DAT_CELL_SIZE * kRowCells},
         [](uint32_t m, const char *p, void *const *b) {
             return on_results_file(m, p, [&](int32_t d) {
                 return write_results_nocr(d, value<int32_t>(b, 0) % (kRowCells + 1), b[1]);
             });
         },
         {}, Reach::anywhere, true},
        {"write_xrf_csv_data (append)", {4, XRF_CSV_CELL_SIZE * kCsvCells},
         [](uint32_t, const char *p, void *const *b) {
             return write_xrf_csv_data(p, 0, value<int32_t>(b, 0) % (kCsvCells + 1), b[1]);
         },
         {}, Reach::appends},
        {"write_xrf_csv_data (new)", {4, XRF_CSV_CELL_SIZE * kCsvCells},
         [](uint32_t, const char *p, void *const *b) {
             return write_xrf_csv_data(p, 1, value<int32_t>(b, 0) % (kCsvCells + 1), b[1]);
         },
         {}, Reach::anywhere, true},
        // Element and scan tables.
        {"write_eng_table",
         {2, 2 * ENG_MAX_ENTRIES, ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE,
          ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE},
         // Any count, as read back from a damaged file: the arrays hold the
         // ENG_MAX_ENTRIES records that read_eng_table fills at most.
         [](uint32_t m, const char *p, void *const *b) {
             return write_eng_table(m, p, as<int16_t>(b, 0), as<int16_t>(b, 1), b[2], b[3]);
         },
         {tables::eng_version, tables::eng_version_copy, tables::entry_count, tables::entry_map,
          Span{tables::entry_bodies, tables::max_entries * tables::entry_width}}},
        {"write_oxide_table", {OXIDE_TABLE_SIZE},
         [](uint32_t m, const char *p, void *const *b) { return write_oxide_table(m, p, b[0]); },
         {tables::oxide_table}},
        {"create_pei", {4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_pei(m, p, value<uint32_t>(b, 0));
         },
         with_defaults(header, tables::pei_defaults), Reach::spans, true},
        {"write_pei_table", {4, 4, 4, PEI_BLOCK_SIZE, 4 * PEI_VALUES},
         [](uint32_t m, const char *p, void *const *b) {
             return write_pei_table(m, p, as<float>(b, 0), b[1], b[2], b[3], as<float>(b, 4));
         },
         {tables::pei_a, tables::pei_b, tables::pei_c, tables::pei_block, tables::pei_values}},
        {"create_def_extscan_prms", {4, 4},
         [](uint32_t m, const char *p, void *const *b) {
             return create_def_extscan_prms(m, p, value<float>(b, 0), value<uint32_t>(b, 1));
         },
         {tables::extscan_record}, Reach::spans, true},
        {"write_extscan_params", {EXTSCAN_RECORD_SIZE},
         [](uint32_t m, const char *p, void *const *b) { return write_extscan_params(m, p, b[0]); },
         {tables::extscan_record}},
    };
    return writers;
}

namespace {
// A file as its creator lays it down, then stamped with an older version,
// so that the upgrade has sections to bring forward.
template <class Make> Bytes older(float version, Make &&make) {
    TempDir dir;
    const std::string path = dir.path("older.bin");
    make(path.c_str());
    Bytes image = read_file(path);
    if (image.size() < 4) image.resize(4, 0);
    std::memcpy(image.data(), &version, sizeof version);
    return image;
}
} // namespace

const std::vector<UpgradeCall> &all_upgrades() {
    static const std::vector<UpgradeCall> upgrades = {
        {"spc_update",
         [](uint32_t m, const char *p, uint32_t h) { return spc_update(m, p, h); },
         [] {
             return older(0.5f, [](const char *p) {
                 const uint32_t b = 0x0A0D0A0D, c = 0x1A1A0A0A;
                 create_spc(1, p, 0x01020304, &b, &c);
                 std::vector<int32_t> channels(MAX_CHANNELS);
                 for (size_t i = 0; i < channels.size(); ++i)
                     channels[i] = static_cast<int32_t>(i * 37);
                 const int16_t count = 1024;
                 write_spc_data(1, p, &count, channels.data());
             });
         }},
        {"cfg_update",
         [](uint32_t m, const char *p, uint32_t h) { return cfg_update(m, p, h); },
         [] { return older(0.3f, [](const char *p) { create_def_cfg(1, p, 0x01020304); }); }},
        {"csp_cfg_update",
         [](uint32_t m, const char *p, uint32_t h) { return csp_cfg_update(m, p, h); },
         [] { return older(0.3f, [](const char *p) { csp_create_def_cfg(1, p, 0x01020304); }); }},
    };
    return upgrades;
}

int64_t first_stray_byte(const WriterCall &writer, const Bytes &before, const Bytes &after,
                         bool text_mode) {
    if (writer.reach == Reach::anywhere) return -1;
    if (writer.reach == Reach::appends) {
        if (after.size() < before.size()) return static_cast<int64_t>(after.size());
        auto stray = std::mismatch(before.begin(), before.end(), after.begin());
        return stray.first == before.end() ? -1 : stray.first - before.begin();
    }
    uint64_t slip = 0;
    if (text_mode)
        for (const Span &s : writer.spans) slip += s.width;
    std::vector<bool> allowed(after.size(), false);
    for (const Span &s : writer.spans) {
        uint64_t end = std::min<uint64_t>(uint64_t{s.offset} + s.width + slip, after.size());
        for (uint64_t i = s.offset; i < end; ++i) allowed[i] = true;
    }
    for (size_t i = 0; i < after.size(); ++i) {
        if (allowed[i]) continue;
        uint8_t was = i < before.size() ? before[i] : 0;
        if (after[i] != was) return static_cast<int64_t>(i);
    }
    // A file never shrinks through a section writer, nor grows past its spans.
    if (after.size() < before.size()) return static_cast<int64_t>(after.size());
    uint64_t reach = before.size();
    for (const Span &s : writer.spans)
        reach = std::max<uint64_t>(reach, uint64_t{s.offset} + s.width + slip);
    if (after.size() > reach) return static_cast<int64_t>(reach);
    return -1;
}

} // namespace vt
