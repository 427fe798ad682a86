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
// The item pair lets others read and write the file while it holds it.
constexpr unsigned item_share = platform::share_read | platform::share_write;
constexpr frame::Opening item_read =
    frame::handle(platform::Access::read, platform::Disposition::open_existing, item_share);
constexpr frame::Opening item_write =
    frame::handle(platform::Access::write, platform::Disposition::open_existing, item_share);
constexpr frame::Opening text_export = frame::descriptor(platform::DescriptorMode::create_truncate);

constexpr Place version{"version", 0, 4};
// header_value, header_value_b, header_value_c
constexpr Place header_values{"header_values", 4, 12};
constexpr Place data_end{"data_end", 24, 4};
constexpr Place data_offset{"data_offset", 28, 4};
constexpr Place channel_count{"channel_count", 32, 2};
constexpr Place item_c{"item_c", 332, 2};
constexpr Place parameters_a_float{"parameters_a", 380, 4};
constexpr Place parameters_a_int{"parameters_a", 384, 4};
constexpr Place parameters_b_int{"parameters_b", 388, 2}; // the only copy below 0.51
constexpr Place parameters_c{"parameters_c", 390, 2};
constexpr Place parameters_d{"parameters_d", 392, 4}; // an i32 below 0.07
constexpr Place parameters_e{"parameters_e", 396, 4};
constexpr Place parameters_f{"parameters_f", 400, 4};
constexpr Place parameters_block{"parameters_block", 448, 92};
constexpr Place channels = Place{"channels", 3840, 4 * 4096}.counted_by(channel_count);
constexpr Place file_name = Place{"file_name", 20224, 256}.as_text();
constexpr Place parameters_b_float{"parameters_b", 20736, 4};

constexpr float parameters_b_float_since = 0.51f;
constexpr float parameters_d_float_since = 0.07f;
constexpr float parameters_a_float_since = 0.61f; // the reader's choice of form

constexpr uint32_t block_float_20 = 4;  // f32 in the block; 20.0 when zero
constexpr uint32_t block_float_1 = 20;  // f32 in the block; 1.0 when zero

// ---- labels, element lists and analyzer blocks ----

constexpr Place item_a{"item_a", 16, 4}; // item_a .. item_d: moved only by the item pair
constexpr Place item_b{"item_b", 20, 4};
constexpr Place spect_label = Place{"spect_label", 64, 256}.as_text();
constexpr Place xrf_a{"xrf_a", 404, 2};
constexpr Place xrf_b{"xrf_b", 406, 2};
constexpr Place xrf_c{"xrf_c", 408, 4};
constexpr Place xrf_d{"xrf_d", 412, 2};
constexpr Place escape_removed{"escape_removed", 442, 2};
constexpr Place analyzer_type{"analyzer_type", 444, 4};
constexpr Place mdx_a{"mdx_a", 540, 4};
constexpr Place mdx_b{"mdx_b", 544, 4};
constexpr Place item_d{"item_d", 582, 4};
constexpr Place disp_label_count{"disp_label_count", 2430, 2};
constexpr Place disp_label_text = Place{"disp_label_text", 2432, 320}.as_text(32); // char[10][32]
constexpr Place disp_label_a{"disp_label_a", 2752, 20}; // i16[10]
constexpr Place disp_label_b = Place{"disp_label_b", 2772, 40}.in_records(4); // 10 x 4 bytes
constexpr Place z_list_flag{"z_list_flag", 2812, 4}; // 1 when the z-list block holds a list
constexpr Place z_list_count{"z_list_count", 20800, 2};
constexpr Place z_list_a{"z_list_a", 20802, 96}; // i16[48]
constexpr Place z_list_b{"z_list_b", 20898, 96}; // i16[48]

constexpr int16_t max_disp_labels = 10;
constexpr int16_t z_list_entries = 48;

constexpr float spect_label_since = 0.06f; // older files: whatever stands at 64
constexpr float disp_labels_since = 0.11f;
constexpr float xrf_since = 0.14f;
constexpr float mdx_since = 0.32f;
constexpr float analyzer_type_default_1_up_to = 0.55f; // 1 up to here, from 0.50
constexpr float analyzer_type_default_0_below = 0.50f;
constexpr float analyzer_type_since = 0.56f;
constexpr float escape_removed_since = 0.57f;
constexpr float z_list_since = 0.58f;

