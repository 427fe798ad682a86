// The spectrum file: every byte range that a spectrum function moves.
#pragma once

#include "frame/frame.h"
#include "platform/file.h"

namespace vorufi::spc {

using frame::Place;

// Every spectrum function opens its file through handle access, exclusively.
constexpr frame::Opening read_existing =
    frame::handle(platform::Access::read, platform::Disposition::open_existing);
constexpr frame::Opening write_existing =
    frame::handle(platform::Access::write, platform::Disposition::open_existing);
constexpr frame::Opening update_existing =
    frame::handle(platform::Access::read_write, platform::Disposition::open_existing);
constexpr frame::Opening write_always =
    frame::handle(platform::Access::write, platform::Disposition::open_always);
// The channel export is text: descriptor access, text mode by its caller.
constexpr frame::Opening text_export = frame::descriptor(platform::DescriptorMode::create_truncate);

constexpr Place version{0, 4};
constexpr Place header_values{4, 12}; // header_value, header_value_b, header_value_c
constexpr Place data_end{24, 4};
constexpr Place data_offset{28, 4};
constexpr Place channel_count{32, 2};
constexpr Place item_c{332, 2};
constexpr Place parameters_a_float{380, 4};
constexpr Place parameters_a_int{384, 4};
constexpr Place parameters_b_int{388, 2}; // the only copy below 0.51
constexpr Place parameters_c{390, 2};
constexpr Place parameters_d{392, 4};     // an i32 below 0.07
constexpr Place parameters_e{396, 4};
constexpr Place parameters_f{400, 4};
constexpr Place parameters_block{448, 92};
constexpr Place channels{3840, 4 * 4096};
constexpr Place file_name{20224, 256};
constexpr Place parameters_b_float{20736, 4};

constexpr float parameters_b_float_since = 0.51f;
constexpr float parameters_d_float_since = 0.07f;
constexpr float parameters_a_float_since = 0.61f; // the reader's choice of form

constexpr uint32_t block_float_20 = 4;  // f32 in the block; 20.0 when zero
constexpr uint32_t block_float_1 = 20;  // f32 in the block; 1.0 when zero

} // namespace vorufi::spc
