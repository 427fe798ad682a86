// The standards file: its two sections and the defaults of create_def_std.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"

namespace vorufi::standards {

using frame::Place;

constexpr Place version{"version", 0, 4};
constexpr Place header_value{"header_value", 4, 4};
// Four raw 4-byte units: the library gives them no type.
constexpr Place std_param_1{"std_param_1", 64, 4};
constexpr Place std_param_2{"std_param_2", 68, 4};
constexpr Place std_param_3{"std_param_3", 72, 4};
constexpr Place std_param_4{"std_param_4", 76, 4};
constexpr Place std_method{"std_method", 80, 2};
constexpr Place std_values{"std_values", 128, 960};

constexpr uint32_t default_file_size = std_values.offset + std_values.width;
static_assert(default_file_size == 1088);

using frame::Default;

// In file order after the header; std_param_4 is the integer 1, not 1.0.
inline constexpr Default defaults[] = {
    {std_param_1, frame::f32(15.0f)},
    {std_param_2, frame::zeros(4)},
    {std_param_3, frame::f32(35.0f)},
    {std_param_4, frame::i32(1)},
    {std_method, frame::i16(1)},
    {std_values, frame::f32(1.0f, 240)},
};

static_assert(frame::defaults_fit(defaults));

} // namespace vorufi::standards
