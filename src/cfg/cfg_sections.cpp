// The configuration file's 39 sections. Most are row tables read and
// written by the engine; look, preset index 0, det_ev_adc, resolution,
// last_path, the grouped texts, the pulse-processor blocks and their
// record accessors are the code of their own.
#include "cfg/sections.h"
#include "frame/describe.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorufi::cfg {
namespace {

using frame::Cursor;
using frame::Gate;
using frame::Row;
using frame::since;

constexpr Row package_rows[] = {{package, 0, since(0.05f), frame::i16(0)}};

constexpr Row parameters_rows[] = {
    {parameters_a, 0},
    {parameters_b, 1},
    {parameters_c, 2},
    {parameters_d, 3},
    {parameters_e, 4},
    {parameters_f, 5},
    {parameters_g, 6},
    {parameters_h, 7},
    {parameters_i, 8, since(0.51f), frame::f32(50.0f)},
    {workdist_a, 9, since(0.06f), frame::f32(34.0f)},
    {workdist_b, 10, since(0.06f), frame::f32(34.0f)},
    {parameters_l, 11, since(0.06f), frame::f32(50.0f)},
};

constexpr Row calib_rows[] = {{calib_a, 0}, {calib_b, 1}, {calib_c, 2}, {calib_d, 3}};

constexpr Row detect_1_rows[] = {
    {detector_record_1, 0}, {detector_table_a_1, 1}, {detector_table_b_1, 2}};
constexpr Row detect_2_rows[] = {
    {detector_record_2, 0}, {detector_table_a_2, 1}, {detector_table_b_2, 2}};

// Preset index 1 came with 0.08; older files give flag 0 and leave the
// mode and value alone.
constexpr Row preset_1_rows[] = {
    {preset_flag_1, 0, since(0.08f), frame::u8(0)},
    {preset_mode_1, 1, since(0.08f)},
    {preset_value_1, 2, since(0.08f)},
};
constexpr Row preset_0_write_rows[] = {{preset_mode_0, 1}, {preset_value_0, 2}, {preset_flag_0, 0}};

constexpr Row det_package_rows[] = {
    {det_package_a, 0, since(0.3f), frame::i16(0)},
    {det_package_b, 1, since(0.3f), frame::i16(0)},
};

constexpr Row det_ev_adc_rows[] = {
    {det_ev_adc_a, 0, since(0.24f), frame::i32(10)},
    {det_ev_adc_b, 1, since(0.24f), frame::i32(10)},
    {det_ev_adc_c, 2, since(0.51f), frame::f32(50.0f)},
    {det_ev_adc_d, 3, since(0.51f), frame::f32(50.0f)},
};

constexpr Row stage_rows[] = {
    {stage_0, 0}, {stage_1, 1}, {stage_2, 2}, {stage_3, 3}, {stage_4, 4}};

constexpr Row multiply_const_rows[] = {
    {multiply_const_a, 0, since(0.26f), frame::f32(1.0f)},
    {multiply_const_b, 1, since(0.26f), frame::i32(0)},
};

// The reader's substitute flags differ from the creator's defaults.
constexpr Row auto_setup_rows[] = {
    {auto_setup_a, 0, since(0.22f), frame::u8(0)},
    {auto_setup_b, 1, since(0.22f), frame::i32(0)},
    {auto_setup_c, 2, since(0.22f), frame::i16(4)},
    {auto_setup_d, 3, since(0.22f), frame::i32(100)},
    {auto_setup_flag_0, 4, since(0.22f), frame::u8(1)},
    {auto_setup_flag_1, 5, since(0.22f), frame::u8(1)},
    {auto_setup_flag_2, 6, since(0.22f), frame::u8(1)},
    {auto_setup_flag_3, 7, since(0.22f), frame::u8(1)},
    {auto_setup_flag_4, 8, since(0.22f), frame::u8(0)},
};

// The name's substitute is "qmvoru" with its NUL; bytes 7..95 stay.
constexpr Row auto_spectrum_rows[] = {
    {auto_spectrum_flag, 0, since(0.23f), frame::u8(1)},
    {auto_spectrum_name, 1, since(0.28f),
     frame::literal(auto_spectrum_name_default, sizeof auto_spectrum_name_default)},
};

// The writer's order; the reader has its own (read_look).
constexpr Row look_write_rows[] = {
    {look_flag_h, 12},
    {look_flag_i, 13},
    {look_label, 0},
    {look_a, 1},
    {look_b, 2},
    {look_c, 3},
    {look_d, 4},
    {look_flag_0, 5},
    {look_flag_1, 6},
    {look_flag_2, 7},
    {look_flag_3, 8},
    {look_flag_4, 9},
    {look_flag_5, 10},
    {look_flag_6, 11},
    {look_colors, 14},
};

constexpr Row overlay_rows[] = {{overlay_flag, 0}, {overlay_text, 1}};

constexpr Row grid_rows[] = {
    {grid_flag, 0, since(0.22f), frame::u8(0)},
    {grid_a, 1, since(0.22f), frame::i16(0)},
    {grid_b, 2, since(0.22f), frame::i16(0)},
};

constexpr Row esc_peak_rows[] = {{esc_peak, 0, since(0.22f), frame::u8(0)}};

constexpr Row log_scale_rows[] = {
    {log_scale_flag, 0, since(0.22f), frame::u8(0)},
    {log_scale_value, 1, since(0.22f), frame::i32(0)},
};

constexpr Row stored_scale_rows[] = {
    {stored_scale_flag, 0, since(0.22f), frame::u8(0)},
    {stored_scale_value, 1, since(0.22f), frame::i16(40)},
};

constexpr Row normalize_rows[] = {
    {normalize_a, 0, since(0.22f), frame::i32(0)},
    {normalize_b, 1, since(0.22f), frame::f32(40.0f)},
};

constexpr Row peak_gen_rows[] = {
    {peak_gen_a, 0, since(0.22f), frame::i16(25)},
    {peak_gen_b, 1, since(0.22f), frame::i16(1)},
    {peak_gen_c, 2, since(0.22f), frame::i32(1000)},
};

constexpr Row back_rows[] = {{back_flag, 0, since(0.19f), frame::u8(1)}};

constexpr Row autoscaleb_rows[] = {
    {autoscale_value, 0, since(0.2f), frame::i32(200)},
    {autoscale_flag, 1, since(0.2f), frame::u8(1)},
};

constexpr Row sum_abs_rows[] = {
    {sum_abs_a, 0, since(0.2f), frame::u8(0)},
    {sum_abs_b, 1, since(0.2f), frame::u8(0)},
};

// Older files leave the caller's flag as it was.
constexpr Row print_results_rows[] = {{print_results, 0, since(0.15f)}};

constexpr Row ratemeter_rows[] = {
    {ratemeter_a, 0, since(0.09f), frame::f32(0.01f)},
    {ratemeter_b, 1, since(0.09f), frame::i16(0)},
    {ratemeter_c, 2, since(0.09f), frame::i32(0)},
};

constexpr Row qmfeg_rows[] = {{qmfeg, 0, since(0.34f), frame::u8(0)}};

constexpr Row print_info_rows[] = {
    {print_info_flag_0, 0, since(0.23f), frame::u8(1)},
    {print_info_flag_1, 1, since(0.23f), frame::u8(1)},
    {print_info_flag_2, 2, since(0.23f), frame::u8(1)},
    {print_info_flag_3, 3, since(0.23f), frame::u8(1)},
    {print_info_flag_4, 4, since(0.23f), frame::u8(1)},
    {print_info_flag_5, 5, since(0.23f), frame::u8(1)},
    {print_info_flag_6, 6, since(0.23f), frame::u8(1)},
    {print_info_flag_7, 7, since(0.23f), frame::u8(1)},
    {print_info_flag_8, 8, since(0.23f), frame::u8(0)},
    {print_info_flag_9, 9, since(0.23f), frame::u8(0)},
    {print_info_flag_10, 10, since(0.23f), frame::u8(1)},
    {print_info_flag_11, 11, since(0.23f), frame::u8(1)},
    {print_info_flag_12, 12, since(0.23f), frame::u8(1)},
    {print_info_a, 13, since(0.23f), frame::f32(1.0f)},
    {print_info_b, 14, since(0.23f), frame::f32(1.0f)},
};

// In file order: byte 2047 belongs to param 2, byte 2048 to param 1.
constexpr Row print_quant_rows[] = {
    {print_quant_flag_0, 0, since(0.25f), frame::u8(0)},
    {print_quant_flag_1, 2, since(0.25f), frame::u8(1)},
    {print_quant_flag_2, 1, since(0.25f), frame::u8(1)},
    {print_quant_flag_3, 3, since(0.25f), frame::u8(1)},
    {print_quant_flag_4, 4, since(0.25f), frame::u8(1)},
};

constexpr Row print_oxide_rows[] = {{print_oxide, 0, since(0.34f), frame::u8(1)}};

constexpr Row print_display_rows[] = {
    {print_display_a, 0, since(0.52f), frame::u8(1)},
    {print_display_b, 1, since(0.52f), frame::u8(0)},
};

constexpr Row samp_labels_rows[] = {{sample_labels, 0, since(0.28f)}};
constexpr Row auto_qxfs_rows[] = {{auto_qxfs, 0, since(0.28f)}};

constexpr Row ref_std_rows[] = {
    {ref_std_flag, 0, since(0.28f), frame::u8(0)},
    {ref_std_a, 1, since(0.28f), frame::i16(1)},
    {ref_std_b, 2, since(0.28f), frame::i16(1)},
};

// Older files give count 0 and leave the three blocks alone.
constexpr Row ref_std_info_rows[] = {
    {ref_std_count, 0, since(0.54f), frame::i16(0)},
    {ref_std_info_a, 1, since(0.54f)},
    {ref_std_info_b, 2, since(0.54f)},
    {ref_std_info_c, 3, since(0.54f)},
};

constexpr Row last_path_rows[] = {{last_path, 0}};
// Their readers refuse files before 0.51 (read_pulse_block); writers write
// them whatever the version.
constexpr Row nilo3_static_rows[] = {{nilo3_static, 0, since(0.51f)}};
constexpr Row iob_static_rows[] = {{iob_static, 0, since(0.51f)}};
constexpr Row nilo3_dynamic_rows[] = {{nilo3_table, 0, since(0.51f)}};

// What the hand-written readers below deliver, parameter by parameter, from
// the places they read; their code takes its gates from here. A failed gate
// marks a value that is not the file's own bytes: a fixed value, or one
// made from an older form of the field.
constexpr Row look_read_rows[] = {
    {look_label, 0, since(0.06f)},
    {look_a, 1},
    {look_b, 2},
    {look_c, 3},
    {look_d, 4},
    {look_flag_0, 5},
    {look_flag_1, 6},
    {look_flag_2, 7},
    {look_flag_3, 8},
    {look_flag_4, 9},
    {look_flag_5, 10},
    {look_flag_6, 11},
    {look_flag_h, 12, since(0.07f)},
    {look_flag_i, 13, since(0.11f)},
    // Entry 6 is forced before 0.3, so an older table is not the file's own.
    {look_colors, 14, since(0.3f)},
};
// Before 0.07 the value is the stored i32, converted.
constexpr Row preset_0_read_rows[] = {
    {preset_flag_0, 0, since(0.08f)},
    {preset_mode_0, 1},
    {preset_value_0, 2, since(0.07f)},
};
constexpr Row resolution_1_read_rows[] = {{resolution_table_1, 0, since(0.13f)}};
constexpr Row resolution_2_read_rows[] = {{resolution_table_2, 0, since(0.13f)}};
// The 96-byte slot at 298 before 0.5; an empty text before 0.05.
constexpr Row last_path_read_rows[] = {
    {last_path.moved(old_last_path.offset, 0.5f), 0, since(0.05f)}};

// ---- the two directions of a row table ----

template <const auto &rows> fi_status read_table(File &file, Args args) {
    return frame::read_section(file, frame::Reader{read_only, true, rows}, args);
}
template <const auto &rows> fi_status write_table(File &file, ConstArgs args) {
    return frame::write_section(file, frame::Writer{write_only, rows}, args);
}
template <const auto &rows> constexpr Section table(frame::Opening write_opening = write_only) {
    return {read_only, write_opening, read_table<rows>, write_table<rows>, rows};
}

template <class T> void store(void *target, const T &value) {
    std::memcpy(target, &value, sizeof value);
}

// The hand-written readers: the header check, then body(cursor, version).
template <class Body> fi_status checked(File &file, Body &&body) {
    Cursor cursor(file);
    float v = cursor.version();
    if (!frame::passes_header_check(v)) return FI_BAD_VERSION;
    return body(cursor, v);
}

// An i16 of an older layout delivered as f32; nothing when the file ends
// before it.
void read_i16_as_f32(Cursor &cursor, const Place &at, void *target) {
    int16_t stored;
    if (cursor.read(at.offset, &stored, sizeof stored) == sizeof stored)
        store(target, static_cast<float>(stored));
}

// ---- look ----

// The steps overwrite each other, so their order is the file's history:
// the colours of a file before 0.06 end with yellow in entry 8, those of
// a file from 0.06 keep their own.
fi_status read_look(File &file, Args args) {
    return checked(file, [&](Cursor &cursor, float v) {
        auto target = [&](const Row &row) { return args.begin()[row.param]; };
        const Row &label = look_read_rows[0], &flag_h = look_read_rows[12],
                  &flag_i = look_read_rows[13], &colors = look_read_rows[14];
        auto *table = static_cast<uint8_t *>(target(colors));
        auto reset_colors = [&](int first, int count) {
            std::memcpy(table + 4 * first, look_colors_default.data() + 4 * first, 4 * count);
        };
        if (flag_i.gate.holds(v)) cursor.read(look_flag_i.offset, target(flag_i), 1);
        if (flag_h.gate.holds(v)) {
            cursor.read(look_flag_h.offset, target(flag_h), 1);
        } else {
            reset_colors(look_color_yellow, 1);
        }
        if (label.gate.holds(v)) {
            cursor.read(look_label.offset, target(label), look_label.width);
            cursor.read(look_colors.offset, table, look_colors.width);
            if (!colors.gate.holds(v)) reset_colors(look_color_grey, 1);
        } else {
            store(target(label), uint8_t{0});
            reset_colors(0, 8);
        }
        // a .. d and the seven flags, in the file whatever its version.
        return frame::read_rows(cursor, v, std::span(look_read_rows).subspan(1, 11), args);
    });
}

// ---- preset ----

// Index 0: the value is an i32 in files before 0.07 and is converted both
// ways; the flag came with 0.08.
fi_status read_preset_0(File &file, Args args) {
    return checked(file, [&](Cursor &cursor, float v) {
        void *const *p = args.begin(); // flag, mode, value
        const Gate &flag = preset_0_read_rows[0].gate, &value = preset_0_read_rows[2].gate;
        cursor.read(preset_mode_0.offset, p[1], preset_mode_0.width);
        if (value.holds(v)) {
            cursor.read(preset_value_0.offset, p[2], preset_value_0.width);
        } else {
            int32_t stored;
            if (cursor.read(preset_value_0.offset, &stored, sizeof stored) == sizeof stored)
                store(p[2], static_cast<float>(stored));
        }
        if (flag.holds(v))
            cursor.read(preset_flag_0.offset, p[0], preset_flag_0.width);
        else
            store(p[0], uint8_t{0});
        return FI_OK;
    });
}

// Reads the version without judging it; a file with none counts as older.
fi_status write_preset_0(File &file, ConstArgs args) {
    Cursor cursor(file);
    float v = cursor.version();
    const void *const *p = args.begin();
    if (preset_0_read_rows[2].gate.holds(v))
        return frame::write_rows(cursor, v, preset_0_write_rows, args, false);
    float value;
    std::memcpy(&value, p[2], sizeof value);
    const int32_t stored = frame::truncate_i32(value);
    return frame::write_rows(cursor, v, preset_0_write_rows, {p[0], p[1], &stored}, false);
}

// ---- det_ev_adc ----

// 0.24 up to 0.51 keeps c and d as i16 at 747 and 749.
fi_status read_det_ev_adc(File &file, Args args) {
    return checked(file, [&](Cursor &cursor, float v) {
        if (det_ev_adc_rows[2].gate.holds(v) || !det_ev_adc_rows[0].gate.holds(v))
            return frame::read_rows(cursor, v, det_ev_adc_rows, args);
        void *const *p = args.begin();
        cursor.read(det_ev_adc_a.offset, p[0], det_ev_adc_a.width);
        cursor.read(det_ev_adc_b.offset, p[1], det_ev_adc_b.width);
        read_i16_as_f32(cursor, det_ev_adc_c_old, p[2]);
        read_i16_as_f32(cursor, det_ev_adc_d_old, p[3]);
        return FI_OK;
    });
}

// ---- resolution ----

// Files before 0.13 give all eight entries the detector record's entry 6.
// The record is read first whatever the version, as the layout's history
// reads it; entries 4..7 come from the bytes behind the table.
template <const Place &record, const auto &rows> fi_status read_resolution(File &file, Args args) {
    return checked(file, [&](Cursor &cursor, float v) {
        uint8_t scratch[record.width];
        size_t got = cursor.read(record.offset, scratch, sizeof scratch);
        void *table = *args.begin();
        if (const Place &resolution = rows[0].place; rows[0].gate.holds(v)) {
            cursor.read(resolution.offset, table, resolution.width);
        } else if (got >= detector_entry_offset(7)) {
            const uint8_t *entry_6 = scratch + detector_entry_offset(6);
            for (uint32_t k = 0; k < 8; ++k)
                std::memcpy(static_cast<uint8_t *>(table) + 4 * k, entry_6, 4);
        }
        return FI_OK;
    });
}
// Only the four entries with bytes of their own: the fields behind keep theirs.
template <const auto &rows> fi_status write_resolution(File &file, ConstArgs args) {
    Cursor cursor(file);
    cursor.write(rows[0].place.offset, *args.begin(), rows[0].place.width);
    return FI_OK;
}

// ---- last_path ----

// 256 bytes from 0.5, the 96-byte slot at 298 from 0.05 (bytes 96..255 of
// the caller's text stay), and an empty text before.
fi_status read_last_path(File &file, Args args) {
    return checked(file, [&](Cursor &cursor, float v) {
        void *text = *args.begin();
        const Row &row = last_path_read_rows[0];
        if (!row.gate.holds(v))
            store(text, uint8_t{0});
        else if (row.place.offset_for(v) == last_path.offset)
            cursor.read(last_path.offset, text, last_path.width);
        else
            cursor.read(old_last_path.offset, text, old_last_path.width);
        return FI_OK;
    });
}

// ---- grouped texts ----

// Before 0.28 each text of the group is made empty by its first byte alone.
template <const auto &rows, uint16_t stride> fi_status read_text_group(File &file, Args args) {
    return checked(file, [&](Cursor &cursor, float v) {
        if (rows[0].gate.holds(v)) return frame::read_rows(cursor, v, rows, args);
        auto *texts = static_cast<uint8_t *>(*args.begin());
        for (int k = 0; k < text_group_count; ++k) texts[k * stride] = 0;
        return FI_OK;
    });
}

// ---- pulse-processor blocks ----

// They exist from 0.51; older files fail the call.
template <const auto &rows> fi_status read_pulse_block(File &file, Args args) {
    return checked(file, [&](Cursor &cursor, float v) {
        if (!rows[0].gate.holds(v)) return FI_BAD_VERSION;
        return frame::read_rows(cursor, v, rows, args);
    });
}

// The caller's table stays as it is: entries 3 and 8..16 are recomputed in
// a copy unless the hardware settings file names analyzer type 3.
fi_status write_nilo3_dynamic(File &file, ConstArgs args) {
    std::vector<uint8_t> scratch(nilo3_table.width);
    std::memcpy(scratch.data(), *args.begin(), scratch.size());
    if (read_hardware_value("AnalyzerType") != 3) recompute_nilo3_row_entries(scratch.data());
    Cursor cursor(file);
    cursor.write(nilo3_table.offset, scratch.data(), scratch.size());
    return FI_OK;
}

constexpr Section detect_1 = table<detect_1_rows>();
constexpr Section detect_2 = table<detect_2_rows>();
constexpr Row resolution_1_written[] = {{{resolution_table_1.offset, resolution_own_bytes}, 0}};
constexpr Row resolution_2_written[] = {{{resolution_table_2.offset, resolution_own_bytes}, 0}};
constexpr Section resolution_1{read_only, write_only,
                               read_resolution<detector_record_1, resolution_1_read_rows>,
                               write_resolution<resolution_1_written>, resolution_1_written};
constexpr Section resolution_2{read_only, write_only,
                               read_resolution<detector_record_2, resolution_2_read_rows>,
                               write_resolution<resolution_2_written>, resolution_2_written};
constexpr Section preset_0{read_only, read_write, read_preset_0, write_preset_0,
                           preset_0_write_rows};
constexpr Section preset_1{read_only, read_write, read_table<preset_1_rows>,
                           write_table<preset_1_rows>, preset_1_rows};

} // namespace

