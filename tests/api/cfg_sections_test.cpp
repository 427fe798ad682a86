// The configuration sections: every reader at and around its gates, every
// writer on its own bytes, the shared byte of look and grid, the readers
// with steps of their own, and the pulse-processor record accessors.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api/cfg_test_support.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using namespace cfgt;

// NaN compares false with every number, so it exercises version gates that an ordinary low version
// would not. It is used as a loop value, not put into the std::set of versions below, whose
// ordering NaN would break.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Expected contents are built from the same constant, so a byte that a reader should leave alone
// is compared with exactly what the buffer held before the call. Changing it in one place only
// would make correct readers look wrong.
constexpr uint8_t kFill = 0xC3; // what vt::Guarded buffers start as

// ---- the layout as the tests know it ----

// What a reader stores when the field is absent: bytes at positions in
// the caller's buffer; every other byte keeps its content.
using Patches = std::vector<std::pair<size_t, Bytes>>;

// An empty substitute means that a reader of an older file leaves the caller's bytes for this
// field alone; a non-empty one lists just the bytes it stores.
struct Field {
    uint32_t at, width;
    float since = 0; // present from this version; 0: always
    Patches substitute;
    // The test for 0 comes first so that a field without a threshold counts as present whatever v
    // is, even a negative number or NaN, for which v >= 0 would be false.
    bool present(float v) const { return since == 0 || v >= since; }
};
Field always(uint32_t at, uint32_t width) { return {at, width, 0, {}}; }
// Leaving out the substitute says that the reader writes nothing for this field when the version
// is below the threshold, as with the mode and value of preset_1.
Field from(float since, uint32_t at, uint32_t width, Patches substitute = {}) {
    return {at, width, since, std::move(substitute)};
}
// Makes a single patch at position 0 holding the value `count` times in little-endian order. For
// example, all<int16_t>(4) gives the bytes 04 00, which replace the whole of a two-byte field.
template <class T> Patches all(T value, int count = 1) { return {{0, le(value, count)}}; }
// The first byte of each of `count` texts of `stride` bytes.
Patches every(int count, size_t stride, uint8_t byte) {
    // The other bytes of the texts get no patch and so must survive. For every(16, 256, 0) the
    // patches are single zeros at 0, 256, 512 and so on up to 3840, which empties sixteen texts
    // without clearing them.
    Patches p;
    for (int i = 0; i < count; ++i)
        p.push_back({stride * static_cast<size_t>(i), {byte}});
    return p;
}

// How a section's reader is tested: by its field table; by hand (steps of
// its own); refusing files before 0.51; or reading no header at all.
enum class Reading { table, own, from_0_51, no_header };

using Write = fi_status (*)(uint32_t, const char *, const void *const *);
// Restores the type that was dropped when the inputs were put into one pointer array. The caller
// picks T to suit the writer's parameter; nothing checks it against the width of the field.
template <class T> const T *in(const void *const *b, int i) { return static_cast<const T *>(b[i]); }

// One row ties a reader, its matching writer and the layout both must agree on, so a new section
// is covered by the loops below as soon as it has a row here.
struct Section {
    const char *name; // the reader's name in vt::all_readers()
    // The order is that of the reader's output parameters, not of the offsets in the file. Buffers
    // are allocated and passed in this order, and so are the writer's inputs, so swapping two
    // entries swaps two arguments.
    std::vector<Field> fields;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. Its arguments are the binary-mode flag, the path and one input pointer for each
    // field, b[i] belonging to fields[i].
    Write write;
    Reading reading;
};

