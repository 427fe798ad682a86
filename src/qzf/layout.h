// The quantification settings file: every byte range that a quantification
// function moves, at its current position and, for the blocks that moved
// in QZF_LAYOUT_SPLIT, at its older one. The section readers and writers
// and the default creator all take their positions from here.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vorufi::qzf {

using frame::Place;

using frame::create_in_place;
using frame::read_only;
using frame::read_write;
using frame::write_only;

// Maps the settings file as compile-time Place constants, each with a name, an offset and a width,
// and pairs many of them with the bytes a new file receives. The section row tables and the
// creator share these constants, so a changed offset moves reading and writing together. Places
// with moved() also carry the position they had before the layout change that split marks. The
// values in defaults go through frame::write_defaults after the header is written, and static
// assertions check the table and the total size during the build.
constexpr float split = QZF_LAYOUT_SPLIT;

constexpr Place version{"version", 0, 4};
constexpr Place header_value{"header_value", 4, 4};
// reserved_*: bytes that only the default creator writes; no section moves them.
constexpr Place reserved_634{"reserved_634", 634, 4};
constexpr Place reserved_638{"reserved_638", 638, 2};
// The default is 15, the number of nonzero entries at the start of omitted_z_default; change the
// two together.
constexpr Place omitted_count{"omitted_count", 1342, 2};
// Room for 48 two-byte integers, whatever omitted_count says: the whole block is one row in the
// section tables.
constexpr Place omitted_z{"omitted_z", 1344, 96};
constexpr Place peak_params{"peak_params", 1472, 40};
constexpr Place reserved_1512{"reserved_1512", 1512, 1};
constexpr Place elem_shell_trans{"elem_shell_trans", 1513, 1};
constexpr Place peak_to_back_mode{"peak_to_back_mode", 1514, 2};
constexpr Place peak_to_back_value{"peak_to_back_value", 1516, 4};
constexpr Place match_filename = Place{"match_filename", 1536, 96}.as_text();
// These 24 floats come first in the file, but they are parameter 2 of the section; a and b, with
// 24 two-byte integers each, are parameters 0 and 1.
constexpr Place match_elements_c{"match_elements_c", 1632, 96};
constexpr Place match_elements_a{"match_elements_a", 1728, 48};
constexpr Place match_elements_b{"match_elements_b", 1776, 48};
constexpr Place match_elements_d{"match_elements_d", 1824, 2};
// Offsets follow the packed file, not the alignment of C++ types: this float starts at 1826, which
// is no multiple of four. A struct laid over these bytes would need packing.
constexpr Place match_elements_e{"match_elements_e", 1826, 4};
// The creator writes zeros for the coat fields, while the reader's substitutes for files below its
// 0.34 gate are 6, 1.0 and 0. The two sets of values are separate, so changing one leaves the
// other as it was.
constexpr Place coat_element{"coat_element", 1856, 2};
constexpr Place coat_value{"coat_value", 1858, 4};
constexpr Place coat_flag = Place{"coat_flag", 1862, 1}.as_flag();
constexpr Place num_o_atoms{"num_o_atoms", 1863, 2};
constexpr Place light_elem_corr_a{"light_elem_corr_a", 1865, 4};
constexpr Place light_elem_corr_b{"light_elem_corr_b", 1869, 4};
constexpr Place light_elem_corr_c{"light_elem_corr_c", 1873, 4};
constexpr Place reserved_2162{"reserved_2162", 2162, 2};
constexpr Place reserved_2164{"reserved_2164", 2164, 4};
constexpr Place reserved_2168{"reserved_2168", 2168, 4};
constexpr Place reserved_2172{"reserved_2172", 2172, 4};
constexpr Place reserved_2304{"reserved_2304", 2304, 4};
constexpr Place reserved_2308{"reserved_2308", 2308, 4};
constexpr Place reserved_2312{"reserved_2312", 2312, 4};
constexpr Place reserved_2368{"reserved_2368", 2368, 256};
constexpr Place method_1{"method_1", 2752, 2};
// Stored between method_1 and method_2 although it is parameter 4. Bytes 2756 and 2757 after it
// belong to no place, so method_2 starts at 2758.
constexpr Place method_5{"method_5", 2754, 2};
constexpr Place method_2{"method_2", 2758, 2};
constexpr Place method_3{"method_3", 2760, 2};
constexpr Place method_4{"method_4", 2762, 2};
constexpr Place norm_percent{"norm_percent", 2764, 4};
constexpr Place peak_strips{"peak_strips", 2880, 96};
constexpr Place simul_a{"simul_a", 3036, 2};
constexpr Place simul_b{"simul_b", 3038, 2};
constexpr Place simul_c{"simul_c", 3040, 16};
constexpr Place simul_d{"simul_d", 3056, 16};
constexpr Place simul_e{"simul_e", 3072, 1200};
constexpr Place zaf_a{"zaf_a", 4542, 2};
constexpr Place zaf_b{"zaf_b", 4544, 48};
// The older position, 4592, is exactly where zaf_b ends (4544 + 48). The current one leaves 48
// unassigned bytes between them.
constexpr Place zaf_c = Place{"zaf_c", 4640, 48}.moved(4592, split);
constexpr Place pei_table_num{"pei_table_num", 4736, 2};
constexpr Place pei_table_names = Place{"pei_table_names", 4738, 192}.as_text(96); // two names
constexpr Place reserved_4930{"reserved_4930", 4930, 96};
// Ends at 5118, where standards_a begins, so it comes before a in the file despite being parameter
// 5.
constexpr Place standards_f{"standards_f", 5114, 4};
constexpr Place standards_a{"standards_a", 5118, 2};
constexpr Place standards_b{"standards_b", 5120, 48};
constexpr Place standards_c = Place{"standards_c", 5216, 48}.moved(5168, split);
// The distance moved differs from block to block: 48 bytes for standards_c, 96 here, 192 for
// standards_e. Each place therefore states its own older offset instead of sharing one shift.
constexpr Place standards_d = Place{"standards_d", 5312, 96}.moved(5216, split);
constexpr Place reserved_5408{"reserved_5408", 5408, 96};
constexpr Place standards_e = Place{"standards_e", 5504, 96}.moved(5312, split);
// Each name has a 96-byte half. read_qzf_std_table relies on this when it copies its second
// default path to width / 2.
constexpr Place std_table_names =
    Place{"std_table_names", 5696, 192}.moved(5440, split).as_text(96); // two names