namespace sections {
constexpr Section auto_qxfs{read_only, write_only, read_text_group<auto_qxfs_rows, auto_qxfs_width>,
                            write_table<auto_qxfs_rows>, auto_qxfs_rows};
constexpr Section auto_setup = table<auto_setup_rows>();
constexpr Section auto_spectrum = table<auto_spectrum_rows>();
constexpr Section autoscaleb = table<autoscaleb_rows>();
constexpr Section back = table<back_rows>();
constexpr Section calib = table<calib_rows>();
constexpr Section det_ev_adc{read_only, write_only, read_det_ev_adc, write_table<det_ev_adc_rows>,
                             det_ev_adc_rows};
constexpr Section det_package = table<det_package_rows>();
constexpr Section qmfeg = table<qmfeg_rows>();
constexpr Section nilo3_dynamic{read_only, write_only, read_pulse_block<nilo3_dynamic_rows>,
                                write_nilo3_dynamic, nilo3_dynamic_rows};
constexpr Section nilo3_static{read_only, write_only, read_pulse_block<nilo3_static_rows>,
                               write_table<nilo3_static_rows>, nilo3_static_rows};
constexpr Section esc_peak = table<esc_peak_rows>();
constexpr Section grid = table<grid_rows>();
constexpr Section iob_static{read_only, write_only, read_pulse_block<iob_static_rows>,
                             write_table<iob_static_rows>, iob_static_rows};
constexpr Section last_path{read_only, write_only, read_last_path, write_table<last_path_rows>,
                            last_path_rows};
constexpr Section log_scale = table<log_scale_rows>();
constexpr Section look{read_only, write_only, read_look, write_table<look_write_rows>,
                       look_write_rows};
constexpr Section multiply_const = table<multiply_const_rows>();
constexpr Section normalize = table<normalize_rows>();
constexpr Section overlay = table<overlay_rows>();
constexpr Section package = table<package_rows>();
constexpr Section parameters = table<parameters_rows>(read_write);
constexpr Section peak_gen = table<peak_gen_rows>();
constexpr Section print_display = table<print_display_rows>();
constexpr Section print_info = table<print_info_rows>();
constexpr Section print_oxide = table<print_oxide_rows>();
constexpr Section print_quant = table<print_quant_rows>();
constexpr Section print_results = table<print_results_rows>();
constexpr Section ratemeter = table<ratemeter_rows>();
constexpr Section ref_std = table<ref_std_rows>();
constexpr Section ref_std_info = table<ref_std_info_rows>();
constexpr Section samp_labels{read_only, write_only,
                              read_text_group<samp_labels_rows, sample_label_width>,
                              write_table<samp_labels_rows>, samp_labels_rows};
constexpr Section stage = table<stage_rows>();
constexpr Section stored_scale = table<stored_scale_rows>();
constexpr Section sum_abs = table<sum_abs_rows>();

const Section &detect(int16_t detector) { return detector == 1 ? detect_1 : detect_2; }
const Section &resolution(int16_t detector) { return detector == 1 ? resolution_1 : resolution_2; }
const Section &preset(int16_t index) { return index == 0 ? preset_0 : preset_1; }
} // namespace sections

