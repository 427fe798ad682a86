// The configuration file: every field at its byte offset, the defaults
// that create_def_cfg and csp_create_def_cfg lay down, and the rules of
// the pulse-processor table. The section readers and writers, the
// creators and the upgrade all take their positions from here.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorufi::cfg {

using frame::Default;
using frame::Place;

using frame::create_in_place;
using frame::read_only;
using frame::read_write;
using frame::write_only;

// Texts in a group: label i of sample_labels at 2148 + 15 i, text i of
// auto_qxfs at 20621 + 256 i.
constexpr uint16_t sample_label_width = 15;
// The slots fill auto_qxfs exactly: 16 texts of 256 bytes are its 4096 bytes, so text 15 starts at
// 20621 + 3840 = 24461 and ends with the file.
constexpr uint16_t auto_qxfs_width = 256;
// Shared by both groups: 16 x 15 = 240 is the width of sample_labels and 16 x 256 = 4096 that of
// auto_qxfs. A change here has to keep both products equal to the field widths.
constexpr int text_group_count = 16;
constexpr uint32_t nilo3_record_bytes = 112; // 28 four-byte entries of the pulse-processor table

// ---- fields, in offset order ----

constexpr Place version{"version", 0, 4};
// Zero in both default lists, and the creators' calls in the kind descriptors likewise pass 0 for
// it.
constexpr Place header_value{"header_value", 4, 4};
constexpr Place package{"package", 8, 2};
// The CSP file's own value, in bytes that a current standard file leaves zero.
constexpr Place evch{"evch", 10, 4};
// Files before 0.5 keep their four texts in 96-byte slots here.
constexpr Place old_cfg_name{"old_cfg_name", 10, 96};
// The four old slots stand in the same order as the 256-byte fields from 3929 on. They run without
// a gap from 10 to 298 + 96 = 394, where parameters_a starts, so the parameters keep their place
// whichever form the texts take.
constexpr Place old_qzf_name{"old_qzf_name", 106, 96};
constexpr Place old_aux_name{"old_aux_name", 202, 96};
constexpr Place old_last_path{"old_last_path", 298, 96};
constexpr Place parameters_a{"parameters_a", 394, 2};
constexpr Place parameters_b{"parameters_b", 396, 2};
constexpr Place parameters_c{"parameters_c", 398, 2};
constexpr Place parameters_d{"parameters_d", 400, 2};
constexpr Place parameters_e{"parameters_e", 402, 2};
constexpr Place parameters_f{"parameters_f", 404, 4};
constexpr Place parameters_g{"parameters_g", 408, 1};
// Fields are packed with no padding, so from here on many two- and four-byte values start at odd
// offsets. Move them as bytes; a cast to a wider pointer would be misaligned.
constexpr Place parameters_h{"parameters_h", 409, 2};
// The CSP defaults have no entry for this field or for parameters_d to parameters_f. The zeroed
// prefix decides their content there, so a new CSP file holds 0 here where a standard file holds
// 100.
constexpr Place word_411{"word_411", 411, 2};
// The preset fields exist once per detector and share their text names, so only the suffix of the
// constant tells them apart. Set 0 is scattered, with its flag at 447, while set 1 lies together
// at 588 to 594.
constexpr Place preset_mode_0{"preset_mode", 413, 2};
constexpr Place preset_value_0{"preset_value", 415, 4}; // an i32 before 0.07
constexpr Place calib_a{"calib_a", 419, 4};
constexpr Place calib_b{"calib_b", 423, 4};
constexpr Place calib_c{"calib_c", 427, 2};
// An i32 whose default differs between the kinds: 8000 in a standard file, 800 in a CSP file.
constexpr Place calib_d{"calib_d", 429, 4};
constexpr Place word_433{"word_433", 433, 2};
// The 10.0 listed for both working distances in the standard defaults is only a base that the
// computed values are laid over. The CSP list leaves both out, so they stay zero there.
constexpr Place workdist_a{"workdist_a", 435, 4};
constexpr Place workdist_b{"workdist_b", 439, 4};
constexpr Place parameters_l{"parameters_l", 443, 4};
constexpr Place preset_flag_0 = Place{"preset_flag", 447, 1}.as_flag();
// 23 four-byte entries, 23 x 4 = 92, ending at 540 where detector_table_a starts. Entry 7 is an
// integer and the others are floats, so a reader must not treat the record as one float array.
constexpr Place detector_record_1 = Place{"detector_record", 448, 92}.in_records(4);
constexpr Place detector_table_a_1{"detector_table_a", 540, 16};
constexpr Place detector_table_b_1{"detector_table_b", 556, 16};
// Eight f32 entries for the caller, of which only the first four have
// bytes of their own: the other sixteen belong to the fields behind.
constexpr Place resolution_table_1{"resolution_table", 572, 32};
// The first field under the upper half of resolution_table_1. That table's 32 bytes reach 603, so
// storing all eight entries would also replace this flag, the preset mode and value, both
// det_package words and the first five bytes of detector record 2.
constexpr Place preset_flag_1 = Place{"preset_flag", 588, 1}.as_flag();
constexpr Place preset_mode_1{"preset_mode", 589, 2};
constexpr Place preset_value_1{"preset_value", 591, 4};
constexpr Place det_package_a{"det_package_a", 595, 2};
constexpr Place det_package_b{"det_package_b", 597, 2};
constexpr Place detector_record_2 = Place{"detector_record", 599, 92}.in_records(4);
constexpr Place detector_table_a_2{"detector_table_a", 691, 16};
constexpr Place detector_table_b_2{"detector_table_b", 707, 16};
// Entries 4 and 5 share their bytes with det_ev_adc_a and det_ev_adc_b, entry 6 with the two old
// i16 values together, and entry 7 with stage_0. A write of all 32 bytes therefore changes those
// fields.
constexpr Place resolution_table_2{"resolution_table", 723, 32};
constexpr Place det_ev_adc_a{"det_ev_adc_a", 739, 4};
constexpr Place det_ev_adc_b{"det_ev_adc_b", 743, 4};
constexpr Place det_ev_adc_c_old{"det_ev_adc_c_old", 747, 2}; // i16 from 0.24 until 0.51
// This pair and the f32 pair at 5721 and 5725 stand for the same two settings. The standard
// creator fills both, with 50 here and 50.0 there, so a new file holds the values in either form.
constexpr Place det_ev_adc_d_old{"det_ev_adc_d_old", 749, 2};
// No default entry names the five stage fields. In a new standard file they keep the zeros of the
// cleared prefix. In a new CSP file stage_0 reads as 15.0, the last entry of resolution table 2,
// and the other four are zero.
constexpr Place stage_0{"stage_0", 751, 4};
constexpr Place stage_1{"stage_1", 755, 4};
constexpr Place stage_2{"stage_2", 759, 4};
constexpr Place stage_3{"stage_3", 763, 4};
constexpr Place stage_4{"stage_4", 767, 4};
constexpr Place multiply_const_a{"multiply_const_a", 771, 4};
constexpr Place multiply_const_b{"multiply_const_b", 775, 4};
constexpr Place auto_setup_a{"auto_setup_a", 779, 1};
constexpr Place auto_setup_b{"auto_setup_b", 780, 4};
constexpr Place auto_setup_c{"auto_setup_c", 784, 2};
constexpr Place auto_setup_d{"auto_setup_d", 786, 4};
// The group and the single-byte places below are two views of the same bytes: flag i lies at 790 +
// i. The creators write the group at once, so the order of its default array must follow these
// offsets.
constexpr Place auto_setup_flags{"auto_setup_flags", 790, 5};
constexpr Place auto_setup_flag_0 = auto_setup_flags.byte(0, "auto_setup_flag_0").as_flag();
constexpr Place auto_setup_flag_1 = auto_setup_flags.byte(1, "auto_setup_flag_1").as_flag();
constexpr Place auto_setup_flag_2 = auto_setup_flags.byte(2, "auto_setup_flag_2").as_flag();
constexpr Place auto_setup_flag_3 = auto_setup_flags.byte(3, "auto_setup_flag_3").as_flag();
constexpr Place auto_setup_flag_4 = auto_setup_flags.byte(4, "auto_setup_flag_4").as_flag();
constexpr Place auto_spectrum_flag = Place{"auto_spectrum_flag", 795, 1}.as_flag();
constexpr Place word_796{"word_796", 796, 2};
// Nothing is named between word_796, which ends at 798, and this field. In a new file that run is
// zero because it lies inside the cleared prefix.
constexpr Place look_label = Place{"look_label", 1662, 40}.as_text();
constexpr Place look_a{"look_a", 1790, 4};
constexpr Place look_b{"look_b", 1794, 4};
constexpr Place look_c{"look_c", 1798, 4};
constexpr Place look_d{"look_d", 1802, 4};
// Covers 1806 to 1812 and stops just before overlay_flag, which has a default of its own and is
// not an eighth element of the group.
constexpr Place look_flags{"look_flags", 1806, 7};
constexpr Place look_flag_0 = look_flags.byte(0, "look_flag_0").as_flag();
constexpr Place look_flag_1 = look_flags.byte(1, "look_flag_1").as_flag();
constexpr Place look_flag_2 = look_flags.byte(2, "look_flag_2").as_flag();
constexpr Place look_flag_3 = look_flags.byte(3, "look_flag_3").as_flag();
constexpr Place look_flag_4 = look_flags.byte(4, "look_flag_4").as_flag();
constexpr Place look_flag_5 = look_flags.byte(5, "look_flag_5").as_flag();
constexpr Place look_flag_6 = look_flags.byte(6, "look_flag_6").as_flag();
// look_flags[1]: both sections move it.
constexpr Place grid_flag = Place{"grid_flag", 1807, 1}.as_flag();
constexpr Place overlay_flag = Place{"overlay_flag", 1813, 1}.as_flag();
constexpr Place look_flag_h = Place{"look_flag_h", 1814, 1}.as_flag();
constexpr Place look_flag_i = Place{"look_flag_i", 1815, 1}.as_flag();
constexpr Place print_results{"print_results", 1816, 1};
constexpr Place back_flag = Place{"back_flag", 1817, 1}.as_flag();
constexpr Place autoscale_value{"autoscale_value", 1818, 4};
constexpr Place autoscale_flag = Place{"autoscale_flag", 1822, 1}.as_flag();
constexpr Place sum_abs_a{"sum_abs_a", 1823, 1};
constexpr Place sum_abs_b{"sum_abs_b", 1824, 1};
constexpr Place esc_peak{"esc_peak", 1825, 1};
constexpr Place log_scale_flag = Place{"log_scale_flag", 1826, 1}.as_flag();
constexpr Place log_scale_value{"log_scale_value", 1827, 4};
constexpr Place grid_a{"grid_a", 1831, 2};
constexpr Place grid_b{"grid_b", 1833, 2};
constexpr Place stored_scale_flag = Place{"stored_scale_flag", 1835, 1}.as_flag();
constexpr Place stored_scale_value{"stored_scale_value", 1836, 2};
constexpr Place normalize_a{"normalize_a", 1838, 4};
constexpr Place normalize_b{"normalize_b", 1842, 4};
constexpr Place peak_gen_a{"peak_gen_a", 1846, 2};
constexpr Place peak_gen_b{"peak_gen_b", 1848, 2};
constexpr Place peak_gen_c{"peak_gen_c", 1850, 4};
// Sixteen four-byte entries, of which the default supplies nine, or 36 bytes. The standard list
// names the whole field, while the CSP list narrows the place to those 36 bytes and leaves the
// other 28 to the cleared prefix.
constexpr Place look_colors = Place{"look_colors", 1854, 64}.in_records(4);
// The standard default is 0.01. The CSP list has no ratemeter entries, so all three fields are
// zero in a new CSP file.
constexpr Place ratemeter_a{"ratemeter_a", 2014, 4};
constexpr Place ratemeter_b{"ratemeter_b", 2018, 2};
constexpr Place ratemeter_c{"ratemeter_c", 2020, 4};
constexpr Place qmfeg{"qmfeg", 2024, 1};
// Thirteen one-byte flags from 2025 to 2037. Like the other flag groups it is written whole by the
// creators and can also be addressed byte by byte.
constexpr Place print_info_flags{"print_info_flags", 2025, 13};
constexpr Place print_info_flag_0 = print_info_flags.byte(0, "print_info_flag_0").as_flag();
constexpr Place print_info_flag_1 = print_info_flags.byte(1, "print_info_flag_1").as_flag();
constexpr Place print_info_flag_2 = print_info_flags.byte(2, "print_info_flag_2").as_flag();
constexpr Place print_info_flag_3 = print_info_flags.byte(3, "print_info_flag_3").as_flag();
constexpr Place print_info_flag_4 = print_info_flags.byte(4, "print_info_flag_4").as_flag();
constexpr Place print_info_flag_5 = print_info_flags.byte(5, "print_info_flag_5").as_flag();
constexpr Place print_info_flag_6 = print_info_flags.byte(6, "print_info_flag_6").as_flag();
constexpr Place print_info_flag_7 = print_info_flags.byte(7, "print_info_flag_7").as_flag();
constexpr Place print_info_flag_8 = print_info_flags.byte(8, "print_info_flag_8").as_flag();
constexpr Place print_info_flag_9 = print_info_flags.byte(9, "print_info_flag_9").as_flag();
constexpr Place print_info_flag_10 = print_info_flags.byte(10, "print_info_flag_10").as_flag();
constexpr Place print_info_flag_11 = print_info_flags.byte(11, "print_info_flag_11").as_flag();
constexpr Place print_info_flag_12 = print_info_flags.byte(12, "print_info_flag_12").as_flag();
constexpr Place print_info_a{"print_info_a", 2038, 4};
constexpr Place print_info_b{"print_info_b", 2042, 4};
constexpr Place print_quant_flags{"print_quant_flags", 2046, 5};
constexpr Place print_quant_flag_0 = print_quant_flags.byte(0, "print_quant_flag_0").as_flag();
constexpr Place print_quant_flag_1 = print_quant_flags.byte(1, "print_quant_flag_1").as_flag();
constexpr Place print_quant_flag_2 = print_quant_flags.byte(2, "print_quant_flag_2").as_flag();
constexpr Place print_quant_flag_3 = print_quant_flags.byte(3, "print_quant_flag_3").as_flag();
constexpr Place print_quant_flag_4 = print_quant_flags.byte(4, "print_quant_flag_4").as_flag();
constexpr Place print_oxide{"print_oxide", 2051, 1};
constexpr Place print_display_a{"print_display_a", 2052, 1};
constexpr Place print_display_b{"print_display_b", 2053, 1};
// Sixteen labels of 15 bytes: label 1 starts at 2163 and label 15 at 2373, ending at 2388 where
// ref_std_flag begins. Labels lie back to back, so a text longer than its slot would run into the
// next one.
constexpr Place sample_labels = Place{"sample_labels", 2148, 240}.as_text(sample_label_width);
constexpr Place ref_std_flag = Place{"ref_std_flag", 2388, 1}.as_flag();
constexpr Place ref_std_a{"ref_std_a", 2389, 2};
constexpr Place ref_std_b{"ref_std_b", 2391, 2};
// First of six adjoining 256-byte slots that end at 5465. Its offset also serves as the place
// where the kind check looks for the CSP name in files before 0.5, so moving it would change how
// those files are recognised.
constexpr Place cfg_name{"cfg_name", 3929, 256};
constexpr Place qzf_name{"qzf_name", 4185, 256};
constexpr Place aux_name{"aux_name", 4441, 256};
constexpr Place last_path = Place{"last_path", 4697, 256}.as_text();
// Slots of 256 bytes whose sections move only the first 96.
constexpr Place overlay_slot{"overlay_slot", 4953, 256};
// Same start as overlay_slot but only 96 bytes. Creators use the slot, so that all 256 bytes get
// defined content, and text access uses this narrower view.
constexpr Place overlay_text = Place{"overlay_text", 4953, 96}.as_text();
constexpr Place auto_spectrum_slot{"auto_spectrum_slot", 5209, 256};
// The default name is stored through the whole slot, so the bytes beyond these 96 are zero in a
// new standard file.
constexpr Place auto_spectrum_name = Place{"auto_spectrum_name", 5209, 96}.as_text();
constexpr Place det_ev_adc_c{"det_ev_adc_c", 5721, 4};
constexpr Place det_ev_adc_d{"det_ev_adc_d", 5725, 4};
constexpr Place parameters_i{"parameters_i", 5729, 4};
constexpr Place word_5733{"word_5733", 5733, 2};
// Twenty four-byte entries. From here nilo3_static, iob_static and nilo3_table adjoin: 5735 + 80 =
// 5815, 5815 + 84 = 5899, and 5899 + 14336 = 20235. Widening one would overlap the next.
constexpr Place nilo3_static = Place{"nilo3_static", 5735, 80}.in_records(4);
constexpr Place iob_static = Place{"iob_static", 5815, 84}.in_records(4);
constexpr Place nilo3_table = Place{"nilo3_table", 5899, 14336}.in_records(nilo3_record_bytes);
// Starts at the byte after the pulse-processor table, so it also marks that table's end in the
// check on the last record.
constexpr Place ref_std_count{"ref_std_count", 20235, 2};
constexpr Place ref_std_info_a{"ref_std_info_a", 20237, 96};
constexpr Place ref_std_info_b{"ref_std_info_b", 20333, 96};
constexpr Place ref_std_info_c{"ref_std_info_c", 20429, 192};
constexpr Place auto_qxfs = Place{"auto_qxfs", 20621, 4096}.as_text(auto_qxfs_width);