constexpr Place std_table_num = Place{"std_table_num", 5888, 2}.moved(5632, split);
// The older offset, 5696, is where std_table_names starts in the current layout, so the same bytes
// mean different things on either side of split. Choosing the wrong position would read text as a
// count.
constexpr Place known_conc_count = Place{"known_conc_count", 5950, 2}.moved(5696, split);
constexpr Place known_conc_a = Place{"known_conc_a", 5952, 48}.moved(5698, split);
constexpr Place known_conc_b = Place{"known_conc_b", 6000, 48}.moved(5746, split);
constexpr Place known_conc_c = Place{"known_conc_c", 6048, 96}.moved(5794, split);
// This group moved by 436 bytes, against 254 for the known_conc fields before it.
constexpr Place int_ratio_a = Place{"int_ratio_a", 6336, 2}.moved(5900, split);
constexpr Place int_ratio_b = Place{"int_ratio_b", 6338, 2}.moved(5902, split);
constexpr Place int_ratio_c = Place{"int_ratio_c", 6340, 2}.moved(5904, split);

// The end of the last place, 6340 + 2 = 6342. This holds only while int_ratio_c is the place that
// reaches furthest; a place added after it has to take over here.
constexpr uint32_t default_file_size = int_ratio_c.offset + int_ratio_c.width;
// Pins the total, so an accidental shift of the last place stops the build. qzf_create.cpp also
// compares it with the public QZF_DEFAULT_FILE_SIZE.
static_assert(default_file_size == 6342);

// ---- what create_def_qzf writes ----

