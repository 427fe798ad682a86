// The quantification file's nineteen sections. Each is a row table read
// and written by the engine; the methods writer, the peak-to-background
// check and the standards-table defaults are the only code of their own.
#include "frame/describe.h"
#include "qzf/layout.h"
#include "qzf/sections.h"
#include "vorufi/qzf.h"

#include <cmath>
#include <cstring>

namespace vorufi::qzf {
namespace {

using frame::Args;
using frame::ConstArgs;
using frame::Reader;
using frame::Row;
using frame::since;
using frame::Writer;

constexpr Row omitted_elems_rows[] = {
    {omitted_count, 0, since(0.16f), frame::i16(0)},
    {omitted_z, 1, since(0.16f)},
    {peak_params, 2, since(0.16f)},
};
// The same bytes without a gate.
constexpr Row peak_parm_rows[] = {{omitted_count, 0}, {omitted_z, 1}, {peak_params, 2}};

constexpr Row peak_strips_rows[] = {{peak_strips, 0, since(0.07f), frame::i16(1, 48)}};

constexpr Row peak_to_back_rows[] = {
    {peak_to_back_mode, 0, since(0.54f), frame::i16(1)},
    {peak_to_back_value, 1, since(0.54f), frame::f32(0.4f)},
};

constexpr Row match_filename_rows[] = {{match_filename, 0, since(0.28f), frame::u8(0)}};

constexpr Row match_elements_rows[] = {
    {match_elements_c, 2, since(0.29f), frame::f32(100.0f, 24)},
    {match_elements_a, 0, since(0.29f), frame::i16(1, 24)},
    {match_elements_b, 1, since(0.29f), frame::i16(1, 24)},
    {match_elements_d, 3, since(0.29f), frame::i16(0)},
    {match_elements_e, 4, since(0.29f), frame::f32(1.0f)},
};

constexpr Row coat_rows[] = {
    {coat_element, 0, since(0.34f), frame::i16(6)},
    {coat_value, 1, since(0.34f), frame::f32(1.0f)},
    {coat_flag, 2, since(0.34f), frame::u8(0)},
};

constexpr Row num_o_atoms_rows[] = {{num_o_atoms, 0, since(0.34f), frame::i16(0)}};

constexpr Row light_elem_corr_rows[] = {
    {light_elem_corr_a, 0, since(0.35f), frame::f32(110.0f)},
    {light_elem_corr_b, 1, since(0.35f), frame::f32(130.0f)},
    {light_elem_corr_c, 2, since(0.35f), frame::f32(8.0f)},
};

constexpr Row elem_shell_trans_rows[] = {{elem_shell_trans, 0, since(0.35f), frame::u8(0)}};

// method_1 .. method_5 are params 0 .. 4; the file holds method_5 second.
constexpr Row methods_read_rows[] = {
    {method_1, 0},
    {method_5, 4, since(0.1f), frame::i16(0)},
    {method_2, 1},
    {method_3, 2},
    {method_4, 3, frame::above(0.03f), frame::i16(1)},
};
// The writer judges method_4 alone; method_5 is always written.
constexpr Row methods_write_rows[] = {
    {method_1, 0}, {method_5, 4}, {method_2, 1}, {method_3, 2}, {method_4, 3, frame::above(0.03f)},
};

constexpr Row norm_percent_rows[] = {{norm_percent, 0, since(0.22f), frame::f32(100.0f)}};

constexpr Row simul_rows[] = {
    {simul_a, 0}, {simul_b, 1}, {simul_c, 2}, {simul_d, 3}, {simul_e, 4},
};

constexpr Row zaf_rows[] = {{zaf_a, 0}, {zaf_b, 1}, {zaf_c, 2}};

constexpr Row pei_table_rows[] = {{pei_table_num, 0}, {pei_table_names, 1}};

constexpr Row standards_read_rows[] = {
    {standards_a, 0}, {standards_b, 1}, {standards_c, 2}, {standards_d, 3}, {standards_e, 4},
    {standards_f, 5, since(0.13f), frame::f32(1.0f)},
};
// The writer puts standards_f first, where it precedes standards_a.
constexpr Row standards_write_rows[] = {
    {standards_f, 5}, {standards_a, 0}, {standards_b, 1},
    {standards_c, 2}, {standards_d, 3}, {standards_e, 4},
};

// The names come before their count. Files before 0.2 get the default
// paths, which no Fill can express (see read_std_table).
constexpr Row std_table_rows[] = {
    {std_table_names, 1, since(0.2f)},
    {std_table_num, 0, since(0.2f)},
};

constexpr Row known_conc_rows[] = {
    {known_conc_count, 0, since(0.31f), frame::i16(0)},
    {known_conc_a, 1, since(0.31f)},
    {known_conc_b, 2, since(0.31f)},
    {known_conc_c, 3, since(0.31f)},
};

// No minimum-version test: below 0.58, or with no version at all, the
// reader stores nothing and still succeeds.
constexpr Row int_ratio_rows[] = {
    {int_ratio_a, 0, since(0.58f)},
    {int_ratio_b, 1, since(0.58f)},
    {int_ratio_c, 2, since(0.58f)},
};
// ---- peak to background ----

struct PeakToBack {
    int16_t mode;
    float value;
};

// The one rule for both directions: mode held to 0..4, modes 0..3 fix
// the value, and the value held to 0..1000 (a NaN becomes 0).
PeakToBack checked(PeakToBack p) {
    if (p.mode < 0) {
        p = {0, 0.0f};
    } else if (p.mode > 4) {
        p.mode = 4;
    } else {
        constexpr float fixed[] = {0.0f, 0.4f, 0.9f, 1.4f};
        if (p.mode < 4) p.value = fixed[p.mode];
    }
    if (p.value < 0.0f || std::isnan(p.value)) p.value = 0.0f;
    if (p.value > 1000.0f) p.value = 1000.0f;
    return p;
}

} // namespace
} // namespace vorufi::qzf