// auto_qxfs is the last field by offset, so its end is the length of the file: 20621 + 4096.
constexpr uint32_t default_file_size = auto_qxfs.offset + auto_qxfs.width;
// A field placed after auto_qxfs, or a change to its place, has to be matched here. The literal
// keeps the file length from shifting unnoticed with an edit to the layout.
static_assert(default_file_size == 24717);
// The CSP creator stops before the auto-spectrum slot.
constexpr uint32_t csp_default_file_size = auto_spectrum_slot.offset;
// The overlay slot is thus the last field of a new CSP file, 4953 + 256 = 5209. Places from
// auto_spectrum_slot on have no bytes there until an upgrade lengthens the file.
static_assert(csp_default_file_size == 5209);
// Both creators zero this run before writing their fields.
constexpr uint32_t zeroed_prefix = 2521;

// Of each resolution table only the entries with bytes of their own are
// written by the standard creator and the resolution writer: entries 4..7
// lie over the preset-1, det_package and detector-2 fields (table 1) and
// over det_ev_adc and stage (table 2). The CSP creator lays down all eight
// entries of table 2: its file holds no det_ev_adc or stage of its own, and
// those bytes are the new file's content.
constexpr uint16_t resolution_own_bytes = 16;
// Ties the split to the layout: 572 + 16 = 588. If either the table or the preset flag moved
// alone, the four own entries would no longer stop where the next field begins, and the build
// fails.
static_assert(resolution_table_1.offset + resolution_own_bytes == preset_flag_1.offset);
// The same bound for table 2: 723 + 16 = 739.
static_assert(resolution_table_2.offset + resolution_own_bytes == det_ev_adc_a.offset);