// A short file gives the record's bytes that it holds; the rest of the
// caller's record stays.
fi_status read_nilo3_record(File &file, int index, void *record) {
    std::vector<uint8_t> scratch(nilo3_table.width);
    Cursor cursor(file);
    size_t got = cursor.read(nilo3_table.offset, scratch.data(), scratch.size());
    size_t start = nilo3_record_bytes * static_cast<size_t>(index);
    if (got > start)
        std::memcpy(record, scratch.data() + start,
                    std::min<size_t>(nilo3_record_bytes, got - start));
    return FI_OK;
}

// The whole table goes back; bytes that a short file lacked go as zeros.
fi_status write_nilo3_record(File &file, int index, const void *record) {
    std::vector<uint8_t> scratch(nilo3_table.width);
    Cursor cursor(file);
    cursor.read(nilo3_table.offset, scratch.data(), scratch.size());
    std::memcpy(scratch.data() + nilo3_record_bytes * static_cast<size_t>(index), record,
                nilo3_record_bytes);
    cursor.write(nilo3_table.offset, scratch.data(), scratch.size());
    return FI_OK;
}

fi_status run_read(const Section &section, uint32_t binary_mode, const char *path, Args args) {
    return frame::with_file(section.read_opening, path, binary_mode,
                            [&](File &file) { return section.read(file, args); });
}
fi_status run_write(const Section &section, uint32_t binary_mode, const char *path,
                    ConstArgs args) {
    return frame::with_file(section.write_opening, path, binary_mode,
                            [&](File &file) { return section.write(file, args); });
}