namespace vorufi::qzf::sections {

using frame::Reader;
using frame::ReadWrite;
using frame::Writer;

// Most sections: descriptor access, the header check, one row table.
template <const auto &rows> constexpr ReadWrite table(frame::Opening write_opening = write_only) {
    return {Reader{read_only, true, rows}, Writer{write_opening, rows}};
}

constexpr ReadWrite omitted_elems = table<omitted_elems_rows>();
constexpr ReadWrite peak_parm = table<peak_parm_rows>();
constexpr ReadWrite peak_strips = table<peak_strips_rows>();
constexpr ReadWrite match_filename = table<match_filename_rows>();
constexpr ReadWrite match_elements = table<match_elements_rows>();
constexpr ReadWrite coat = table<coat_rows>();
constexpr ReadWrite num_o_atoms = table<num_o_atoms_rows>();
constexpr ReadWrite light_elem_corr = table<light_elem_corr_rows>();
constexpr ReadWrite elem_shell_trans = table<elem_shell_trans_rows>(read_write);
// The writer reads the version (never refusing it) to decide method_4; a
// file with no version counts as older and keeps its bytes at 2762.
constexpr ReadWrite methods{Reader{read_only, true, methods_read_rows},
                            Writer{read_write, methods_write_rows, true}};
constexpr ReadWrite norm_percent = table<norm_percent_rows>(read_write);
constexpr ReadWrite simul = table<simul_rows>();
constexpr ReadWrite zaf = table<zaf_rows>();
constexpr ReadWrite pei_table = table<pei_table_rows>();
constexpr ReadWrite standards{Reader{read_only, true, standards_read_rows},
                              Writer{write_only, standards_write_rows}};
// Its reader is by hand (the default paths of older files).
constexpr ReadWrite std_table = table<std_table_rows>();
constexpr ReadWrite known_conc = table<known_conc_rows>();
constexpr ReadWrite int_ratio{Reader{read_only, false, int_ratio_rows},
                              Writer{write_only, int_ratio_rows}};

} // namespace vorufi::qzf::sections

using namespace vorufi::qzf;
using vorufi::frame::Cursor;
using vorufi::frame::File;
using vorufi::frame::with_file;