// ---- the pulse-processor table ----

constexpr int nilo3_records = 128;           // 2 banks x 8 rows x 8 columns
// 128 records of 112 bytes make the 14,336 bytes of the field, so a record cannot gain an entry
// without the field's width changing too.
static_assert(nilo3_record_bytes * nilo3_records == nilo3_table.width);
// Takes an index already known to lie in 0..127 and does not check it. The -1 that
// nilo3_record_index returns must be caught first: the unsigned arithmetic would wrap it to 5899 -
// 112 = 5787, which lies inside nilo3_static.
constexpr uint32_t nilo3_record_offset(int index) {
    return nilo3_table.offset + nilo3_record_bytes * static_cast<uint32_t>(index);
}
// Record 127 starts at 20123 and ends at 20235, so the last record meets ref_std_count with
// neither gap nor overlap.
static_assert(nilo3_record_offset(nilo3_records - 1) + nilo3_record_bytes == ref_std_count.offset);

// The record index of the accessors, or -1 outside the table.
constexpr int nilo3_record_index(int32_t bank, int32_t row, int32_t column) {
    // Computed in 64 bits because the three arguments may be any 32-bit values, and 64 times a
    // large bank would overflow an int. Bank 1, row 2, column 3 gives 64 + 16 + 3 = 83.
    int64_t index = 64 * int64_t{bank} + 8 * int64_t{row} + int64_t{column};
    // Only the combined index is tested, not each argument. Bank 0, row 8, column 0 therefore
    // passes as 64, the same record as bank 1, row 0, column 0. A caller that needs strict rows
    // and columns has to check them itself.
    return index >= 0 && index < nilo3_records ? static_cast<int>(index) : -1;
}

