// Every writer of the library, for the fault-injection tests and the fuzz
// target. A family adds a row for each writer it exports, naming the
// places of its layout header that the writer moves.
#include "support/writers.h"

#include <algorithm>
#include <cstring>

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
        // The channel export makes its file anew.
        {"spc2csv", {4, 4 * MAX_CHANNELS},
         [](uint32_t, const char *p, void *const *b) {
             int32_t count = std::clamp<int32_t>(value<int32_t>(b, 0), -1, MAX_CHANNELS);
             return spc2csv(p, as<int32_t>(b, 1), count);
         },
         {}, Reach::anywhere, true},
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

const std::vector<UpgradeCall> &all_upgrades() {
    static const std::vector<UpgradeCall> upgrades = {};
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