extern "C" {

// The peak-to-background pair holds its values to one rule (checked).
// The rule judges what the file delivered. Bytes that it did not deliver
// keep the caller's contents, so a file that ends before the pair leaves
// both variables exactly as they were.
fi_status VORUFI_CALL read_qzf_peak_to_back(uint32_t m, const char *path, int16_t *mode,
                                            float *value) {
    return with_file(read_only, path, m, [&](File &file) {
        Cursor cursor(file);
        vorufi::frame::Window window(cursor);
        window.fill(0, peak_to_back_value.offset + peak_to_back_value.width);
        float v = cursor.version();
        if (!vorufi::frame::passes_header_check(v)) return FI_BAD_VERSION;
        if (!peak_to_back_rows[0].gate.holds(v)) {
            // The substitutes (1, 0.4) already satisfy the rule.
            return vorufi::frame::read_rows(cursor, v, peak_to_back_rows, {mode, value});
        }
        PeakToBack pair;
        std::memcpy(&pair.mode, mode, sizeof pair.mode);
        std::memcpy(&pair.value, value, sizeof pair.value);
        size_t got = cursor.read(peak_to_back_mode.offset, &pair.mode, peak_to_back_mode.width);
        got += cursor.read(peak_to_back_value.offset, &pair.value, peak_to_back_value.width);
        if (got == 0) return FI_OK;
        pair = checked(pair);
        std::memcpy(mode, &pair.mode, sizeof pair.mode);
        std::memcpy(value, &pair.value, sizeof pair.value);
        return FI_OK;
    });
}

// The caller's values are checked in copies. They are taken once the file
// is open, so that a call that cannot open its file reads no variable.
fi_status VORUFI_CALL write_qzf_peak_to_back(uint32_t m, const char *path, const int16_t *mode,
                                             const float *value) {
    return with_file(write_only, path, m, [&](File &file) {
        PeakToBack pair;
        std::memcpy(&pair.mode, mode, sizeof pair.mode);
        std::memcpy(&pair.value, value, sizeof pair.value);
        pair = checked(pair);
        Cursor cursor(file);
        return vorufi::frame::write_rows(cursor, 0.0f, peak_to_back_rows,
                                         {&pair.mode, &pair.value}, false);
    });
}

// Before 0.2 the file names no standards tables: the default paths go to
// bytes 0..25 and 96..121 of the buffer, and nothing else of it changes.
fi_status VORUFI_CALL read_qzf_std_table(uint32_t m, const char *path, int16_t *std_table_num_out,
                                         void *names) {
    return with_file(read_only, path, m, [&](File &file) {
        Cursor cursor(file);
        float v = cursor.version();
        if (!vorufi::frame::passes_header_check(v)) return FI_BAD_VERSION;
        if (std_table_rows[0].gate.holds(v))
            return vorufi::frame::read_rows(cursor, v, std_table_rows, {std_table_num_out, names});
        static constexpr char first[] = DEFAULT_STD_PATH_1;
        static constexpr char second[] = DEFAULT_STD_PATH_2;
        static_assert(sizeof first == 26 && sizeof second == 26);
        auto *bytes = static_cast<char *>(names);
        std::memcpy(bytes, first, sizeof first);
        std::memcpy(bytes + std_table_names.width / 2, second, sizeof second);
        const int16_t one = 1;
        std::memcpy(std_table_num_out, &one, sizeof one);
        return FI_OK;
    });
}

// The three values come by value: their low 16 bits are written.
fi_status VORUFI_CALL write_qzf_int_ratio(uint32_t m, const char *path, int32_t a, int32_t b,
                                          int32_t c) {
    const int16_t low[] = {static_cast<int16_t>(a), static_cast<int16_t>(b),
                           static_cast<int16_t>(c)};
    return vorufi::frame::run(sections::int_ratio.write, m, path, {&low[0], &low[1], &low[2]});
}

} // extern "C"

// ---- names for the vorufi command ----

namespace vorufi::qzf {
namespace {

using frame::Section;

constexpr Section described[] = {
    {"omitted_elems", "read_qzf_omitted_elems", omitted_elems_rows},
    {"peak_parm", "read_qzf_peak_parm", peak_parm_rows},
    {"elem_shell_trans", "read_qzf_elem_shell_trans", elem_shell_trans_rows},
    {"peak_to_back", "read_qzf_peak_to_back", peak_to_back_rows},
    {"match_filename", "read_qzf_match_filename", match_filename_rows},
    {"match_elements", "read_qzf_match_elements", match_elements_rows},
    {"coat", "read_qzf_coat", coat_rows},
    {"num_o_atoms", "read_qzf_num_o_atoms", num_o_atoms_rows},
    {"light_elem_corr", "read_qzf_light_elem_corr", light_elem_corr_rows},
    {"methods", "read_qzf_methods", methods_read_rows},
    {"norm_percent", "read_qzf_norm_percent", norm_percent_rows},
    {"peak_strips", "read_qzf_peak_strips", peak_strips_rows},
    {"simul", "read_qzf_simul", simul_rows},
    {"zaf", "read_qzf_zaf", zaf_rows},
    {"pei_table", "read_qzf_pei_table", pei_table_rows},
    {"standards", "read_qzf_standards", standards_read_rows},
    {"std_table", "read_qzf_std_table", std_table_rows},
    {"known_conc", "read_qzf_known_conc", known_conc_rows},
    {"int_ratio", "read_qzf_int_ratio", int_ratio_rows},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections described_sections() { return described; }

} // namespace vorufi::qzf