// The hardware values the table depends on.
struct Hardware {
    // Starting both values at 1 gives a default-built Hardware the same content as one read when
    // the settings file is missing.
    int32_t analyzer_type = 1;
    // Decides more than the table: entry 0 of nilo3_static also depends on whether this is above
    // 1.
    int32_t front_end_type = 1;
};
// The hardware settings file, looked up afresh at every call; 1 for a
// missing file, section or key.
Hardware read_hardware();
// Since the fallback is an ordinary value, a caller cannot tell a missing key from one that is set
// to 1.
int32_t read_hardware_value(const char *key);

// Every entry of every record by the rules of the default content, into
// the table's 14,336 bytes.
void compute_nilo3_table(uint8_t *table, const Hardware &hardware);
// Only entries 3 and 8..16, which follow from a record's row alone.
void recompute_nilo3_row_entries(uint8_t *table);

// ---- defaults ----

// Little-endian bytes of values given as 32-bit words.
template <size_t N> constexpr std::array<uint8_t, 4 * N> words(const std::array<uint32_t, N> &w) {
    std::array<uint8_t, 4 * N> bytes{};
    // Shifting out each byte, lowest first, gives the file's order whatever the byte order of the
    // host, and it can run at compile time. The word 0xFF0000 becomes the bytes 00 00 FF 00.
    for (size_t i = 0; i < N; ++i)
        for (size_t k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<uint8_t>(w[i] >> (8 * k));
    return bytes;
}
// Keeps the bit pattern and does not convert the number: 136.0 gives 0x43080000, stored as 00 00
// 08 43. A plain cast to an integer would give 136 instead.
constexpr uint32_t f32_bits(float v) { return std::bit_cast<uint32_t>(v); }
// The conversion is modulo 2 to the 32nd, so negative values keep their two's complement pattern:
// -1 becomes 0xFFFFFFFF.
constexpr uint32_t i32_bits(int32_t v) { return static_cast<uint32_t>(v); }

// A detector record: 23 entries, entry 7 an i32 and the others f32.
constexpr std::array<uint8_t, 92> detector_record(std::array<float, 23> entries, int32_t entry_7) {
    std::array<uint32_t, 23> w{};
    // entries[7] is never used; the lists below hold a 0 there only to keep the later entries at
    // their positions. The integer goes to bytes 28..31 as an integer, so 13 is stored as 0D 00 00
    // 00 and not as the float 13.0.
    for (size_t k = 0; k < 23; ++k) w[k] = k == 7 ? i32_bits(entry_7) : f32_bits(entries[k]);
    return words(w);
}
// At byte 64 of a record, hence at 448 + 64 = 512 for detector 1 and 599 + 64 = 663 for detector
// 2.
constexpr int detector_entry_workdist = 16; // set from the microscope's working distance
// Relative to the start of a record, so add the offset of detector_record_1 or detector_record_2.
// An entry must lie in 0..22 to stay inside the 92 bytes.
constexpr uint32_t detector_entry_offset(int entry) { return 4u * static_cast<uint32_t>(entry); }

// Used for both detectors of a standard file. Entry 6 is the same 136 that fills the own entries
// of both resolution tables. Entry 16 is listed as 35 but is replaced by the computed value when
// the file is created.
inline constexpr auto standard_detector = detector_record(
    {0.0f, 20.0f, 1.0f, 0.0f, 35.0f, 1.0f, 136.0f, 0, 0.0f, 0.04f, 0.0f, 0.008f, 0.085f, 0.3f,
     0.0f, 45.0f, 35.0f, 0.6055f, 1.0f, 6.0f, 3.0f, 20.0f, 0.3f},
    13);
// Differs from the second CSP record in three entries: 10 (10 against 0), 11 (0.027 against 0.008)
// and 16 (20 against 35). Here entry 16 is final, since nothing is computed over the CSP defaults.
inline constexpr auto csp_detector_1 = detector_record(
    {0.0f, 10.0f, 1.0f, 0.0f, 35.0f, 1.0f, 15.0f, 0, 0.0f, 0.04f, 10.0f, 0.027f, 0.0f, 0.0f,
     0.0f, 45.0f, 20.0f, 0.6055f, 1.0f, 6.0f, 3.0f, 12.0f, 0.0f},
    100);
// Entry 6 is 15 in both CSP records, matching the 15.0 that fills the CSP resolution tables.
inline constexpr auto csp_detector_2 = detector_record(
    {0.0f, 10.0f, 1.0f, 0.0f, 35.0f, 1.0f, 15.0f, 0, 0.0f, 0.04f, 0.0f, 0.008f, 0.0f, 0.0f,
     0.0f, 45.0f, 35.0f, 0.6055f, 1.0f, 6.0f, 3.0f, 12.0f, 0.0f},
    100);

// Entries 0..8; 9..15 have no default and are written as zero.
inline constexpr auto look_colors_default = words<9>(
    {0xFF, 0xFFFFFF, 0, 0xFF0000, 0, 0, 0xC0C0C0, 0, 0xFFFF00});
// Indexes count four-byte entries: this one lies at 1854 + 4 x 6 = 1878 and its default is
// 0xC0C0C0.
constexpr int look_color_grey = 6;   // forced in files before 0.3
// The last entry that has a default, at 1854 + 4 x 8 = 1886.
constexpr int look_color_yellow = 8; // given to files before 0.07

constexpr int nilo3_static_front_end = 0; // 219, or 239 past front-end type 1
// Six values are given and the other fourteen are zero by aggregate initialisation, which brings
// the array to the full 80 bytes of the field. The 219 holds for front-end types up to 1 and is
// overlaid with 239 above that.
inline constexpr auto nilo3_static_default = words<20>({219, 19, 123, 0, 1, 1});
// All 21 entries are spelled out, including the closing zeros, and fill the 84 bytes exactly.
inline constexpr auto iob_static_default = words<21>(
    {100, 50000, 5, 0, 0, 2048, 99, 1, 2048, 2048, 0, 1, 1, 3584, 1024, 5, 0, 1024, 3584, 0, 0});

// The default lists pass the length of each of these flag arrays as a plain number, here 5. Adding
// or removing an element means changing that number in both lists and the width of the group.
inline constexpr uint8_t auto_setup_flags_default[] = {1, 1, 0, 1, 0};
// Element 1 is also grid_flag at 1807, so the grid flag starts at 0.
inline constexpr uint8_t look_flags_default[] = {1, 0, 1, 1, 1, 1, 0};
// The two zeros are elements 8 and 9, at bytes 2033 and 2034.
inline constexpr uint8_t print_info_flags_default[] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};
inline constexpr uint8_t print_quant_flags_default[] = {0, 1, 1, 1, 1}; // in file order
inline constexpr uint8_t qzf_name_default[] = "qmvoru.qzf";
inline constexpr uint8_t auto_spectrum_name_default[] = "qmvoru";
// The defaults list this name, and the computed cfg_name is laid over it. Both standard names take
// 13 bytes with the NUL, so one replaces the other completely.
inline constexpr uint8_t cfg_name_1[] = "voru32d1.cfg";
inline constexpr uint8_t cfg_name_2[] = "voru32d2.cfg";
// Not only a default: csp_marks compares against this text to recognise CSP files before 0.5.
// Changing it would stop existing files of that age from being told apart by name.
inline constexpr uint8_t csp_cfg_name[] = "Vev100.cfg";

