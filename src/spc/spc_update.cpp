// The spectrum upgrade. It knows no old layout: every carried section is
// read through its ordinary reader, which delivers the substitutes and
// conversions of the file's version, the header is re-stamped as
// create_spc does, and the sections are written back in the current form.
#include "spc/analysis.h"
#include "spc/core.h"
#include "spc/layout.h"
#include "spc/sections.h"
#include "spc/upgrade.h"
#include "vorufi/spc.h"

#include <cstring>
#include <vector>

namespace vorufi::spc {

namespace {

// A working copy of every carried section, at its starting value: a
// section whose reader delivers nothing is written back with these. The
// blocks that have no starting value of their own (the items at 16 and
// 20, the parameters block, the labels, the regions of interest) start as
// zero bytes, and the analyzer type as 1, which only a version strictly
// between 0.55 and 0.56 leaves in place.
struct Sections {
    int16_t item_c = 0;
    uint8_t item_a[4] = {};
    uint8_t item_b[4] = {};
    uint8_t item_d[4] = {};

    int16_t bg_count = 0;
    int32_t bg_a = 1, bg_b = 1, bg_c = 0;
    float bg_d = 20.0f;
    uint8_t bg_table[background::table.width] = {};

    uint8_t concen_flag = 0;
    int32_t concen_a = 0, concen_b = 0;

    float bg_percents[64];

    uint8_t parameters_block[spc::parameters_block.width] = {};
    float parameters_a = 10.0f, parameters_b = 40.0f, parameters_d = 0.0f;
    int16_t parameters_c = 3;
    int32_t parameters_e = 200, parameters_f = 0;

    uint8_t spect_label[spc::spect_label.width] = {};
    int16_t disp_count = 0;
    uint8_t disp_texts[disp_label_text.width] = {};
    int16_t disp_a[max_disp_labels] = {};
    uint8_t disp_b[disp_label_b.width] = {};

    int16_t xrf_a = 45, xrf_b = 45, xrf_d = 0;
    float xrf_c = 10.0f;
    int32_t mdx_a = 0, mdx_b = 0;

    int16_t channel_count = 0;
    std::vector<int32_t> channels = std::vector<int32_t>(MAX_CHANNELS);

    int16_t peak_count = 0;
    int16_t peak_a[48], peak_b[48];
    uint8_t peak_c[peak_id::c.width] = {}, peak_d[peak_id::d.width] = {};
    int16_t peak_e[48] = {};

    int16_t roi_count = 0;
    int16_t roi_a[roi::entries] = {}, roi_b[roi::entries] = {}, roi_c[roi::entries] = {};
    uint8_t roi_labels[roi::labels.width] = {};
    int16_t roi_d[roi::entries] = {}, roi_e[roi::entries] = {};

    int32_t analyzer_type = 1;
    int32_t z_list_flag = 0;

    Sections() {
        for (float &p : bg_percents) p = 1.0f;
        for (int16_t &a : peak_a) a = 1;
        for (int16_t &b : peak_b) b = 1;
    }
};

} // namespace

// The order of reads and writes is that of the upgrade as it always ran,
// one section function after another; on one image the result is the
// same bytes.
void compose_upgrade(File &image, const char *path, uint32_t header_value) {
    Sections s;
    float v = frame::Cursor(image).version();

    read_item(image, &s.item_c, item_c.width, item_c.offset);
    read_item(image, s.item_a, item_a.width, item_a.offset);
    read_item(image, s.item_b, item_b.width, item_b.offset);
    read_item(image, s.item_d, item_d.width, item_d.offset);
    read_background(image, background_block.offset, &s.bg_count, &s.bg_a, &s.bg_b, &s.bg_c,
                    &s.bg_d, s.bg_table);
    read_concen_bg(image, concen_bg_block.offset, &s.concen_flag, &s.concen_a, &s.concen_b);
    read_bg_percents(image, bg_percents_block.offset, s.bg_percents);
    read_parameters(image, s.parameters_block, &s.parameters_a, &s.parameters_b, &s.parameters_c,
                    &s.parameters_d, &s.parameters_e, &s.parameters_f);
    read_spect_label(image, s.spect_label);
    read_disp_labels(image, &s.disp_count, s.disp_texts, s.disp_a, s.disp_b);
    read_xrf(image, &s.xrf_a, &s.xrf_b, &s.xrf_c, &s.xrf_d);
    read_mdx(image, &s.mdx_a, &s.mdx_b);
    read_channels(image, &s.channel_count, s.channels.data());
    read_peak_id(image, peak_id_block.offset, &s.peak_count, s.peak_a, s.peak_b, s.peak_c,
                 s.peak_d, s.peak_e);
    read_rois(image, roi_block.offset, &s.roi_count, s.roi_a, s.roi_b, s.roi_c, s.roi_labels,
              s.roi_d, s.roi_e);
    read_analyzer(image, &s.analyzer_type);
    if (v >= z_list_since) frame::Cursor(image).read(z_list_flag.offset, &s.z_list_flag, 4);

    stamp_header(image, path, header_value, s.item_a, s.item_b);

    write_item(image, &s.item_c, item_c.width, item_c.offset);
    write_item(image, s.item_a, item_a.width, item_a.offset);
    write_item(image, s.item_b, item_b.width, item_b.offset);
    write_item(image, s.item_d, item_d.width, item_d.offset);
    write_background(image, background_block.offset, &s.bg_count, &s.bg_a, &s.bg_b, &s.bg_c,
                     &s.bg_d, s.bg_table);
    write_concen_bg(image, concen_bg_block.offset, &s.concen_flag, &s.concen_a, &s.concen_b);
    write_bg_percents(image, bg_percents_block.offset, s.bg_percents);
    write_parameters(image, s.parameters_block, &s.parameters_a, &s.parameters_b,
                     &s.parameters_c, &s.parameters_d, &s.parameters_e, &s.parameters_f);
    write_spect_label(image, s.spect_label);
    write_disp_labels(image, &s.disp_count, s.disp_texts, s.disp_a, s.disp_b);
    write_xrf(image, &s.xrf_a, &s.xrf_b, &s.xrf_c, &s.xrf_d);
    write_mdx(image, &s.mdx_a, &s.mdx_b);
    write_channels(image, &s.channel_count, s.channels.data());
    write_peak_id(image, peak_id_block.offset, &s.peak_count, s.peak_a, s.peak_b, s.peak_c,
                  s.peak_d, s.peak_e);
    write_rois(image, roi_block.offset, &s.roi_count, s.roi_a, s.roi_b, s.roi_c, s.roi_labels,
               s.roi_d, s.roi_e);
    write_analyzer(image, &s.analyzer_type);
    write_item(image, &s.z_list_flag, z_list_flag.width, z_list_flag.offset);
}

// A file with no valid version is left alone, and so is a current one.
fi_status update(uint32_t, const char *path, uint32_t header_value, platform::ReplaceSeam *seam) {
    return frame::upgrade_in_place(
        path,
        [&](std::vector<uint8_t> &bytes) -> frame::Composed {
            platform::MemoryFile image(bytes);
            float v = frame::Cursor(image).version();
            if (!frame::passes_header_check(v)) return {FI_BAD_VERSION, false};
            if (v >= FORMAT_VERSION) return {FI_OK, false};
            compose_upgrade(image, path, header_value);
            return {FI_OK, true};
        },
        seam);
}

} // namespace vorufi::spc