// The table is a function-local static, built on the first call and shared by all tests
// afterwards, so the references handed out while looping stay valid.
const std::vector<Section> &sections() {
    static const std::vector<Section> table = {
        {"read_cfg_auto_qxfs",
         {from(0.28f, 20621, 4096, every(16, 256, 0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_auto_qxfs(m, p, b[0]);
         },
         Reading::table},
        {"read_cfg_auto_setup",
         {from(0.22f, 779, 1, all<uint8_t>(0)), from(0.22f, 780, 4, all<int32_t>(0)),
          from(0.22f, 784, 2, all<int16_t>(4)), from(0.22f, 786, 4, all<int32_t>(100)),
          from(0.22f, 790, 1, all<uint8_t>(1)), from(0.22f, 791, 1, all<uint8_t>(1)),
          from(0.22f, 792, 1, all<uint8_t>(1)), from(0.22f, 793, 1, all<uint8_t>(1)),
          from(0.22f, 794, 1, all<uint8_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             // The nine fields lie back to back from 779 to 794, and the next section begins at
             // 795, so a wrong width here would show up as a damaged neighbour in the writer test.
             return write_cfg_auto_setup(m, p, in<uint8_t>(b, 0), b[1], in<int16_t>(b, 2),
                                         in<int32_t>(b, 3), in<uint8_t>(b, 4), in<uint8_t>(b, 5),
                                         in<uint8_t>(b, 6), in<uint8_t>(b, 7), in<uint8_t>(b, 8));
         },
         Reading::table},
        {"read_cfg_auto_spectrum",
         {from(0.23f, 795, 1, all<uint8_t>(1)), from(0.28f, 5209, 96, {{0, text("qmvoru")}})},
         [](uint32_t m, const char *p, const void *const *b) {
             // The two fields have different thresholds: a file of 0.25 supplies the flag itself
             // but gets the substitute text. The substitute covers the start of the 96 bytes and
             // the rest stay the caller's.
             return write_cfg_auto_spectrum(m, p, in<uint8_t>(b, 0), b[1]);
         },
         Reading::table},
        {"read_cfg_autoscaleb",
         {from(0.2f, 1818, 4, all<int32_t>(200)), from(0.2f, 1822, 1, all<uint8_t>(1))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_autoscaleb(m, p, in<int32_t>(b, 0), in<uint8_t>(b, 1));
         },
         Reading::table},
        {"read_cfg_back",
         {from(0.19f, 1817, 1, all<uint8_t>(1))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_back(m, p, in<uint8_t>(b, 0));
         },
         Reading::table},
        {"read_cfg_calib",
         {always(419, 4), always(423, 4), always(427, 2), always(429, 4)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_calib(m, p, in<float>(b, 0), in<float>(b, 1), in<int16_t>(b, 2),
                                    in<int32_t>(b, 3));
         },
         Reading::table},
        {"read_cfg_det_ev_adc",
         {from(0.24f, 739, 4, all<int32_t>(10)), from(0.24f, 743, 4, all<int32_t>(10)),
          from(0.51f, 5721, 4, all(50.0f)), from(0.51f, 5725, 4, all(50.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             // Marked as own because the two floats have a middle stage: between 0.24 and 0.51
             // they come from another place in the file, which a single threshold cannot express.
             // The offsets here still serve the writer test.
             return write_cfg_det_ev_adc(m, p, in<int32_t>(b, 0), in<int32_t>(b, 1),
                                         in<float>(b, 2), in<float>(b, 3));
         },
         Reading::own},
        {"read_cfg_det_package",
         {from(0.3f, 595, 2, all<int16_t>(0)), from(0.3f, 597, 2, all<int16_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_det_package(m, p, in<int16_t>(b, 0), in<int16_t>(b, 1));
         },
         Reading::table},
        {"read_cfg_detect",
         {always(448, 92), always(540, 16), always(556, 16)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The third argument selects the detector, 1 here and 2 in the next row, whose
             // offsets all lie 151 bytes higher. The three fields end at 572, where the resolution
             // table of detector 1 begins.
             return write_cfg_detect(m, p, 1, b[0], b[1], b[2]);
         },
         Reading::table},
        {"read_cfg_detect (detect_2)",
         {always(599, 92), always(691, 16), always(707, 16)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_detect(m, p, 2, b[0], b[1], b[2]);
         },
         Reading::table},
        {"read_cfg_qmfeg",
         {from(0.34f, 2024, 1, all<uint8_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_qmfeg(m, p, in<uint8_t>(b, 0));
         },
         Reading::table},
        {"read_cfg_nilo3_detect",
         {always(5899, 112)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_nilo3_detect(m, p, 0, 0, 0, b[0]);
         },
         Reading::no_header},
        {"read_cfg_nilo3_detect (bank 1, row 7, column 7)",
         {always(20123, 112)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The last record of the table: index 64 + 56 + 7 = 127, at 5899 + 127 * 112 = 20123.
             // Together with the row above, both ends of the table are covered.
             return write_cfg_nilo3_detect(m, p, 1, 7, 7, b[0]);
         },
         Reading::no_header},
        {"read_cfg_nilo3_dynamic",
         {always(5899, 14336)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The whole table, 128 records of 112 bytes. It ends at 20235, the first byte of the
             // section read by read_cfg_ref_std_info.
             return write_cfg_nilo3_dynamic(m, p, b[0]);
         },
         Reading::from_0_51},
        {"read_cfg_nilo3_static",
         {always(5735, 80)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_nilo3_static(m, p, b[0]);
         },
         Reading::from_0_51},
        {"read_cfg_esc_peak",
         {from(0.22f, 1825, 1, all<uint8_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_esc_peak(m, p, in<uint8_t>(b, 0));
         },
         Reading::table},
        {"read_cfg_grid",
         {from(0.22f, 1807, 1, all<uint8_t>(0)), from(0.22f, 1831, 2, all<int16_t>(0)),
          from(0.22f, 1833, 2, all<int16_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             // Byte 1807 is also the second flag of the look section, so writing either section
             // changes what the other one reads; GridAndLookShareOneFlag relies on this.
             return write_cfg_grid(m, p, in<uint8_t>(b, 0), in<int16_t>(b, 1), in<int16_t>(b, 2));
         },
         Reading::table},
        {"read_cfg_iob_static",
         {always(5815, 84)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_iob_static(m, p, b[0]);
         },
         Reading::from_0_51},
        {"read_cfg_last_path",
         {always(4697, 256)},
         [](uint32_t m, const char *p, const void *const *b) {
             // Marked as own because older files keep the path in a different and shorter slot.
             // The writer uses the slot given here, whatever version the file has.
             return write_cfg_last_path(m, p, b[0]);
         },
         Reading::own},
        {"read_cfg_log_scale",
         {from(0.22f, 1826, 1, all<uint8_t>(0)), from(0.22f, 1827, 4, all<int32_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_log_scale(m, p, in<uint8_t>(b, 0), b[1]);
         },
         Reading::table},
        {"read_cfg_look",
         {always(1662, 40), always(1790, 4), always(1794, 4), always(1798, 4), always(1802, 4),
          always(1806, 1), always(1807, 1), always(1808, 1), always(1809, 1), always(1810, 1),
          always(1811, 1), always(1812, 1), always(1814, 1), always(1815, 1), always(1854, 64)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The fields are listed as present in every version although the reader treats label,
             // colours and the last two flags by version; those steps have their own test. Byte
             // 1813, between the flags at 1812 and 1814, is left out because it belongs to the
             // overlay section.
             return write_cfg_look(m, p, b[0], b[1], in<float>(b, 2), b[3], in<int32_t>(b, 4),
                                   in<uint8_t>(b, 5), in<uint8_t>(b, 6), in<uint8_t>(b, 7),
                                   in<uint8_t>(b, 8), in<uint8_t>(b, 9), in<uint8_t>(b, 10),
                                   in<uint8_t>(b, 11), in<uint8_t>(b, 12), in<uint8_t>(b, 13),
                                   b[14]);
         },
         Reading::own},
        {"read_cfg_multiply_const",
         {from(0.26f, 771, 4, all(1.0f)), from(0.26f, 775, 4, all<int32_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_multiply_const(m, p, in<float>(b, 0), b[1]);
         },
         Reading::table},
        {"read_cfg_normalize",
         {from(0.22f, 1838, 4, all<int32_t>(0)), from(0.22f, 1842, 4, all(40.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_normalize(m, p, b[0], in<float>(b, 1));
         },
         Reading::table},
        {"read_cfg_overlay",
         {always(1813, 1), always(4953, 96)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_overlay(m, p, in<uint8_t>(b, 0), b[1]);
         },
         Reading::table},
        {"read_cfg_package",
         {from(0.05f, 8, 2, all<int16_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_package(m, p, in<int16_t>(b, 0));
         },
         Reading::table},
        {"read_cfg_parameters",
         {always(394, 2), always(396, 2), always(398, 2), always(400, 2), always(402, 2),
          always(404, 4), always(408, 1), always(409, 2), from(0.51f, 5729, 4, all(50.0f)),
          from(0.06f, 435, 4, all(34.0f)), from(0.06f, 439, 4, all(34.0f)),
          from(0.06f, 443, 4, all(50.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             // The ninth parameter lies far from the others, at 5729, and came with 0.51, while
             // the three after it came with 0.06. The list therefore follows neither offset nor
             // version, only the argument order.
             return write_cfg_parameters(
                 m, p, in<int16_t>(b, 0), in<int16_t>(b, 1), in<int16_t>(b, 2), in<int16_t>(b, 3),
                 in<int16_t>(b, 4), in<int32_t>(b, 5), in<uint8_t>(b, 6), in<int16_t>(b, 7),
                 in<float>(b, 8), in<float>(b, 9), in<float>(b, 10), in<float>(b, 11));
         },
         Reading::table},
        {"read_cfg_peak_gen",
         {from(0.22f, 1846, 2, all<int16_t>(25)), from(0.22f, 1848, 2, all<int16_t>(1)),
          from(0.22f, 1850, 4, all<int32_t>(1000))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_peak_gen(m, p, in<int16_t>(b, 0), in<int16_t>(b, 1),
                                       in<int32_t>(b, 2));
         },
         Reading::table},
        {"read_cfg_preset",
         {always(447, 1), always(413, 2), always(415, 4)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The parameters come as flag, mode, value, but the file has the mode at 413, the
             // value at 415 and the flag apart from them at 447. Marked as own because the value
             // changed its type at 0.07.
             return write_cfg_preset(m, p, 0, in<uint8_t>(b, 0), in<int16_t>(b, 1),
                                     in<float>(b, 2));
         },
         Reading::own},
        {"read_cfg_preset (preset_1)",
         {from(0.08f, 588, 1, all<uint8_t>(0)), from(0.08f, 589, 2), from(0.08f, 591, 4)},
         [](uint32_t m, const char *p, const void *const *b) {
             // Only the flag has a substitute. In files before 0.08 the reader stores 0 there and
             // leaves the mode and the value as the caller had them.
             return write_cfg_preset(m, p, 1, in<uint8_t>(b, 0), in<int16_t>(b, 1),
                                     in<float>(b, 2));
         },
         Reading::table},
        {"read_cfg_print_display",
         {from(0.52f, 2052, 1, all<uint8_t>(1)), from(0.52f, 2053, 1, all<uint8_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_print_display(m, p, in<uint8_t>(b, 0), in<uint8_t>(b, 1));
         },
         Reading::table},
        {"read_cfg_print_info",
         {from(0.23f, 2025, 1, all<uint8_t>(1)), from(0.23f, 2026, 1, all<uint8_t>(1)),
          from(0.23f, 2027, 1, all<uint8_t>(1)), from(0.23f, 2028, 1, all<uint8_t>(1)),
          from(0.23f, 2029, 1, all<uint8_t>(1)), from(0.23f, 2030, 1, all<uint8_t>(1)),
          from(0.23f, 2031, 1, all<uint8_t>(1)), from(0.23f, 2032, 1, all<uint8_t>(1)),
          from(0.23f, 2033, 1, all<uint8_t>(0)), from(0.23f, 2034, 1, all<uint8_t>(0)),
          from(0.23f, 2035, 1, all<uint8_t>(1)), from(0.23f, 2036, 1, all<uint8_t>(1)),
          from(0.23f, 2037, 1, all<uint8_t>(1)), from(0.23f, 2038, 4, all(1.0f)),
          from(0.23f, 2042, 4, all(1.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_print_info(
                 m, p, in<uint8_t>(b, 0), in<uint8_t>(b, 1), in<uint8_t>(b, 2), in<uint8_t>(b, 3),
                 in<uint8_t>(b, 4), in<uint8_t>(b, 5), in<uint8_t>(b, 6), in<uint8_t>(b, 7),
                 in<uint8_t>(b, 8), in<uint8_t>(b, 9), in<uint8_t>(b, 10), in<uint8_t>(b, 11),
                 in<uint8_t>(b, 12), in<float>(b, 13), in<float>(b, 14));
         },
         Reading::table},
        {"read_cfg_print_oxide",
         {from(0.34f, 2051, 1, all<uint8_t>(1))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_print_oxide(m, p, in<uint8_t>(b, 0));
         },
         Reading::table},
        {"read_cfg_print_quant",
         {from(0.25f, 2046, 1, all<uint8_t>(0)), from(0.25f, 2048, 1, all<uint8_t>(1)),
          from(0.25f, 2047, 1, all<uint8_t>(1)), from(0.25f, 2049, 1, all<uint8_t>(1)),
          from(0.25f, 2050, 1, all<uint8_t>(1))},
         [](uint32_t m, const char *p, const void *const *b) {
             // The second and third parameters are stored crosswise, at 2048 and 2047. Sorting
             // this row by offset would hand them over in the wrong order.
             return write_cfg_print_quant(m, p, in<uint8_t>(b, 0), in<uint8_t>(b, 1),
                                          in<uint8_t>(b, 2), in<uint8_t>(b, 3), in<uint8_t>(b, 4));
         },
         Reading::table},
        {"read_cfg_print_results",
         {from(0.15f, 1816, 1)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_print_results(m, p, in<uint8_t>(b, 0));
         },
         Reading::table},
        {"read_cfg_ratemeter",
         {from(0.09f, 2014, 4, all(0.01f)), from(0.09f, 2018, 2, all<int16_t>(0)),
          from(0.09f, 2020, 4, all<int32_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_ratemeter(m, p, in<float>(b, 0), in<int16_t>(b, 1), b[2]);
         },
         Reading::table},
        {"read_cfg_ref_std",
         {from(0.28f, 2388, 1, all<uint8_t>(0)), from(0.28f, 2389, 2, all<int16_t>(1)),
          from(0.28f, 2391, 2, all<int16_t>(1))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_ref_std(m, p, in<uint8_t>(b, 0), in<int16_t>(b, 1),
                                      in<int16_t>(b, 2));
         },
         Reading::table},
        {"read_cfg_ref_std_info",
         {from(0.54f, 20235, 2, all<int16_t>(0)), from(0.54f, 20237, 96), from(0.54f, 20333, 96),
          from(0.54f, 20429, 192)},
         [](uint32_t m, const char *p, const void *const *b) {
             // Only the leading number is replaced in files before 0.54; the three blocks after it
             // keep the caller's bytes, so a caller should look at the number first.
             return write_cfg_ref_std_info(m, p, in<int16_t>(b, 0), b[1], b[2], b[3]);
         },
         Reading::table},
        {"read_cfg_resolution",
         {always(572, 32)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The reader returns eight floats, but bytes 572 to 603 run over preset_1 at 588,
             // det_package at 595 and the start of the second detector record at 599. Only the
             // first four entries, up to 587, belong to the table alone.
             return write_cfg_resolution(m, p, 1, in<float>(b, 0));
         },
         Reading::own},
        {"read_cfg_resolution (resolution_2)",
         {always(723, 32)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The same overlap as for detector 1: the entries from 739 onwards are the fields of
             // det_ev_adc and the first one of the stage section.
             return write_cfg_resolution(m, p, 2, in<float>(b, 0));
         },
         Reading::own},
        {"read_cfg_samp_labels",
         {from(0.28f, 2148, 240, every(16, 15, 0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_samp_labels(m, p, b[0]);
         },
         Reading::table},
        {"read_cfg_stage",
         {always(751, 4), always(755, 4), always(759, 4), always(763, 4), always(767, 4)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_stage(m, p, b[0], b[1], b[2], b[3], b[4]);
         },
         Reading::table},
        {"read_cfg_stored_scale",
         {from(0.22f, 1835, 1, all<uint8_t>(0)), from(0.22f, 1836, 2, all<int16_t>(40))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_stored_scale(m, p, in<uint8_t>(b, 0), in<int16_t>(b, 1));
         },
         Reading::table},
        {"read_cfg_sum_abs",
         {from(0.2f, 1823, 1, all<uint8_t>(0)), from(0.2f, 1824, 1, all<uint8_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_cfg_sum_abs(m, p, in<uint8_t>(b, 0), in<uint8_t>(b, 1));
         },
         Reading::table},
    };
    return table;
}

// Finds the reader by comparing the characters of the names. A row whose name has no match throws,
// which fails the running test instead of quietly skipping the section. The result refers into the
// list of all_readers(), so that list has to outlive the call.
const vt::ReaderCall &reader_of(const Section &s) {
    for (const vt::ReaderCall &r : vt::all_readers())
        if (std::string(s.name) == r.name)
            return r;
    throw std::runtime_error(std::string("not in the reader list: ") + s.name);
}

// Caller buffers for a list of widths, guarded on both sides.
struct Buffers {
    // The buffers are held by pointer so that the vector can grow without moving them; `pointers`
    // keeps their raw addresses in the same order and is what the readers and writers are given.
    std::vector<std::unique_ptr<vt::Guarded>> owned;
    std::vector<void *> pointers;
    explicit Buffers(const std::vector<uint32_t> &widths) {
        for (uint32_t w : widths) {
            owned.push_back(std::make_unique<vt::Guarded>(w, kFill));
            pointers.push_back(owned.back()->data());
        }
    }
    explicit Buffers(const Section &s) : Buffers(widths_of(s)) {}
    // Static because the delegating constructor calls it before the object exists.
    static std::vector<uint32_t> widths_of(const Section &s) {
        std::vector<uint32_t> w;
        for (const Field &f : s.fields)
            w.push_back(f.width);
        return w;
    }
    // Copies the usable part of buffer i without its guards, so it can be compared directly with
    // expected bytes of the field's width.
    Bytes bytes(size_t i) const {
        return Bytes(owned[i]->bytes(), owned[i]->bytes() + owned[i]->size());
    }
    // Stricter than guards_intact(): the contents must still be the fill bytes as well. It is for
    // calls that fail, where a reader must not leave half a result behind.
    bool untouched() const {
        for (const auto &b : owned)
            if (!b->untouched() || !b->guards_intact())
                return false;
        return true;
    }
    bool guards_intact() const {
        for (const auto &b : owned)
            if (!b->guards_intact())
                return false;
        return true;
    }
};

// GoogleTest builds a new fixture for each test, so files left by one test cannot reach another.
// Within a test the path stays the same, and the loops write the file anew for each version they
// try.
struct Cfg : ::testing::Test {
    vt::TempDir dir;
    // Initialised from dir, so it has to be declared after it.
    std::string path = dir.path("voru32.cfg");
    DriveC drive; // no hardware settings file unless a test writes one

    // Reads with the section's reader into fresh buffers.
    fi_status read(const Section &s, Buffers &buffers) {
        // The 1 asks for binary mode; BinaryModeFalseWritesThroughTextMode shows what 0 does to a
        // writer. The pointers have to match the reader's parameters in number and width, which
        // holds for Buffers made from the same section.
        return reader_of(s).call(1, path.c_str(), buffers.pointers.data());
    }
};

// Compares the number, order and widths of the fields with the reader list. The other tests
// allocate their buffers from this table, so a width that is too small here would let a correct
// reader run past its buffer.
TEST_F(Cfg, TheTestLayoutMatchesTheReaderList) {
    for (const Section &s : sections()) {
        SCOPED_TRACE(s.name);
        std::vector<size_t> widths;
        for (const Field &f : s.fields)
            widths.push_back(f.width);
        EXPECT_EQ(reader_of(s).widths, widths);
    }
}

// Every table-made reader at and around each of its thresholds: a present
// field is the file's bytes at its offset, an absent one the substitute
// over the caller's bytes.
TEST_F(Cfg, ReadersFollowTheirGates) {
    for (const Section &s : sections()) {
        // These readers have steps that the field table cannot describe, so its prediction would
        // be wrong for some versions; the tests further down handle them one by one.
        if (s.reading == Reading::own)
            continue;
        SCOPED_TRACE(s.name);
        // The fixed versions are run for every section, even one without thresholds. 5.0 lies far
        // above all thresholds in the table and shows that newer files are read like current ones
        // instead of being refused. The set also drops versions that several fields share.
        std::set<float> versions = {0.02f, 0.5f, below(0.51f), 0.51f, FORMAT_VERSION, 5.0f};
        // Three versions around each threshold pin down the comparison: the field must be absent
        // just below it and present at exactly the threshold, so a reader that used > in place of
        // >= would fail.
        for (const Field &f : s.fields)
            if (f.since != 0)
                versions.insert({below(f.since), f.since, above(f.since)});
        for (float v : versions) {
            SCOPED_TRACE(testing::Message() << "version " << v);
            const Bytes image = patterned(v);
            vt::write_file(path, image);
            Buffers buffers(s);
            const fi_status status = read(s, buffers);
            // Checked before the status so that a write beyond a buffer is reported even when the
            // call also returns the wrong code.
            EXPECT_TRUE(buffers.guards_intact());
            // Versions from 0.02 up to 0.51 are good enough for other readers, but these sections
            // have no substitute for older files. The reader has to refuse before it stores
            // anything.
            if (s.reading == Reading::from_0_51 && !(v >= 0.51f)) {
                EXPECT_EQ(status, FI_BAD_VERSION);
                EXPECT_TRUE(buffers.untouched());
                continue;
            }
            ASSERT_EQ(status, FI_OK);
            for (size_t i = 0; i < s.fields.size(); ++i) {
                const Field &f = s.fields[i];
                // Starts as the caller's content. For read_cfg_auto_qxfs in a file just below 0.28
                // this gives 4096 bytes of 0xC3 with a zero at the start of each 256-byte text;
                // from 0.28 on the file's bytes replace all of it.
                Bytes expected(f.width, kFill);
                if (f.present(v))
                    expected = slice(image, f.at, f.width);
                else
                    for (const auto &[at, bytes] : f.substitute)
                        overlay(expected, at, bytes);
                // Counted as in the function's signature, where the mode and the path are
                // parameters 1 and 2, so field 0 is parameter 3.
                EXPECT_EQ(buffers.bytes(i), expected) << "parameter " << i + 3;
            }
        }
    }
}

// Below 0.02, or no number: every reader but the record accessor refuses
// the file and writes nothing; the accessor reads no header at all.
TEST_F(Cfg, ReadersRefuseFilesWithoutAUsableVersion) {
    // NaN is here because v < 0.02 is false for it: a reader that refused on that comparison would
    // accept the file. Zero and -1 stand for headers that hold a number but no usable version.
    for (float v : {below(0.02f), 0.0f, -1.0f, kNaN}) {
        SCOPED_TRACE(testing::Message() << "version " << v);
        const Bytes image = patterned(v);
        vt::write_file(path, image);
        for (const Section &s : sections()) {
            SCOPED_TRACE(s.name);
            Buffers buffers(s);
            const fi_status status = read(s, buffers);
            // The record accessor has a single field, so index 0 covers its whole output. It must
            // succeed even here, because it goes straight to the record's offset.
            if (s.reading == Reading::no_header) {
                EXPECT_EQ(status, FI_OK);
                EXPECT_EQ(buffers.bytes(0), slice(image, s.fields[0].at, s.fields[0].width));
            } else {
                EXPECT_EQ(status, FI_BAD_VERSION);
                EXPECT_TRUE(buffers.untouched());
            }
        }
    }
}

// Readers and writers alike must report the failed open. Readers must leave the buffers alone, and
// writers must not bring the file into being, since a file holding one section and no header would
// be useless to the readers.
TEST_F(Cfg, NoFunctionCreatesAMissingFile) {
    for (const Section &s : sections()) {
        SCOPED_TRACE(s.name);
        Buffers buffers(s);
        EXPECT_EQ(read(s, buffers), FI_OPEN_FAILED);
        EXPECT_TRUE(buffers.untouched());
        // The untouched fill bytes serve as input; their values do not matter because the call has
        // to fail at the open.
        EXPECT_EQ(s.write(1, path.c_str(), buffers.pointers.data()), FI_OPEN_FAILED);
        // Checked inside the loop, so that the section that created the file is the one named.
        // Otherwise the file would stay and make the later sections fail too.
        EXPECT_FALSE(vt::file_exists(path));
    }
    // These two functions have no row in the section table, so they are called by hand under the
    // same rule.
    float evch = 1.0f;
    EXPECT_EQ(csp_read_cfg_evch(1, path.c_str(), &evch), FI_OPEN_FAILED);
    EXPECT_EQ(csp_write_cfg_evch(1, path.c_str(), 2.0f), FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(path));
    EXPECT_EQ(evch, 1.0f);
}

// Distinct input bytes for each field of a section.
std::vector<Bytes> inputs_for(const Section &s, uint8_t seed) {
    std::vector<Bytes> inputs;
    for (size_t f = 0; f < s.fields.size(); ++f) {
        Bytes b(s.fields[f].width);
        // The sum wraps at 256. With seed 29, byte 2 of field 1 is 29 + 17 + 6 + 1 = 53. The step
        // of 3 runs through all 256 values before repeating, so bytes stored in the wrong order or
        // shifted by one are noticed.
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(seed + 17 * f + 3 * i + 1);
        inputs.push_back(b);
    }
    return inputs;
}

// Writers put their fields at their offsets whatever the file's version
// and touch no other byte; the reader then hands back what was written.
// A resolution table keeps to its first four entries: the other four are
// the fields behind it. (nilo3_dynamic recomputes, and has its own test.)
TEST_F(Cfg, EveryWriterTouchesOnlyItsOwnBytes) {
    uint8_t seed = 0;
    for (const Section &s : sections()) {
        // This writer replaces part of its input before storing it unless the hardware settings
        // say otherwise, so the file would not hold the bytes passed in.
        if (std::string(s.name) == "read_cfg_nilo3_dynamic")
            continue;
        SCOPED_TRACE(s.name);
        // True when the name starts with the prefix, which takes in the rows of both detectors.
        const bool resolution = std::string(s.name).rfind("read_cfg_resolution", 0) == 0;
        // The seed grows by 29 before it is passed, so each section gets its own pattern, and both
        // file versions below are given the same inputs.
        const auto inputs = inputs_for(s, seed += 29);
        // At 0.3 many fields do not exist yet for the readers, for instance those from 0.34, 0.51
        // and 0.54, yet the writers must store them at the same offsets. Going below 0.07 would
        // bring in the integer form of the preset value, which is tested separately.
        for (float v : {FORMAT_VERSION, 0.3f}) {
            SCOPED_TRACE(testing::Message() << "file of " << v);
            const Bytes image = patterned(v);
            vt::write_file(path, image);
            std::vector<const void *> pointers;
            for (const Bytes &b : inputs)
                pointers.push_back(b.data());
            ASSERT_EQ(s.write(1, path.c_str(), pointers.data()), FI_OK);
            Bytes expected = image;
            // For resolution only the first 16 of the 32 input bytes are expected in the file. All
            // other sections are expected whole, each field at its own offset.
            for (size_t i = 0; i < s.fields.size(); ++i)
                overlay(expected, s.fields[i].at, resolution ? slice(inputs[i], 0, 16) : inputs[i]);
            // Compares the complete file, so a changed length or a stray byte anywhere fails, not
            // just a wrong field.
            EXPECT_EQ(vt::read_file(path), expected);
            // Reading back makes sense only where all fields are present; in the 0.3 file the
            // reader would answer with substitutes for fields the writer has just stored.
            if (v < FORMAT_VERSION)
                continue;
            Buffers buffers(s);
            ASSERT_EQ(read(s, buffers), FI_OK);
            for (size_t i = 0; i < s.fields.size(); ++i) {
                // The reader returns eight entries although the writer stored four, so bytes 16 to
                // 31 must still be those of the original image.
                Bytes back = inputs[i];
                if (resolution)
                    overlay(back, 16, slice(image, s.fields[i].at + 16, 16));
                EXPECT_EQ(buffers.bytes(i), back) << "parameter " << i + 3;
            }
        }
    }
}

// Text mode turns an LF written into CR LF and shifts what follows it in
// the same run of fields.
TEST_F(Cfg, BinaryModeFalseWritesThroughTextMode) {
    // In file order the values are 0D 0C 0B 0A for a, 00 00 00 40 for b, 01 0A for c and 07 00 00
    // 00 for d. Each 0A grows to 0D 0A, while the lone 0D stays as it is. The 14 bytes become 16,
    // so b moves by one, d by two, and the end spills onto 433 and 434.
    vt::write_file(path, patterned(FORMAT_VERSION));
    const float a = vt::from_bits(0x0A0B0C0Du), b = 2.0f;
    const int16_t c = 0x0A01;
    const int32_t d = 7;
    ASSERT_EQ(write_cfg_calib(0, path.c_str(), &a, &b, &c, &d), FI_OK);
    // a, b, c and d, each LF stored as CR LF.
    EXPECT_EQ(slice(vt::read_file(path), 419, 16),
              (Bytes{0x0D, 0x0C, 0x0B, 0x0D, 0x0A, 0, 0, 0, 0x40, 0x01, 0x0D, 0x0A, 7, 0, 0, 0}));
}

// ---- byte 1807 ----

TEST_F(Cfg, GridAndLookShareOneFlag) {
    // Sets the flag through grid and reads it through look, then clears it through look and reads
    // it through grid, so the sharing is shown in both directions.
    ASSERT_EQ(create_def_cfg(1, path.c_str(), 0), FI_OK);
    const uint8_t one = 1;
    const int16_t zero = 0;
    ASSERT_EQ(write_cfg_grid(1, path.c_str(), &one, &zero, &zero), FI_OK);
    char label[40];
    uint8_t a[4], c[4], flags[7], h, i, colors[64];
    float b;
    int32_t d;
    ASSERT_EQ(read_cfg_look(1, path.c_str(), label, a, &b, c, &d, &flags[0], &flags[1], &flags[2],
                            &flags[3], &flags[4], &flags[5], &flags[6], &h, &i, colors),
              FI_OK);
    // flags[1] is the second of look's seven flags, which start at 1806, so it is byte 1807.
    EXPECT_EQ(flags[1], 1);
    // Only the flags are replaced. The other arguments of the write are the values just read, so
    // the rest of the section goes back as it was.
    const uint8_t look_flags[7] = {0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(write_cfg_look(1, path.c_str(), label, a, &b, c, &d, &look_flags[0], &look_flags[1],
                             &look_flags[2], &look_flags[3], &look_flags[4], &look_flags[5],
                             &look_flags[6], &h, &i, colors),
              FI_OK);
    // Starts at a value that neither writer stored, so a 0 afterwards must come from the reader.
    uint8_t grid_flag = 9;
    int16_t ga, gb;
    ASSERT_EQ(read_cfg_grid(1, path.c_str(), &grid_flag, &ga, &gb), FI_OK);
    EXPECT_EQ(grid_flag, 0);
}

// ---- look ----

struct Look {
    // One guarded buffer for each output of read_cfg_look. The tests make a new Look for every
    // version, because bytes the reader leaves alone can be recognised only while they still hold
    // the fill.
    vt::Guarded label{40, kFill}, a{4, kFill}, b{4, kFill}, c{4, kFill}, d{4, kFill};
    vt::Guarded flags[7] = {vt::Guarded(1, kFill), vt::Guarded(1, kFill), vt::Guarded(1, kFill),
                            vt::Guarded(1, kFill), vt::Guarded(1, kFill), vt::Guarded(1, kFill),
                            vt::Guarded(1, kFill)};
    vt::Guarded h{1, kFill}, i{1, kFill}, colors{64, kFill};
    fi_status read(const std::string &path) {
        return read_cfg_look(
            1, path.c_str(), label.data(), a.data(), static_cast<float *>(b.data()), c.data(),
            static_cast<int32_t *>(d.data()), u8(flags[0]), u8(flags[1]), u8(flags[2]),
            u8(flags[3]), u8(flags[4]), u8(flags[5]), u8(flags[6]), u8(h), u8(i), colors.data());
    }
    static uint8_t *u8(vt::Guarded &g) { return static_cast<uint8_t *>(g.data()); }
    static Bytes of(const vt::Guarded &g) { return Bytes(g.bytes(), g.bytes() + g.size()); }
};

// The steps overwrite each other: yellow in colour 8 survives only in
// files before 0.06, grey in colour 6 is forced before 0.3, and the two
// later flags are left alone in files that lack them.
TEST_F(Cfg, LookFollowsTheFileHistoryInItsOrder) {
    // Little-endian C0 C0 C0 00, the four bytes of one colour entry.
    const Bytes grey = le<uint32_t>(0xC0C0C0);
    // The reader supplies nine colours, 0 to 8, for files before 0.06. They fill 36 of the 64
    // bytes, and the remaining seven entries stay the caller's.
    Bytes old_colors = Bytes(64, kFill);
    overlay(old_colors, 0, words({0xFF, 0xFFFFFF, 0, 0xFF0000, 0, 0, 0xC0C0C0, 0, 0xFFFF00}));
    // The versions lie on both sides of each step, at 0.06, 0.07, 0.11 and 0.3, with 0.02 as the
    // oldest accepted one and 0.2 inside the stretch where grey is forced.
    for (float v : {0.02f, below(0.06f), 0.06f, below(0.07f), 0.07f, below(0.11f), 0.11f, 0.2f,
                    below(0.3f), 0.3f, FORMAT_VERSION}) {
        SCOPED_TRACE(testing::Message() << "version " << v);
        const Bytes image = patterned(v);
        vt::write_file(path, image);
        Look look;
        ASSERT_EQ(look.read(path), FI_OK);
        // The flags i and h have no substitute: below 0.11 and 0.07 respectively the caller's byte
        // must come back unchanged.
        EXPECT_EQ(Look::of(look.i), v >= 0.11f ? slice(image, 1815, 1) : Bytes{kFill});
        EXPECT_EQ(Look::of(look.h), v >= 0.07f ? slice(image, 1814, 1) : Bytes{kFill});
        Bytes label(40, kFill), colors = old_colors;
        if (v >= 0.06f) {
            label = slice(image, 1662, 40);
            colors = slice(image, 1854, 64);
            // From 0.06 up to 0.3 the colours come from the file except entry 6, at bytes 24 to
            // 27. Older files need no patch here, since the substitute colours already hold grey
            // in that place.
            if (v < 0.3f)
                overlay(colors, 24, grey);
        } else {
            // The label is emptied by its first byte alone; the other 39 keep the caller's
            // content.
            label[0] = 0;
        }
        EXPECT_EQ(Look::of(look.label), label);
        EXPECT_EQ(Look::of(look.colors), colors);
        // These four and the seven flags below sit at the same offsets in every version, so they
        // need no case of their own.
        EXPECT_EQ(Look::of(look.a), slice(image, 1790, 4));
        EXPECT_EQ(Look::of(look.b), slice(image, 1794, 4));
        EXPECT_EQ(Look::of(look.c), slice(image, 1798, 4));
        EXPECT_EQ(Look::of(look.d), slice(image, 1802, 4));
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(Look::of(look.flags[k]), slice(image, 1806 + k, 1));
        EXPECT_TRUE(look.colors.guards_intact() && look.label.guards_intact());
    }
}

// ---- preset ----

struct Preset {
    // The starting values occur nowhere in the test files, so a member that still holds one was
    // not written by the reader.
    uint8_t flag = kFill;
    int16_t mode = -7;
    float value = -7.0f;
};
// A status other than the expected one is recorded as a failure but does not stop the test; the
// caller then gets whatever the call left in the preset.
Preset read_preset(const std::string &path, int32_t index, fi_status expect = FI_OK) {
    Preset p;
    EXPECT_EQ(read_cfg_preset(1, path.c_str(), index, &p.flag, &p.mode, &p.value), expect);
    return p;
}

// Index 0: the value is an i32 before 0.07, the flag exists from 0.08.
// Any index but 0 is index 1, which files before 0.08 lack.
TEST_F(Cfg, PresetReadsTheLayoutOfItsVersion) {
    // Both sides of 0.07, where the value changes its type, and of 0.08, where the flag and the
    // second preset appear.
    for (float v : {0.06f, below(0.07f), 0.07f, below(0.08f), 0.08f, FORMAT_VERSION}) {
        SCOPED_TRACE(testing::Message() << "version " << v);
        Bytes image = patterned(v);
        vt::put(image, 413, int16_t{21});
        // The value has to be stored in the form of its version, as both take the same four bytes.
        // -123456 is below 2^24 in size and converts to float exactly, so the comparison below can
        // ask for equality.
        if (v < 0.07f)
            vt::put(image, 415, int32_t{-123456});
        else
            vt::put(image, 415, 2.5f);
        // The flag and the second preset are put into the old files as well, so the test fails if
        // a reader uses these bytes before 0.08.
        vt::put(image, 447, uint8_t{5});
        vt::put(image, 588, uint8_t{6});
        vt::put(image, 589, int16_t{22});
        vt::put(image, 591, 3.5f);
        vt::write_file(path, image);

        Preset p0 = read_preset(path, 0);
        EXPECT_EQ(p0.mode, 21);
        EXPECT_EQ(p0.value, v < 0.07f ? -123456.0f : 2.5f);
        // Before 0.08 the flag is stored as 0 and not left alone, although byte 447 of the file
        // holds 5.
        EXPECT_EQ(p0.flag, v < 0.08f ? 0 : 5);
        // 5 and -1 must give the same as 1, since any selector other than 0 means the second
        // preset.
        for (int32_t index : {1, 5, -1}) {
            Preset p1 = read_preset(path, index);
            EXPECT_EQ(p1.flag, v < 0.08f ? 0 : 6);
            EXPECT_EQ(p1.mode, v < 0.08f ? -7 : 22);
            EXPECT_EQ(p1.value, v < 0.08f ? -7.0f : 3.5f);
        }
    }
    // The selector is the low 16 bits of its slot.
    Preset high = read_preset(path, 0x10000);
    // The file is the one from the last pass, with mode 21 in the first preset and 22 in the
    // second. The low 16 bits of 0x10000 are 0, so 21 shows that the upper bits were ignored.
    EXPECT_EQ(high.mode, 21);
}

// The writer reads the version: before 0.07 the value is stored as an
// integer truncated toward zero; a file with no version counts as older.
TEST_F(Cfg, PresetWriterKeepsTheEncodingOfTheFile) {
    // The negative case tells truncation from rounding down: -7.9 must be stored as -7, where
    // rounding down would give -8. 0.07 is the first version that keeps the fraction.
    struct Case {
        float version;
        float value;
        Bytes stored;
    } cases[] = {
        {0.06f, 7.9f, le<int32_t>(7)},
        {0.06f, -7.9f, le<int32_t>(-7)},
        {0.07f, 7.9f, le(7.9f)},
        {FORMAT_VERSION, -0.5f, le(-0.5f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.value);
        const Bytes image = patterned(c.version);
        vt::write_file(path, image);
        const uint8_t flag = 1;
        const int16_t mode = 4;
        ASSERT_EQ(write_cfg_preset(1, path.c_str(), 0, &flag, &mode, &c.value), FI_OK);
        Bytes expected = image;
        overlay(expected, 413, le(mode));
        overlay(expected, 415, c.stored);
        // The flag goes to 447 even in a 0.06 file, where the reader ignores it and reports 0.
        overlay(expected, 447, {flag});
        EXPECT_EQ(vt::read_file(path), expected);
    }
    const float value = 7.9f;
    const uint8_t flag = 1;
    const int16_t mode = 4;
    // Two bytes cannot hold the version. The writer must still succeed, store the integer 7 for
    // 7.9 and extend the file far enough to reach the fields.
    vt::write_file(path, Bytes{1, 2});
    ASSERT_EQ(write_cfg_preset(1, path.c_str(), 0, &flag, &mode, &value), FI_OK);
    EXPECT_EQ(vt::get<int32_t>(vt::read_file(path), 415), 7);
    vt::write_file(path, patterned(0.06f));
    ASSERT_EQ(write_cfg_preset(1, path.c_str(), 0, &flag, &mode, &value), FI_OK);
    // The fraction is lost on the way through an old file: 7.9 is stored as the integer 7 and
    // comes back as 7.0.
    EXPECT_EQ(read_preset(path, 0).value, 7.0f);
}

// ---- det_ev_adc ----

// From 0.24 to 0.51 c and d are the i16 at 747 and 749 as floats; before
// 0.24 all four are substitutes (a and b the integer 10).
TEST_F(Cfg, DetEvAdcConvertsTheOlderPair) {
    // The three stages are before 0.24, from 0.24 up to 0.51, and from 0.51 on; the versions touch
    // both sides of each border.
    for (float v : {below(0.24f), 0.24f, below(0.51f), 0.51f}) {
        SCOPED_TRACE(testing::Message() << "version " << v);
        Bytes image = patterned(v);
        // Both the older pair and the newer floats are put into every image with different values,
        // so the result shows which place the reader used.
        vt::put(image, 739, int32_t{11});
        vt::put(image, 743, int32_t{12});
        vt::put(image, 747, int16_t{-5});
        vt::put(image, 749, int16_t{300});
        vt::put(image, 5721, 1.25f);
        vt::put(image, 5725, 2.25f);
        vt::write_file(path, image);
        int32_t a = 0, b = 0;
        float c = 0, d = 0;
        ASSERT_EQ(read_cfg_det_ev_adc(1, path.c_str(), &a, &b, &c, &d), FI_OK);
        if (v < 0.24f) {
            EXPECT_EQ(std::vector<int32_t>({a, b}), std::vector<int32_t>({10, 10}));
            EXPECT_EQ(std::vector<float>({c, d}), std::vector<float>({50.0f, 50.0f}));
        } else {
            EXPECT_EQ(std::vector<int32_t>({a, b}), std::vector<int32_t>({11, 12}));
            EXPECT_EQ(std::vector<float>({c, d}), v < 0.51f ? std::vector<float>({-5.0f, 300.0f})
                                                            : std::vector<float>({1.25f, 2.25f}));
        }
    }
    // A file that ends inside the older pair leaves c and d as they were.
    Bytes short_file = patterned(0.3f, 748);
    // The 748 bytes end after offset 747, so a and b are complete but the first i16 of the pair
    // has just one byte. The call still returns FI_OK, and c and d get neither the pair nor the
    // substitute 50.
    vt::write_file(path, short_file);
    int32_t a, b;
    float c = 9.0f, d = 9.0f;
    ASSERT_EQ(read_cfg_det_ev_adc(1, path.c_str(), &a, &b, &c, &d), FI_OK);
    EXPECT_EQ(c, 9.0f);
    EXPECT_EQ(d, 9.0f);
}

// ---- resolution ----

// Before 0.13 every entry is the detector record's entry 6.
TEST_F(Cfg, ResolutionOfOldFilesComesFromTheDetectorRecord) {
    for (float v : {below(0.13f), 0.13f}) {
        SCOPED_TRACE(testing::Message() << "version " << v);
        Bytes image = patterned(v);
        // Entry 6 of a float table lies 6 * 4 = 24 bytes into the record. The two detectors get
        // different values so that a mix-up is visible.
        vt::put(image, 448 + 24, 111.0f);
        vt::put(image, 599 + 24, 222.0f);
        vt::write_file(path, image);
        // Only 1 means the first detector; 0 and -1 must behave like 2.
        for (int32_t detector : {1, 2, 0, -1}) {
            vt::Guarded table(32, kFill);
            ASSERT_EQ(
                read_cfg_resolution(1, path.c_str(), detector, static_cast<float *>(table.data())),
                FI_OK);
            const uint32_t at = detector == 1 ? 572 : 723;
            const float entry_6 = detector == 1 ? 111.0f : 222.0f;
            // For detector 1 in an old file the result is 111.0 eight times, and nothing is taken
            // from 572. From 0.13 on all 32 bytes come from the file, including those that belong
            // to the fields behind the table.
            EXPECT_EQ(Bytes(table.bytes(), table.bytes() + 32),
                      v < 0.13f ? le(entry_6, 8) : slice(image, at, 32));
            EXPECT_TRUE(table.guards_intact());
        }
    }
}

// The writer stores entries 0..3 alone, whatever the detector number.
TEST_F(Cfg, ResolutionWriterKeepsTheFieldsBehindTheTable) {
    // 0x10001 has 1 in its low 16 bits and so means detector 1, just as the preset selector looks
    // at the low half alone.
    for (int32_t detector : {1, 2, 0, -1, 0x10001}) {
        SCOPED_TRACE(detector);
        const Bytes image = patterned(FORMAT_VERSION);
        vt::write_file(path, image);
        // Eight entries are passed, but only four may arrive. If all eight were stored for
        // detector 1, preset_1, det_package and the start of the second detector record would be
        // overwritten.
        const Bytes table = le(9.5f, 8);
        ASSERT_EQ(write_cfg_resolution(1, path.c_str(), detector,
                                       reinterpret_cast<const float *>(table.data())),
                  FI_OK);
        Bytes expected = image;
        overlay(expected, static_cast<int16_t>(detector) == 1 ? 572 : 723, le(9.5f, 4));
        EXPECT_EQ(vt::read_file(path), expected);
    }
}

// ---- last_path ----

TEST_F(Cfg, LastPathComesFromTheSlotOfItsVersion) {
    // The borders are 0.05, before which there is no path, and 0.5, where the slot moved and grew
    // from 96 to 256 bytes.
    for (float v : {below(0.05f), 0.05f, 0.49f, below(0.5f), 0.5f}) {
        SCOPED_TRACE(testing::Message() << "version " << v);
        const Bytes image = patterned(v);
        vt::write_file(path, image);
        vt::Guarded text(256, kFill);
        ASSERT_EQ(read_cfg_last_path(1, path.c_str(), text.data()), FI_OK);
        // In the middle stage only the first 96 bytes are replaced and the other 160 keep the
        // fill. Before 0.05 just the first byte is set to zero, which makes the text empty.
        Bytes expected(256, kFill);
        if (v >= 0.5f)
            expected = slice(image, 4697, 256);
        else if (v >= 0.05f)
            overlay(expected, 0, slice(image, 298, 96));
        else
            expected[0] = 0;
        EXPECT_EQ(Bytes(text.bytes(), text.bytes() + 256), expected);
    }
}

// ---- the pulse-processor table ----

// The record index is 64 bank + 8 row + column; outside 0..127 nothing is
// read or written and the call fails without opening the file.
TEST_F(Cfg, RecordAccessorsReachOnlyTheTable) {
    const Bytes image = patterned(FORMAT_VERSION);
    struct Case {
        // The limits apply to the sum, not to its parts: row -1 with column 8 gives 0 and is
        // accepted, and column 9 reaches the second row. 1, 8, 0 gives 64 + 64 = 128, one past the
        // end. The case with the largest integers has a sum that does not fit in 32 bits and must
        // still be refused.
        int32_t bank, row, column;
        int index; // -1: outside the table
    } cases[] = {{0, 0, 0, 0},   {1, 7, 7, 127}, {0, 1, 0, 8},
                 {0, -1, 8, 0},  {0, 0, 9, 9},   {2, 0, 0, -1},
                 {0, 0, -1, -1}, {1, 8, 0, -1},  {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, -1},
                 {-1, 0, 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bank << " " << c.row << " " << c.column);
        // Written anew for each case, because the accepted ones change a record.
        vt::write_file(path, image);
        vt::Guarded record(112, kFill);
        const fi_status got =
            read_cfg_nilo3_detect(1, path.c_str(), c.bank, c.row, c.column, record.data());
        // Written after the read, so the record above still holds the original bytes. 0x77 differs
        // from the fill, which keeps the two buffers apart.
        Bytes replacement(112, 0x77);
        const fi_status put =
            write_cfg_nilo3_detect(1, path.c_str(), c.bank, c.row, c.column, replacement.data());
        if (c.index < 0) {
            // The code is the one for a failed open although the file is there, so a caller cannot
            // tell a wrong index from a missing file by the status.
            EXPECT_EQ(got, FI_OPEN_FAILED);
            EXPECT_EQ(put, FI_OPEN_FAILED);
            EXPECT_TRUE(record.untouched());
            EXPECT_EQ(vt::read_file(path), image);
            continue;
        }
        // Index 8, for example, lies at 5899 + 896 = 6795; index 127 is the record at 20123.
        const size_t at = 5899 + 112 * static_cast<size_t>(c.index);
        EXPECT_EQ(got, FI_OK);
        EXPECT_EQ(Bytes(record.bytes(), record.bytes() + 112), slice(image, at, 112));
        EXPECT_TRUE(record.guards_intact());
        EXPECT_EQ(put, FI_OK);
        Bytes expected = image;
        overlay(expected, at, replacement);
        EXPECT_EQ(vt::read_file(path), expected);
    }
}

// A file that ends inside the record gives the bytes it holds; the writer
// puts the whole table back, zeros where the file had none.
TEST_F(Cfg, RecordAccessorsOnAShortFile) {
    // The file holds records 0 to 2 in full and 50 bytes of record 3, 6285 bytes in all.
    const Bytes image = patterned(FORMAT_VERSION, 5899 + 112 * 3 + 50);
    vt::write_file(path, image);
    vt::Guarded record(112, kFill);
    ASSERT_EQ(read_cfg_nilo3_detect(1, path.c_str(), 0, 0, 3, record.data()), FI_OK);
    // The 62 bytes that the file lacks keep the caller's content, and the call still returns
    // FI_OK, so the status does not reveal a partial record.
    Bytes expected(112, kFill);
    overlay(expected, 0, slice(image, 5899 + 336, 50));
    EXPECT_EQ(Bytes(record.bytes(), record.bytes() + 112), expected);

    const Bytes replacement(112, 0x77);
    ASSERT_EQ(write_cfg_nilo3_detect(1, path.c_str(), 0, 0, 1, replacement.data()), FI_OK);
    Bytes file = image;
    // Although record 1 lies wholly inside the short file, the writer extends it to the end of the
    // table at 20235; everything from 6285 on becomes zero.
    file.resize(5899 + 14336, 0);
    overlay(file, 5899 + 112, replacement);
    EXPECT_EQ(vt::read_file(path), file);
}

// Entries 3 and 8..16 of every record by its row, as the default table
// gives them; every other entry stays the caller's.
void expect_row_entries(const Bytes &table, const Bytes &callers) {
    // Entry 12 has no column because it repeats entry 10. Entry 11 differs from entry 10 in rows 0
    // and 1 only, and entry 16 turns to 1 from row 3 on.
    struct Row {
        int32_t e8, e9, e10, e11, e16;
    } rows[8] = {{53, 18, 73, 173, 0},       {86, 30, 118, 278, 0},     {130, 46, 178, 178, 0},
                 {218, 78, 298, 298, 1},     {372, 134, 508, 508, 1},   {768, 278, 1048, 1048, 1},
                 {1098, 398, 1498, 1498, 1}, {2198, 798, 2998, 2998, 1}};
    // Undoes the index formula: index 75 is bank 1, row 1, column 3, and 75 / 8 = 9, which leaves
    // row 1 after the remainder by 8. Bank and column do not affect the expected values.
    for (int index = 0; index < 128; ++index) {
        const int r = (index / 8) % 8;
        const size_t at = 112 * static_cast<size_t>(index);
        // A record of 112 bytes is 28 entries of four bytes; e counts them from 0.
        auto entry = [&](int e) { return vt::get<int32_t>(table, at + 4 * e); };
        const Row &row = rows[r];
        // Row 0 has 0 here, while rows 1 to 7 have 17 to 23. A failed ASSERT leaves this helper
        // but not the test that called it, so only the first wrong entry of a table is reported.
        ASSERT_EQ(entry(3), r == 0 ? 0 : r + 16) << index;
        ASSERT_EQ(std::vector<int32_t>({entry(8), entry(9), entry(10), entry(11), entry(12)}),
                  std::vector<int32_t>({row.e8, row.e9, row.e10, row.e11, row.e10}))
            << index;
        ASSERT_EQ(std::vector<int32_t>({entry(13), entry(14), entry(15), entry(16)}),
                  std::vector<int32_t>({r, 1, 1, row.e16}))
            << index;
        // The 18 entries not checked above. They must be the caller's bytes, which shows that the
        // writer fills in single entries and does not replace the record.
        for (int e : {0, 1, 2, 4, 5, 6, 7, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27})
            ASSERT_EQ(slice(table, at + 4 * e, 4), slice(callers, at + 4 * e, 4))
                << index << " " << e;
    }
}

TEST_F(Cfg, DynamicTableIsRecomputedUnlessTheAnalyzerIsType3) {
    Bytes callers(14336);
    // The bytes vary along the table, so an entry taken from the wrong place in the caller's data
    // would show.
    for (size_t i = 0; i < callers.size(); ++i)
        callers[i] = static_cast<uint8_t>(i * 7 + 3);
    // A copy to compare with after the call: the recomputed entries must go to the file and not
    // back into the caller's table.
    const Bytes kept = callers;
    // 0 has to come first, since the settings file written for 1 stays in place for the later
    // passes.
    for (int analyzer : {0, 1, 2, 3}) { // 0: no hardware settings file
        SCOPED_TRACE(analyzer);
        if (analyzer)
            drive.hardware(analyzer, 1);
        vt::write_file(path, patterned(FORMAT_VERSION));
        ASSERT_EQ(write_cfg_nilo3_dynamic(1, path.c_str(), callers.data()), FI_OK);
        EXPECT_EQ(callers, kept);
        const Bytes table = slice(vt::read_file(path), 5899, 14336);
        // For type 3 the caller's table is stored byte for byte; for the others, and without a
        // settings file, the row entries are replaced.
        if (analyzer == 3)
            EXPECT_EQ(table, callers);
        else
            expect_row_entries(table, callers);
        // The reader returns what the file holds and recomputes nothing, so its result equals the
        // stored table for all four analyzer cases.
        vt::Guarded back(14336, kFill);
        ASSERT_EQ(read_cfg_nilo3_dynamic(1, path.c_str(), back.data()), FI_OK);
        EXPECT_EQ(Bytes(back.bytes(), back.bytes() + 14336), table);
    }
}

} // namespace