// A text with its NUL; the rest of its field is zero.
constexpr frame::Fill text(const uint8_t *s, uint16_t size_with_nul) {
    // Callers pass sizeof of the array, which counts the closing NUL: 11 for the ten characters of
    // qmvoru.qzf.
    return frame::literal(s, size_with_nul);
}

// What create_def_cfg writes, in the order it writes it. A value may be
// shorter than its field: the rest of the field is zero. The computed
// values (working distances, detector entry 16, cfg_name, nilo3_static
// entry 0 and the pulse-processor table) are laid over these.
inline constexpr Default defaults[] = {
    {version, frame::f32(FORMAT_VERSION)},
    {header_value, frame::zeros(4)},
    {package, frame::i16(0)},
    {cfg_name, text(cfg_name_1, sizeof cfg_name_1)},
    {qzf_name, text(qzf_name_default, sizeof qzf_name_default)},
    {aux_name, frame::zeros(256)},
    {last_path, frame::zeros(256)},
    {parameters_a, frame::i16(0)},
    {parameters_b, frame::i16(0)},
    {parameters_c, frame::i16(1)},
    {parameters_d, frame::i16(0)},
    {parameters_e, frame::i16(0)},
    {parameters_f, frame::i32(10)},
    {parameters_g, frame::u8(0)},
    {parameters_h, frame::i16(1)},
    {word_411, frame::i16(100)},
    {preset_mode_0, frame::i16(3)},
    {preset_value_0, frame::f32(0.0f)},
    {calib_a, frame::f32(1.486f)},
    {calib_b, frame::f32(8.04f)},
    {calib_c, frame::i16(6)},
    {calib_d, frame::i32(8000)},
    {word_433, frame::i16(0)},
    {workdist_a, frame::f32(10.0f)},
    {workdist_b, frame::f32(10.0f)},
    {parameters_l, frame::f32(50.0f)},
    {preset_flag_0, frame::u8(0)},
    {detector_record_1, frame::literal(standard_detector.data(), 92)},
    {detector_table_a_1, frame::zeros(16)},
    {detector_table_b_1, frame::zeros(16)},
    {{resolution_table_1.offset, resolution_own_bytes}, frame::f32(136.0f, 4)},
    {preset_flag_1, frame::u8(0)},
    {preset_mode_1, frame::i16(3)},
    {preset_value_1, frame::f32(0.0f)},
    {det_package_a, frame::i16(0)},
    {det_package_b, frame::i16(0)},
    {detector_record_2, frame::literal(standard_detector.data(), 92)},
    {detector_table_a_2, frame::zeros(16)},
    {detector_table_b_2, frame::zeros(16)},
    {{resolution_table_2.offset, resolution_own_bytes}, frame::f32(136.0f, 4)},
    {det_ev_adc_a, frame::i32(10)},
    {det_ev_adc_b, frame::i32(10)},
    {det_ev_adc_c_old, frame::i16(50)},
    {det_ev_adc_d_old, frame::i16(50)},
    {multiply_const_a, frame::f32(1.0f)},
    {multiply_const_b, frame::i32(0)},
    {auto_setup_a, frame::u8(0)},
    {auto_setup_b, frame::i32(0)},
    {auto_setup_c, frame::i16(4)},
    {auto_setup_d, frame::i32(100)},
    {auto_setup_flags, frame::literal(auto_setup_flags_default, 5)},
    {auto_spectrum_flag, frame::u8(1)},
    {word_796, frame::i16(0)},
    {look_label, frame::zeros(40)},
    {look_a, frame::i32(0)},
    {look_b, frame::f32(20.0f)},
    {look_c, frame::i32(0)},
    {look_d, frame::i32(200)},
    {look_flags, frame::literal(look_flags_default, 7)},
    {overlay_flag, frame::u8(0)},
    {look_flag_h, frame::u8(1)},
    {look_flag_i, frame::u8(0)},
    {print_results, frame::u8(1)},
    {back_flag, frame::u8(1)},
    {autoscale_value, frame::i32(200)},
    {autoscale_flag, frame::u8(1)},
    {sum_abs_a, frame::u8(0)},
    {sum_abs_b, frame::u8(0)},
    {look_colors, frame::literal(look_colors_default.data(), look_colors_default.size())},
    {overlay_slot, frame::zeros(256)},
    {ratemeter_a, frame::f32(0.01f)},
    {ratemeter_b, frame::i16(0)},
    {ratemeter_c, frame::i32(0)},
    {qmfeg, frame::u8(0)},
    {esc_peak, frame::u8(0)},
    {log_scale_flag, frame::u8(0)},
    {log_scale_value, frame::i32(0)},
    {grid_a, frame::i16(0)},
    {grid_b, frame::i16(0)},
    {stored_scale_flag, frame::u8(0)},
    {stored_scale_value, frame::i16(40)},
    {normalize_a, frame::i32(0)},
    {normalize_b, frame::f32(40.0f)},
    {peak_gen_a, frame::i16(25)},
    {peak_gen_b, frame::i16(1)},
    {peak_gen_c, frame::i32(1000)},
    {print_info_flags, frame::literal(print_info_flags_default, 13)},
    {print_info_a, frame::f32(1.0f)},
    {print_info_b, frame::f32(1.0f)},
    {print_quant_flags, frame::literal(print_quant_flags_default, 5)},
    {print_oxide, frame::u8(1)},
    {print_display_a, frame::u8(1)},
    {print_display_b, frame::u8(0)},
    {auto_spectrum_slot, text(auto_spectrum_name_default, sizeof auto_spectrum_name_default)},
    {sample_labels, frame::zeros(240)},
    {ref_std_flag, frame::u8(0)},
    {ref_std_a, frame::i16(1)},
    {ref_std_b, frame::i16(1)},
    {ref_std_count, frame::i16(0)},
    {ref_std_info_a, frame::zeros(96)},
    {ref_std_info_b, frame::zeros(96)},
    {ref_std_info_c, frame::zeros(192)},
    {auto_qxfs, frame::zeros(4096)},
    {det_ev_adc_c, frame::f32(50.0f)},
    {det_ev_adc_d, frame::f32(50.0f)},
    {parameters_i, frame::f32(50.0f)},
    {word_5733, frame::i16(0)},
    {nilo3_static, frame::literal(nilo3_static_default.data(), nilo3_static_default.size())},
    {iob_static, frame::literal(iob_static_default.data(), iob_static_default.size())},
    {nilo3_table, frame::zeros(0)}, // computed
};

