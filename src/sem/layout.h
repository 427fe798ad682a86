// The SEM parameter file: one 1168-byte record, its version at offset 12,
// and the defaults of create_def_sem for the analyzer type (1 or other)
// and for whether the microscope data file exists.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"

#include <array>
#include <cstdint>

namespace vorufi::sem {

using frame::Default;
using frame::Place;

constexpr uint32_t record_size = 1168;

constexpr Place record{"sem_record", 0, record_size};
constexpr Place interface_name{"interface_name", 0, 12};
constexpr Place sem_version{"sem_version", 12, 4};
constexpr Place creator_value_a{"creator_value_a", 16, 4};
constexpr Place creator_value_b{"creator_value_b", 20, 4};
constexpr Place sem_int_a{"sem_int_a", 24, 4};
constexpr Place sem_int_b{"sem_int_b", 28, 4};
constexpr Place sem_int_c{"sem_int_c", 32, 4};
constexpr Place sem_int_d{"sem_int_d", 36, 4};
constexpr Place sem_int_e{"sem_int_e", 40, 4};
constexpr Place pair1_low{"pair1_low", 44, 4};
constexpr Place pair1_high{"pair1_high", 48, 4};
constexpr Place pair2_low{"pair2_low", 52, 4};
constexpr Place pair2_high{"pair2_high", 56, 4};
constexpr Place pair3_low{"pair3_low", 60, 4};
constexpr Place pair3_high{"pair3_high", 64, 4};
constexpr Place sem_int_f{"sem_int_f", 68, 4};
constexpr Place sem_int_g{"sem_int_g", 72, 4};
constexpr Place sem_int_h{"sem_int_h", 76, 4};
constexpr Place sem_int_array{"sem_int_array", 80, 64};
// Added in 0.54. The fourth pair keeps its high value first.
constexpr Place sem_int_i{"sem_int_i", 144, 4};
constexpr Place pair4_high{"pair4_high", 148, 4};
constexpr Place pair4_low{"pair4_low", 152, 4};
// Added in 0.55.
constexpr Place sem_float_a{"sem_float_a", 156, 4};
constexpr Place sem_float_b{"sem_float_b", 160, 4};

constexpr float fourth_pair_since = 0.54f;
constexpr float floats_since = 0.55f;

inline constexpr uint8_t interface_name_default[12] = {'Z', 'E', 'Z', 'I', 'D', 'A', '3', '2'};

// Every case; the record starts as zeros, the creator values are the
// caller's.
inline constexpr Default common_defaults[] = {
    {interface_name, frame::literal(interface_name_default, sizeof interface_name_default)},
    {sem_version, frame::f32(SEM_RECORD_VERSION)},
    {sem_int_a, frame::i32(500)},
    {sem_int_b, frame::i32(500)},
    {sem_int_c, frame::i32(65536)},
    {sem_int_d, frame::i32(51200)},
    {sem_int_e, frame::i32(0)},
    {sem_int_f, frame::i32(1)},
    {sem_int_g, frame::i32(1)},
    {sem_int_h, frame::i32(0)},
    {sem_float_a, frame::f32(128.0f)},
    {sem_float_b, frame::f32(100.0f)},
};

// What the analyzer type and the microscope data file decide. With the
// data file the fourth pair repeats the third.
struct Case {
    int32_t pair1_low, pair1_high, pair2_low, pair2_high, pair3_low, pair3_high;
    int32_t pair4_high, pair4_low;
    int32_t flags; // every entry of sem_int_array, and sem_int_i
};
// [analyzer type is 1][data file exists]
inline constexpr Case cases[2][2] = {
    {{-1000, 10000, -1000, 9300, -25000, 2800, 2400, -15000, 1},
     {-808, 9857, -983, 12586, -20766, 12339, 12339, -20766, 0}},
    {{0, 16000, 0, 16000, 2500, 6000, 0, 0, 1},
     {-1808, 13857, -983, 19586, 12431, 20339, 20339, 12431, 0}},
};

constexpr std::array<Default, 10> case_defaults(const Case &c) {
    return {{
        {pair1_low, frame::i32(c.pair1_low)},
        {pair1_high, frame::i32(c.pair1_high)},
        {pair2_low, frame::i32(c.pair2_low)},
        {pair2_high, frame::i32(c.pair2_high)},
        {pair3_low, frame::i32(c.pair3_low)},
        {pair3_high, frame::i32(c.pair3_high)},
        {sem_int_array, frame::i32(c.flags, 16)},
        {sem_int_i, frame::i32(c.flags)},
        {pair4_high, frame::i32(c.pair4_high)},
        {pair4_low, frame::i32(c.pair4_low)},
    }};
}

static_assert(frame::defaults_fit(common_defaults));
static_assert(frame::defaults_fit(case_defaults(cases[0][0])));

} // namespace vorufi::sem