// ---- names for the vorufi command ----

namespace {

constexpr Row evch_rows[] = {{evch, 0}};

// The selectors of the readers that take one by value: a section per value.
constexpr uint32_t detector_1[] = {1};
constexpr uint32_t detector_2[] = {2};
constexpr uint32_t preset_index_0[] = {0};
constexpr uint32_t preset_index_1[] = {1};

// In file order.
constexpr frame::Section described[] = {
    {"package", "read_cfg_package", package_rows},
    {"parameters", "read_cfg_parameters", parameters_rows},
    {"preset_0", "read_cfg_preset", preset_0_read_rows, nullptr, preset_index_0},
    {"calib", "read_cfg_calib", calib_rows},
    {"detect_1", "read_cfg_detect", detect_1_rows, nullptr, detector_1},
    {"resolution_1", "read_cfg_resolution", resolution_1_read_rows, nullptr, detector_1},
    {"preset_1", "read_cfg_preset", preset_1_rows, nullptr, preset_index_1},
    {"det_package", "read_cfg_det_package", det_package_rows},
    {"detect_2", "read_cfg_detect", detect_2_rows, nullptr, detector_2},
    {"resolution_2", "read_cfg_resolution", resolution_2_read_rows, nullptr, detector_2},
    // From 0.24 until 0.51 c and d are the older i16 pair at 747, converted.
    {"det_ev_adc", "read_cfg_det_ev_adc", det_ev_adc_rows},
    {"stage", "read_cfg_stage", stage_rows},
    {"multiply_const", "read_cfg_multiply_const", multiply_const_rows},
    {"auto_setup", "read_cfg_auto_setup", auto_setup_rows},
    {"auto_spectrum", "read_cfg_auto_spectrum", auto_spectrum_rows},
    {"look", "read_cfg_look", look_read_rows},
    // grid_flag is look_flag_1: byte 1807 is shown in both.
    {"grid", "read_cfg_grid", grid_rows},
    {"overlay", "read_cfg_overlay", overlay_rows},
    {"print_results", "read_cfg_print_results", print_results_rows},
    {"back", "read_cfg_back", back_rows},
    {"autoscaleb", "read_cfg_autoscaleb", autoscaleb_rows},
    {"sum_abs", "read_cfg_sum_abs", sum_abs_rows},
    {"esc_peak", "read_cfg_esc_peak", esc_peak_rows},
    {"log_scale", "read_cfg_log_scale", log_scale_rows},
    {"stored_scale", "read_cfg_stored_scale", stored_scale_rows},
    {"normalize", "read_cfg_normalize", normalize_rows},
    {"peak_gen", "read_cfg_peak_gen", peak_gen_rows},
    {"ratemeter", "read_cfg_ratemeter", ratemeter_rows},
    {"qmfeg", "read_cfg_qmfeg", qmfeg_rows},
    {"print_info", "read_cfg_print_info", print_info_rows},
    {"print_quant", "read_cfg_print_quant", print_quant_rows},
    {"print_oxide", "read_cfg_print_oxide", print_oxide_rows},
    {"print_display", "read_cfg_print_display", print_display_rows},
    {"samp_labels", "read_cfg_samp_labels", samp_labels_rows},
    {"ref_std", "read_cfg_ref_std", ref_std_rows},
    {"last_path", "read_cfg_last_path", last_path_read_rows},
    // The pulse-processor blocks fail the call in files before 0.51.
    {"nilo3_static", "read_cfg_nilo3_static", nilo3_static_rows},
    {"iob_static", "read_cfg_iob_static", iob_static_rows},
    {"nilo3_dynamic", "read_cfg_nilo3_dynamic", nilo3_dynamic_rows},
    {"ref_std_info", "read_cfg_ref_std_info", ref_std_info_rows},
    {"auto_qxfs", "read_cfg_auto_qxfs", auto_qxfs_rows},
};
static_assert(frame::well_described(described));

constexpr frame::Section csp_described[] = {
    {"evch", "csp_read_cfg_evch", evch_rows},
};
static_assert(frame::well_described(csp_described));

} // namespace

frame::Sections described_sections() { return described; }
frame::Sections csp_sections() { return csp_described; }

} // namespace vorufi::cfg