// What csp_create_def_cfg writes after zeroing the first 2521 bytes, in
// its order. Nothing depends on the hardware or the microscope.
inline constexpr Default csp_defaults[] = {
    {version, frame::f32(FORMAT_VERSION)},
    {header_value, frame::zeros(4)},
    {package, frame::i16(0)},
    {evch, frame::f32(0.15259f)},
    {cfg_name, text(csp_cfg_name, sizeof csp_cfg_name)},
    {qzf_name, text(qzf_name_default, sizeof qzf_name_default)},
    {aux_name, frame::zeros(256)},
    {last_path, frame::zeros(256)},
    {parameters_a, frame::i16(0)},
    {parameters_b, frame::i16(0)},
    {parameters_c, frame::i16(1)},
    {parameters_g, frame::u8(0)},
    {parameters_h, frame::i16(1)},
    {preset_mode_0, frame::i16(3)},
    {preset_value_0, frame::f32(0.0f)},
    {calib_a, frame::f32(1.486f)},
    {calib_b, frame::f32(8.04f)},
    {calib_c, frame::i16(6)},
    {calib_d, frame::i32(800)},
    {word_433, frame::i16(0)},
    {parameters_l, frame::f32(50.0f)},
    {preset_flag_0, frame::u8(0)},
    {detector_record_1, frame::literal(csp_detector_1.data(), 92)},
    {detector_table_a_1, frame::zeros(16)},
    {detector_table_b_1, frame::zeros(16)},
    {{resolution_table_1.offset, resolution_own_bytes}, frame::f32(15.0f, 4)},
    {preset_flag_1, frame::u8(0)},
    {preset_mode_1, frame::i16(3)},
    {preset_value_1, frame::f32(0.0f)},
    {det_package_a, frame::i16(0)},
    {det_package_b, frame::i16(0)},
    {detector_record_2, frame::literal(csp_detector_2.data(), 92)},
    {detector_table_a_2, frame::zeros(16)},
    {detector_table_b_2, frame::zeros(16)},
    {resolution_table_2, frame::f32(15.0f, 8)},
    {multiply_const_a, frame::f32(1.0f)},
    {multiply_const_b, frame::i32(0)},
    {auto_setup_a, frame::u8(0)},
    {auto_setup_b, frame::i32(0)},
    {auto_setup_c, frame::i16(4)},
    {auto_setup_d, frame::i32(100)},
    {auto_setup_flags, frame::literal(auto_setup_flags_default, 5)},
    {auto_spectrum_flag, frame::u8(1)},
    {word_796, frame::i16(0)},
    {look_label, frame::zeros(40)},
    {look_a, frame::i32(0)},
    {look_b, frame::f32(10.0f)},
    {look_c, frame::i32(0)},
    {look_d, frame::i32(200)},
    {look_flags, frame::literal(look_flags_default, 7)},
    {overlay_flag, frame::u8(0)},
    {look_flag_h, frame::u8(1)},
    {look_flag_i, frame::u8(0)},
    {print_results, frame::u8(1)},
    {back_flag, frame::u8(1)},
    {autoscale_value, frame::i32(200)},
    {autoscale_flag, frame::u8(1)},
    {sum_abs_a, frame::u8(0)},
    {sum_abs_b, frame::u8(0)},
    {{look_colors.offset, static_cast<uint16_t>(look_colors_default.size())},
     frame::literal(look_colors_default.data(), look_colors_default.size())},
    {overlay_slot, frame::zeros(256)},
    {esc_peak, frame::u8(0)},
    {log_scale_flag, frame::u8(0)},
    {log_scale_value, frame::i32(0)},
    {grid_a, frame::i16(0)},
    {grid_b, frame::i16(0)},
    {stored_scale_flag, frame::u8(0)},
    {stored_scale_value, frame::i16(40)},
    {normalize_a, frame::i32(0)},
    {normalize_b, frame::f32(40.0f)},
    {peak_gen_a, frame::i16(25)},
    {peak_gen_b, frame::i16(1)},
    {peak_gen_c, frame::i32(1000)},
    {print_info_flags, frame::literal(print_info_flags_default, 13)},
    {print_info_a, frame::f32(1.0f)},
    {print_info_b, frame::f32(1.0f)},
    {print_quant_flags, frame::literal(print_quant_flags_default, 5)},
    {print_oxide, frame::u8(1)},
    {print_display_a, frame::u8(1)},
    {print_display_b, frame::u8(0)},
};

