// Every writer of the library, for the fault-injection tests and the fuzz
// target. The build makes a row for each section writer of the export list
// from the section's own rows (support/make_call_lists.cpp: buffers as wide
// as the rows that move them, or as the paired reader's where wider, the
// rows' places as spans, a call for each selector value that the paired
// reader's sections name), called through the export list's call. The hand
// rows below are for the creators, the results file and the writers whose
// rows no section holds, each naming the places of its layout header that
// it moves.
#include "support/writers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg/layout.h"
#include "dat/layout.h"
#include "qzf/layout.h"
#include "sem/layout.h"
#include "spc/layout.h"
#include "std/layout.h"
#include "support/export_calls.h"
#include "tables/layout.h"
#include "vorufi/vorufi.h"

namespace vt {

namespace {

template <class T> T value(void *const *b, int i) {
    T v;
    std::memcpy(&v, b[i], sizeof v);
    return v;
}

// The reader of the same section: read_ for write_ (none for a creator).
std::string paired_reader(std::string_view writer) {
    std::string name(writer);
    const size_t at = name.find("write_");
    return at == std::string::npos ? std::string() : name.replace(at, 6, "read_");
}

// ---- hand rows ----

// The header every creator lays down: the version, then header_value.
const std::vector<Span> header = {vorufi::standards::version, vorufi::standards::header_value};

std::vector<Span> with_defaults(std::vector<Span> spans,
                                std::span<const vorufi::frame::Default> defaults) {
    for (const auto &d : defaults) spans.push_back(d.place);
    return spans;
}

// A results-file block writer runs on a descriptor of its file, which
// open_dat makes when it is missing; the other values come from buffers.
Call on_results_file(std::string_view name) {
    return [name](uint32_t m, const char *p, void *const *b) {
        int32_t d = 0;
        open_dat(m, p, &d, 1);
        fi_status status = call_with(name, {static_cast<uint32_t>(d)})(m, p, b);
        close_dat(d);
        return status;
    };
}

// Buffer widths where a row states none: 4 bytes for a value, and for a
// pointer the width of the paired reader's variable.
std::vector<size_t> default_widths(std::string_view name, const Fixed &fixed) {
    const size_t buffers = buffers_of(name, fixed);
    const std::vector<bool> by_value = value_buffers(name, fixed);
    const std::vector<size_t> read = described_widths(paired_reader(name));
    std::vector<size_t> widths;
    for (size_t i = 0; i < buffers; ++i) {
        if (by_value[i]) {
            widths.push_back(4);
        } else if (read.size() == buffers) {
            widths.push_back(read[i]);
        } else {
            std::fprintf(stderr, "%.*s: give the widths of its buffers\n",
                         static_cast<int>(name.size()), name.data());
            std::abort();
        }
    }
    return widths;
}

struct Hand {
    const char *name;
    Fixed fixed;
    std::vector<Span> spans;
    Reach reach = Reach::spans;
    bool creates_missing = false;
    std::vector<size_t> widths = {}; // empty: default_widths, unless the row has a call of its own
    Call call = nullptr;             // null: the export with `fixed`
};

WriterCall from_hand(Hand h) {
    const std::string_view name = export_of(h.name);
    std::vector<size_t> widths =
        h.widths.empty() && !h.call ? default_widths(name, h.fixed) : h.widths;
    Call call = h.call ? h.call : call_with(name, h.fixed);
    return {h.name, widths, call, h.spans, h.reach, h.creates_missing};
}

constexpr int kRowCells = 16;
constexpr int kCsvCells = 8;

// write_rois on a copy of the labels, which it zeroes past the count.
Call rois_on_copy(uint32_t offset) {
    return [offset](uint32_t m, const char *p, void *const *b) {
        uint8_t labels[vorufi::spc::roi::labels.width];
        std::memcpy(labels, b[4], sizeof labels);
        void *buffers[] = {b[0], b[1], b[2], b[3], labels, b[5], b[6]};
        return call_with("write_rois", {offset})(m, p, buffers);
    };
}

// A result row of at most the cells that its buffer holds, on a
// descriptor of the file.
Call result_rows(std::string_view name) {
    return [name](uint32_t m, const char *p, void *const *b) {
        int32_t d = 0;
        open_dat(m, p, &d, 1);
        const int32_t count = value<int32_t>(b, 0) % (kRowCells + 1);
        void *cells[] = {b[1]};
        fi_status status = call_with(name, {static_cast<uint32_t>(d),
                                            static_cast<uint32_t>(count)})(m, p, cells);
        close_dat(d);
        return status;
    };
}

// A CSV row, appended (0) or on a new file (1), of at most the cells that
// its buffer holds.
Call csv_rows(uint32_t new_file) {
    return [new_file](uint32_t, const char *p, void *const *b) {
        const int32_t count = value<int32_t>(b, 0) % (kCsvCells + 1);
        void *cells[] = {b[1]};
        return call_with("write_xrf_csv_data", {static_cast<uint32_t>(count)})(new_file, p, cells);
    };
}

std::vector<Hand> hand_writers() {
    namespace cfg = vorufi::cfg;
    namespace qzf = vorufi::qzf;
    namespace spc = vorufi::spc;
    namespace dat = vorufi::dat;
    namespace sem = vorufi::sem;
    namespace tables = vorufi::tables;
    namespace standards = vorufi::standards;
    const std::vector<size_t> rois = described_widths("read_rois");
    return {
        // Creators, each of a missing file.
        {"create_cfg", {}, header, Reach::spans, true},
        {"create_oxide", {}, header, Reach::spans, true},
        {"create_std", {}, header, Reach::spans, true},
        {"create_qzf", {}, header, Reach::spans, true},
        {"create_def_qzf", {}, with_defaults(header, qzf::defaults), Reach::spans, true},
        {"create_def_std", {}, with_defaults(header, standards::defaults), Reach::spans, true},
        {"create_pei", {}, with_defaults(header, tables::pei_defaults), Reach::spans, true},
        {"create_def_cfg", {}, with_defaults({{0, cfg::zeroed_prefix}}, cfg::defaults),
         Reach::spans, true},
        {"csp_create_def_cfg", {}, with_defaults({{0, cfg::zeroed_prefix}}, cfg::csp_defaults),
         Reach::spans, true},
        {"create_def_sem", {}, {sem::record}, Reach::spans, true},
        {"create_def_extscan_prms", {}, {tables::extscan_record}, Reach::spans, true},
        {"create_spc", {}, {spc::version, spc::header_values, spc::item_c, spc::file_name},
         Reach::spans, true, {4, 4, 4}},
        // Spectrum file: its writers run functions of their own.
        {"write_spc_data", {}, {spc::data_end, spc::data_offset, spc::channel_count, spc::channels}},
        {"write_spc_parameters", {},
         {spc::parameters_a_float, spc::parameters_a_int, spc::parameters_b_int, spc::parameters_c,
          spc::parameters_d, spc::parameters_e, spc::parameters_f, spc::parameters_block,
          spc::parameters_b_float}},
        {"write_spc_parameters2", {},
         {spc::parameters_a_float, spc::parameters_a_int, spc::parameters_b_int, spc::parameters_c,
          spc::parameters_d, spc::parameters_e, spc::parameters_f, spc::parameters_block,
          spc::parameters_b_float}},
        {"write_spc_disp_labels", {},
         {spc::disp_label_count, spc::disp_label_text, spc::disp_label_a, spc::disp_label_b}},
        {"write_spc_zlist", {}, {spc::z_list_flag, spc::z_list_count, spc::z_list_a, spc::z_list_b}},
        {"write_analyzer_type", {}, {spc::analyzer_type}},
        {"write_escape_removed", {}, {spc::escape_removed}},
        // The analysis sections at their spectrum offsets, and the
        // region-of-interest block where the configuration file keeps it.
        {"write_background", {SPC_BACKGROUND_OFFSET}, {spc::background_block}},
        {"write_bg_percents", {SPC_BG_PERCENTS_OFFSET}, {spc::bg_percents_block}},
        {"write_concen_bg", {SPC_CONCEN_BG_OFFSET}, {spc::concen_bg_block}},
        {"write_peak_id", {SPC_PEAK_ID_OFFSET}, {spc::peak_id_block}},
        // The writer zeroes unused labels in the array it is given: a copy,
        // so that the caller's input stays what the checks compare with.
        {"write_rois", {SPC_ROI_OFFSET}, {spc::roi_block}, Reach::spans, false, rois,
         rois_on_copy(SPC_ROI_OFFSET)},
        {"write_rois at 1150", {1150}, {{1150, spc::roi_block.width}}, Reach::spans, false, rois,
         rois_on_copy(1150)},
        // Items of a size the caller gives.
        {"write_item", {300, 20100}, {{20100, 300}}, Reach::spans, false, {300}},
        {"write_item of a negative size", {static_cast<uint32_t>(-4), 16}, {}, Reach::spans, false,
         {4}},
        // Project data: the flag and the result lines are the writer's own.
        {"write_spr_projData", {}, {spc::proj_name, spc::proj_root, spc::quant_flag}, Reach::spans,
         false, {spc::proj_name.width, spc::proj_root.width}},
        {"write_spr_QuantFlag", {}, {spc::quant_flag}},
        // The writer ends the text in the buffer it is given: a copy.
        {"write_spr_QuantResult", {}, {}, Reach::appends, false, {spc::result_line_size},
         [](uint32_t m, const char *p, void *const *b) {
             char line[spc::result_line_size];
             std::memcpy(line, b[0], sizeof line);
             void *copy[] = {line};
             return call_with("write_spr_QuantResult")(m, p, copy);
         }},
        // The channel export makes its file anew, of any count it is given
        // that the values hold.
        {"spc2csv", {}, {}, Reach::anywhere, true, {4, 4 * MAX_CHANNELS},
         [](uint32_t m, const char *p, void *const *b) {
             const int32_t count = std::clamp<int32_t>(value<int32_t>(b, 0), -1, MAX_CHANNELS);
             void *values[] = {b[1]};
             return call_with("spc2csv", {static_cast<uint32_t>(count)})(m, p, values);
         }},
        // Configuration file: the record index is checked before the file
        // is opened; evch alone is a value.
        {"write_cfg_nilo3_detect", {0, 0, 0}, {cfg::nilo3_table}, Reach::spans, false,
         {cfg::nilo3_record_bytes}},
        {"write_cfg_nilo3_detect (bank 1, row 7, column 7)", {1, 7, 7}, {cfg::nilo3_table},
         Reach::spans, false, {cfg::nilo3_record_bytes}},
        {"csp_write_cfg_evch", {}, {cfg::evch}},
        // Quantification file: the writers by hand.
        {"write_qzf_peak_to_back", {}, {qzf::peak_to_back_mode, qzf::peak_to_back_value}},
        {"write_qzf_int_ratio", {}, {qzf::int_ratio_a, qzf::int_ratio_b, qzf::int_ratio_c}},
        // SEM parameter file: the record moves whole.
        {"write_sem_params", {}, {sem::record}, Reach::spans, true},
        // Results file: the blocks, through a descriptor on the existing file.
        {"write_dat_type", {}, {dat::version, dat::type_a, dat::type_b}, Reach::spans, true, {4, 4},
         on_results_file("write_dat_type")},
        {"write_dat_parm", {},
         {dat::parm_a, dat::parm_b, dat::parm_c, dat::parm_d, dat::parm_e, dat::parm_f,
          dat::parm_g},
         Reach::spans, true, {4, 4, 4, 4, 4, 4, 4}, on_results_file("write_dat_parm")},
        {"write_dat_xrf_parm", {}, {dat::xrf_parm_a, dat::xrf_parm_b, dat::xrf_parm_c},
         Reach::spans, true, {4, 4, 4}, on_results_file("write_dat_xrf_parm")},
        {"write_dat_det_type", {}, {dat::det_type_a, dat::det_type_b}, Reach::spans, true, {4, 4},
         on_results_file("write_dat_det_type")},
        {"write_dat_names", {}, {dat::names_a, dat::names_b, dat::names_c}, Reach::spans, true,
         {DAT_NAME_SIZE, DAT_NAME_SIZE, DAT_NAME_SIZE}, on_results_file("write_dat_names")},
        {"write_dat_zlist", {}, {dat::zlist_count, dat::zlist_a, dat::zlist_b, dat::zlist_c},
         Reach::spans, true, {4, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_SHORT_SIZE, DAT_ZLIST_LONG_SIZE},
         on_results_file("write_dat_zlist")},
        {"write_dat_label", {}, {dat::label_a, dat::label_b}, Reach::spans, true,
         {DAT_LABEL_SHORT_SIZE, DAT_LABEL_LONG_SIZE}, on_results_file("write_dat_label")},
        {"write_dat_inten_conc", {},
         {dat::inten_conc_a, dat::inten_conc_b, dat::inten_conc_c, dat::inten_conc_d,
          dat::inten_conc_e},
         Reach::spans, true, {DAT_BLOCK_SIZE, DAT_BLOCK_SIZE, DAT_BLOCK_SIZE, DAT_BLOCK_SIZE, 4, 4},
         on_results_file("write_dat_inten_conc")},
        {"write_dat_oxide_pei", {}, {dat::oxide_pei_a, dat::oxide_pei_b}, Reach::spans, true,
         {DAT_BLOCK_SIZE, DAT_BLOCK_SIZE}, on_results_file("write_dat_oxide_pei")},
        // A new results file is made empty.
        {"open_dat (new)", {}, {}, Reach::anywhere, true, {},
         [](uint32_t m, const char *p, void *const *) {
             int32_t d = 0;
             open_dat(m, p, &d, 0);
             close_dat(d);
             return FI_OK;
         }},
        // Result rows go where the descriptor stands, or at the end, of no
        // more cells than the buffer holds.
        {"write_results_data", {}, {}, Reach::anywhere, true, {4, DAT_CELL_SIZE * kRowCells},
         result_rows("write_results_data")},
        {"write_results_nocr", {}, {}, Reach::anywhere, true, {4, DAT_CELL_SIZE * kRowCells},
         result_rows("write_results_nocr")},
        {"write_xrf_csv_data (append)", {}, {}, Reach::appends, false,
         {4, XRF_CSV_CELL_SIZE * kCsvCells}, csv_rows(0)},
        {"write_xrf_csv_data (new)", {}, {}, Reach::anywhere, true,
         {4, XRF_CSV_CELL_SIZE * kCsvCells}, csv_rows(1)},
        // Energy table: any count, as read back from a damaged file; the
        // arrays hold the ENG_MAX_ENTRIES records that read_eng_table fills
        // at most.
        {"write_eng_table", {},
         {tables::eng_version, tables::eng_version_copy, tables::entry_count, tables::entry_map,
          Span{tables::entry_bodies, tables::max_entries * tables::entry_width}}},
    };
}

} // namespace

const std::vector<WriterCall> &all_writers() {
    static const std::vector<WriterCall> writers = [] {
        struct Generated {
            const char *name;
            const char *writer;
            std::vector<uint32_t> values;
            std::vector<size_t> widths;
            std::vector<Span> spans;
            bool creates_missing;
        };
        static const Generated generated[] = {
#include "call_lists_writers.inc"
        };
        std::vector<WriterCall> list;
        for (Hand &h : hand_writers()) list.push_back(from_hand(std::move(h)));
        for (const Generated &g : generated)
            list.push_back({g.name, g.widths,
                            call_with(g.writer, Fixed(g.values.begin(), g.values.end())), g.spans,
                            Reach::spans, g.creates_missing});
        return list;
    }();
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