template <class T, size_t N> constexpr std::array<uint8_t, sizeof(T) * N> little_endian(
    const std::array<T, N> &values) {
    using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    std::array<uint8_t, sizeof(T) * N> bytes{};
    for (size_t i = 0; i < N; ++i) {
        // The cast keeps the bit pattern of a float instead of converting its value, and it
        // compiles only when T is as wide as Bits, so elements have to be two or four bytes wide.
        auto b = std::bit_cast<Bits>(values[i]);
        // Shifting takes the lowest byte first on any host: the int16_t 10 becomes 0A 00, and
        // 2.0f, whose bits are 40000000 in hex, becomes 00 00 00 40.
        for (size_t k = 0; k < sizeof(T); ++k) bytes[i * sizeof(T) + k] = static_cast<uint8_t>(b >> (8 * k));
    }
    return bytes;
}

// Fifteen elements left out by default, the other 33 entries zero.
inline constexpr auto omitted_z_default = little_endian(std::array<int16_t, 48>{
    10, 18, 21, 36, 52, 54, 75, 77, 84, 85, 86, 87, 88, 89, 91});
// Only three of the ten floats are listed; the other seven are zero-initialized and still written,
// filling all 40 bytes of peak_params.
inline constexpr auto peak_params_default =
    little_endian(std::array<float, 10>{2.0f, 1.0f, 1.05f});

using frame::Default;

// Every field with a default, in file order; the version and header_value
// are the creator's own. Fields without a default are not written, so
// those bytes (and the gaps) keep what an existing file held there.
inline constexpr Default defaults[] = {
    {reserved_634, frame::i32(1)},
    {reserved_638, frame::i16(0)},
    {omitted_count, frame::i16(15)},
    {omitted_z, frame::literal(omitted_z_default.data(), omitted_z_default.size())},
    {peak_params, frame::literal(peak_params_default.data(), peak_params_default.size())},
    {reserved_1512, frame::u8(0)},
    {elem_shell_trans, frame::u8(0)},
    {peak_to_back_mode, frame::i16(1)},
    {peak_to_back_value, frame::f32(0.4f)},
    {match_filename, frame::zeros(96)},
    {match_elements_c, frame::f32(100.0f, 24)},
    {match_elements_d, frame::i16(0)},
    {match_elements_e, frame::f32(1.0f)},
    {coat_element, frame::i16(0)},
    {coat_value, frame::f32(0.0f)},
    {coat_flag, frame::u8(0)},
    {num_o_atoms, frame::i16(0)},
    {light_elem_corr_a, frame::f32(110.0f)},
    {light_elem_corr_b, frame::f32(130.0f)},
    {light_elem_corr_c, frame::f32(8.0f)},
    {reserved_2162, frame::i16(0)},
    {reserved_2164, frame::i32(1)},
    {reserved_2168, frame::i32(0)},
    {reserved_2172, frame::f32(20.0f)},
    {reserved_2304, frame::i32(1)},
    {reserved_2308, frame::i32(0)},
    {reserved_2312, frame::i32(0)},
    {reserved_2368, frame::f32(1.0f, 64)},
    {method_1, frame::i16(2)},
    {method_5, frame::i16(0)},
    {method_2, frame::i16(0)},
    {method_3, frame::i16(1)},
    {method_4, frame::i16(1)},
    {norm_percent, frame::f32(100.0f)},
    {peak_strips, frame::i16(2, 48)},
    {simul_a, frame::i16(0)},
    {zaf_a, frame::i16(0)},
    {pei_table_num, frame::i16(1)},
    {pei_table_names, frame::zeros(192)},
    {reserved_4930, frame::zeros(96)},
    {standards_f, frame::f32(1.0f)},
    {standards_a, frame::i16(0)},
    {standards_d, frame::zeros(96)},
    {reserved_5408, frame::f32(1.0f, 24)},
    {std_table_names, frame::zeros(192)},
    {std_table_num, frame::i16(1)},
    {known_conc_count, frame::i16(0)},
    {int_ratio_a, frame::i16(0)},
    {int_ratio_b, frame::i16(0)},
    {int_ratio_c, frame::i16(0)},
};

// The entries match the widths of their places, for example 24 floats for the 96 bytes of
// match_elements_c. When a width changes, its repeat count has to follow.
static_assert(frame::defaults_fit(defaults));

} // namespace vorufi::qzf