// Where each creator seeks afresh: the blocks that its order of writing
// names by offset. Any other field follows the one before it, which in
// text mode decides where its bytes land.
inline constexpr uint32_t default_block_starts[] = {
    version.offset,          cfg_name.offset,
    qzf_name.offset,         aux_name.offset,
    last_path.offset,        parameters_a.offset,
    detector_record_1.offset, preset_flag_1.offset,
    det_package_a.offset,    detector_record_2.offset,
    det_ev_adc_a.offset,     multiply_const_a.offset,
    auto_setup_a.offset,     look_label.offset,
    look_a.offset,           look_colors.offset,
    overlay_slot.offset,     ratemeter_a.offset,
    qmfeg.offset,            esc_peak.offset,
    peak_gen_a.offset,       print_info_flags.offset,
    print_display_a.offset,  auto_spectrum_slot.offset,
    sample_labels.offset,    ref_std_flag.offset,
    ref_std_count.offset,    auto_qxfs.offset,
    det_ev_adc_c.offset,     nilo3_static.offset,
    iob_static.offset,       nilo3_table.offset,
};
// The CSP creator seeks at the start of each of its rows.
inline constexpr uint32_t csp_row_starts[] = {
    version.offset,          cfg_name.offset,
    parameters_a.offset,     parameters_g.offset,
    preset_mode_0.offset,    parameters_l.offset,
    detector_record_1.offset, resolution_table_1.offset,
    preset_flag_1.offset,    detector_record_2.offset,
    resolution_table_2.offset, multiply_const_a.offset,
    look_label.offset,       look_a.offset,
    look_colors.offset,      overlay_slot.offset,
    esc_peak.offset,         peak_gen_a.offset,
    print_info_flags.offset,
};

// Every value fits its field.
constexpr bool values_fit(std::span<const Default> list) {
    // Compares sizes only. Overlapping places and the order of the list are not examined, and a
    // value shorter than its field passes, such as the empty entry for nilo3_table.
    for (const Default &d : list)
        if (d.value.bytes > d.place.width) return false;
    // An empty list fits as well.
    return true;
}
// Checked at compile time, because a value longer than its place would run over the field behind
// it in every new file.
static_assert(values_fit(defaults));
// Here the narrowed look_colors place is filled exactly, 36 bytes in 36, and resolution_table_2
// takes all eight entries in its 32 bytes.
static_assert(values_fit(csp_defaults));

} // namespace vorufi::cfg