// ---- analysis sections: blocks at an offset the caller gives ----

// Where the spectrum file keeps them.
constexpr Place peak_id_block{"peak_id_block", 638, 674};
constexpr Place roi_block{"roi_block", 1342, 866};
constexpr Place background_block{"background_block", 2226, 146};
constexpr Place concen_bg_block{"concen_bg_block", 2372, 9};
constexpr Place bg_percents_block{"bg_percents_block", 2816, 256};

// Fields relative to the start of their block.
namespace peak_id {
constexpr Place count{"peak_id_count", 0, 2};
constexpr Place a{"peak_id_a", 2, 96}; // i16[48]
constexpr Place b{"peak_id_b", 98, 96}; // i16[48]
constexpr Place c = Place{"peak_id_c", 194, 192}.in_records(4); // 48 x 4 bytes
constexpr Place d = Place{"peak_id_d", 386, 192}.in_records(4); // 48 x 4 bytes
constexpr Place e{"peak_id_e", 578, 96}; // i16[48]
} // namespace peak_id

// The current form of the region-of-interest block (0.07 on). Older files
// hold the same fields up to c, then the 48 labels packed (8 bytes and up
// to two zero bytes of padding each), then d and e: at +674 above 0.02,
// directly behind the last label at 0.02.
namespace roi {
constexpr Place count{"roi_count", 0, 2};
constexpr Place a{"roi_a", 2, 96};
constexpr Place b{"roi_b", 98, 96};
constexpr Place c{"roi_c", 194, 96};
constexpr Place labels = Place{"roi_labels", 290, 384}.as_text(8); // char[48][8]
constexpr Place d{"roi_d", 674, 96};
constexpr Place e{"roi_e", 770, 96}; // codes 0..4
constexpr int16_t entries = 48;
constexpr uint32_t label_size = 8;
constexpr uint32_t max_padding = 2;
constexpr int16_t max_code = 4;
constexpr float current_form_since = 0.07f;
constexpr float fixed_continuation_above = 0.02f;
} // namespace roi

namespace background {
constexpr Place count{"background_count", 0, 2};
constexpr Place a{"background_a", 2, 4};
constexpr Place c{"background_c", 6, 4};
constexpr Place d{"background_d", 10, 4};
constexpr Place table{"background_table", 14, 128};
constexpr Place b{"background_b", 142, 4}; // 1 (an i32) in files before 0.12
constexpr float b_since = 0.12f;
} // namespace background

namespace concen_bg {
constexpr Place a{"concen_bg_a", 0, 4};
constexpr Place b{"concen_bg_b", 4, 4};
constexpr Place flag = Place{"concen_bg_flag", 8, 1}.as_flag();
constexpr float since = 0.53f; // older files deliver zeros
} // namespace concen_bg

namespace bg_percents {
constexpr Place values{"bg_percents", 0, 256}; // f32[64]; 1.0 each in files before 0.2
constexpr float since = 0.2f;
} // namespace bg_percents

// ---- project data, behind the z-list block ----

constexpr Place proj_name = Place{"proj_name", 20994, 256}.as_text();
constexpr Place proj_root = Place{"proj_root", 21250, 256}.as_text();
constexpr Place esig{"esig", 21506, 112};
constexpr Place quant_flag{"quant_flag", 21618, 2};
constexpr uint32_t result_lines_offset = 21620; // then 256-byte lines to the end
constexpr uint32_t result_line_size = 256;
constexpr size_t result_text_max = result_line_size - 3; // then CR LF and NUL
// The first line; the others follow it.
constexpr Place result_lines =
    Place{"result_lines", result_lines_offset, result_line_size}.as_text(result_line_size);

static_assert(z_list_b.offset + z_list_b.width == proj_name.offset);
static_assert(quant_flag.offset + quant_flag.width == result_lines_offset);
static_assert(roi::e.offset + roi::e.width == roi_block.width);
static_assert(peak_id::e.offset + peak_id::e.width == peak_id_block.width);
static_assert(background::b.offset + background::b.width == background_block.width);
static_assert(concen_bg::flag.offset + concen_bg::flag.width == concen_bg_block.width);

} // namespace vorufi::spc
