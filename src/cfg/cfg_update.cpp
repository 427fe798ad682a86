// The configuration upgrades. They know no old layout: every carried
// section is read through its ordinary reader, which delivers the
// substitutes of the file's version; a complete default file is laid over
// the image; the values go back through the ordinary writers. All of it
// runs on an image in memory, which replaces the file only when it is
// complete, so an upgrade either finishes or leaves the old file.
#include "cfg/sections.h"
#include "cfg/upgrade.h"
#include "spc/analysis.h"
#include "vorufi/cfg.h"

#include <cstring>
#include <memory>
#include <vector>

namespace vorufi::cfg {

namespace {

using frame::Args;
using frame::ConstArgs;
using frame::since;

// The capacity of the region arrays in Carried; labels take 8 bytes an entry, so roi_labels holds
// 48 * 8 = 384 bytes.
constexpr uint16_t roi_entries = 48;
constexpr uint32_t roi_block_offset = 1150;

// One working copy of every carried value, at its starting value.
struct Carried {
    // Zero-filled so that a short text has a clean tail: before 0.5 the last_path reader fills at
    // most 96 bytes, and bytes 96..255 go back as the zeros set here.
    uint8_t cfg_name[256] = {}, qzf_name[256] = {}, aux_name[256] = {}, last_path[256] = {};
    // Carried by read_item and write_item like the three names, not by a section.
    int16_t word_433 = 0;
    float calib_a = 1.486f, calib_b = 8.04f;
    int16_t calib_c = 6;
    int32_t calib_d = 8000;
    int16_t parameters_a = 0, parameters_b = 0, parameters_c = 1, parameters_d = 0,
            parameters_e = 0;
    int32_t parameters_f = 10;
    uint8_t parameters_g = 0;
    int16_t parameters_h = 1;
    float parameters_i = 50.0f, workdist_a = 34.0f, workdist_b = 34.0f, parameters_l = 50.0f;
    // 23 entries of 4 bytes for each detector. They have no initial value here, so start() must
    // run before anything reads them.
    std::array<uint8_t, 92> detector[2];
    uint8_t detector_table_a[2][16] = {}, detector_table_b[2][16] = {};
    uint8_t look_label[40] = {};
    uint8_t look_a[4] = {}, look_c[4] = {};
    float look_b = 20.0f;
    int32_t look_d = 200;
    uint8_t look_flags[7] = {1, 0, 1, 1, 1, 1, 0}; // [1] is grid_flag as well
    uint8_t look_flag_h = 1, look_flag_i = 0;
    uint8_t look_colors[64] = {};
    uint8_t overlay_flag = 0;
    uint8_t overlay_text[96] = {};
    int16_t package = 0;
    // For index 1 the mode 3 and value 0.0 matter: a file before 0.08 delivers only flag 0 for it,
    // so these two are what the upgrade writes back.
    struct Preset {
        uint8_t flag = 0;
        int16_t mode = 3;
        float value = 0.0f;
    } preset[2];
    float ratemeter_a = 0.01f;
    int16_t ratemeter_b = 0;
    // Held as four raw bytes, since the upgrade only carries the value and never computes with it.
    // The other four-byte arrays in this struct that stand for one value work the same way.
    uint8_t ratemeter_c[4] = {};
    uint8_t qmfeg = 0;
    // Uninitialised until start() fills it. The reader delivers eight entries for each detector,
    // but the writer puts back only the first four.
    float resolution[2][8];
    uint8_t back_flag = 1;
    int32_t autoscale_value = 200;
    uint8_t autoscale_flag = 1;
    uint8_t sum_abs_a = 0, sum_abs_b = 0;
    float multiply_const_a = 1.0f, multiply_const_b = 1.0f;
    uint8_t auto_setup_a = 0;
    uint8_t auto_setup_b[4] = {};
    int16_t auto_setup_c = 4;
    int32_t auto_setup_d = 100;
    uint8_t auto_setup_flags[5] = {1, 1, 0, 1, 0};
    uint8_t esc_peak = 0;
    int16_t grid_a = 0, grid_b = 0;
    uint8_t log_scale_flag = 0;
    uint8_t log_scale_value[4] = {};
    uint8_t normalize_a[4] = {};
    float normalize_b = 40.0f;
    int16_t peak_gen_a = 25, peak_gen_b = 1;
    int32_t peak_gen_c = 1000;
    uint8_t stored_scale_flag = 0;
    int16_t stored_scale_value = 40;
    uint8_t print_info_flags[13] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};
    float print_info_a = 1.0f, print_info_b = 1.0f;
    uint8_t auto_spectrum_flag = 1;
    // A file before 0.28 gets a substitute of seven bytes, the NUL included. Bytes 7..95 then keep
    // what stands here, or what start() copies in for csp.
    uint8_t auto_spectrum_name[96] = {'q', 'm', 'v', 'o', 'r', 'u'};
    int32_t det_ev_adc_a = 10, det_ev_adc_b = 10;
    float det_ev_adc_c = 50.0f, det_ev_adc_d = 50.0f;
    uint8_t print_quant[5] = {0, 1, 1, 1, 1}; // parameter order
    uint8_t print_oxide = 1;
    uint8_t print_display_a = 1, print_display_b = 0;
    int16_t roi_count = 0;
    int16_t roi_a[roi_entries] = {}, roi_b[roi_entries] = {}, roi_c[roi_entries] = {};
    uint8_t roi_labels[roi_entries * 8] = {};
    int16_t roi_d[roi_entries] = {}, roi_e[roi_entries] = {};
    // Before 0.28 the reader clears only the first byte of each label, so the zeros set here are
    // what keeps the remaining bytes empty. The same holds for auto_qxfs.
    uint8_t sample_labels[240] = {};
    uint8_t ref_std_flag = 0;
    int16_t ref_std_a = 1, ref_std_b = 1;
    uint8_t auto_qxfs[4096] = {};
    int16_t det_package_a = 0, det_package_b = 0;
    int16_t ref_std_count = 0;
    uint8_t ref_std_info_a[96] = {}, ref_std_info_b[96] = {}, ref_std_info_c[192] = {};
    uint8_t nilo3_static[80] = {}, iob_static[84] = {};
    // The cfg:: is needed: inside the struct the plain name means this member, not the place in
    // the file whose width is wanted.
    std::vector<uint8_t> nilo3_table = std::vector<uint8_t>(cfg::nilo3_table.width);
    // Read and written only in the csp variant.
    float evch = 0.15259f;
    // Constant because no step reads the old flag: the upgraded file gets 1 whatever the old one
    // held.
    const uint8_t print_results = 1;
};

// The record of each detector that the upgrade starts from.
constexpr auto upgrade_detector = detector_record(
    {0.0f, 20.0f, 1.0f, 0.0f, 35.0f, 1.0f, 136.0f, 0, 0.0f, 0.04f, 0.0f, 0.008f, 0.085f, 0.3f,
     0.0f, 90.0f, 35.0f, 0.6055f, 1.0f, 6.0f, 3.0f, 20.0f, 0.3f},
    3);
// Differs from the record of detector 2 in three entries, counted from 0: entry 10 (10.0 against
// 0.0), entry 11 (0.027 against 0.008) and entry 16 (20.0 against 35.0).
constexpr auto csp_upgrade_detector_1 = detector_record(
    {0.0f, 10.0f, 1.0f, 0.0f, 35.0f, 1.0f, 50.0f, 0, 0.0f, 0.04f, 10.0f, 0.027f, 0.0f, 0.0f,
     0.0f, 45.0f, 20.0f, 0.6055f, 1.0f, 6.0f, 3.0f, 12.0f, 0.0f},
    100);
constexpr auto csp_upgrade_detector_2 = detector_record(
    {0.0f, 10.0f, 1.0f, 0.0f, 35.0f, 1.0f, 50.0f, 0, 0.0f, 0.04f, 0.0f, 0.008f, 0.0f, 0.0f,
     0.0f, 45.0f, 35.0f, 0.6055f, 1.0f, 6.0f, 3.0f, 12.0f, 0.0f},
    100);

// The csp variant carries fewer sections, adds evch, and takes the three names from their newer
// places whatever the version says.
enum class Variant { standard, csp };

// What no step sets comes from the default file that the upgrade lays
// down: cfg_name, look_label, the colour entries 9..15 and the
// pulse-processor blocks of files before 0.51.
void start(Carried &s, Variant variant, const std::vector<uint8_t> &fresh) {
    // Copies at.width bytes with no bounds check, so fresh must be a complete default file and the
    // target must have room for the whole place.
    auto from_fresh = [&](void *into, const Place &at) {
        std::memcpy(into, fresh.data() + at.offset, at.width);
    };
    from_fresh(s.cfg_name, cfg_name);
    std::memcpy(s.qzf_name, qzf_name_default, sizeof qzf_name_default);
    from_fresh(s.look_label, look_label);
    // A file before 0.06 has entries 0..8 reset by the reader, which leaves entries 9..15 alone;
    // those keep the colours copied here.
    std::memcpy(s.look_colors, look_colors_default.data(), look_colors_default.size());
    // The pulse-block readers return FI_BAD_VERSION before 0.51 without touching their targets, so
    // these three copies are then what gets written. The csp variant neither reads nor writes
    // them.
    from_fresh(s.nilo3_static, nilo3_static);
    from_fresh(s.iob_static, iob_static);
    from_fresh(s.nilo3_table.data(), nilo3_table);
    // Still needed for a file before 0.13 whose detector record is cut off before the end of entry
    // 6: the reader then leaves the table untouched.
    for (auto &table : s.resolution)
        for (float &entry : table) entry = 136.0f;
    s.detector[0] = s.detector[1] = upgrade_detector;
    // Must follow the common settings, because it replaces some of them. These are starting values
    // too: the section readers run later and overwrite what the file or its version's substitutes
    // deliver.
    if (variant == Variant::csp) {
        s.calib_d = 800;
        s.parameters_f = 0;
        s.parameters_i = 0.0f;
        from_fresh(s.auto_spectrum_name, auto_spectrum_name);
        s.detector[0] = csp_upgrade_detector_1;
        s.detector[1] = csp_upgrade_detector_2;
    }
}

// Each section call sees the image as a fresh open in the caller's mode;
// the item, region and evch functions always see it binary.
class Image {
public:
    // Keeps a reference to the bytes, not a copy. The vector must outlive the Image, and what one
    // call writes is what the next one reads.
    Image(std::vector<uint8_t> &bytes, bool binary) : bytes_(bytes), binary_(binary) {}
    // Makes a new file object for each call, so no position carries over from one section to the
    // next. In text mode the wrapper takes ownership of the memory file.
    std::unique_ptr<File> open() {
        auto memory = std::make_unique<platform::MemoryFile>(bytes_);
        if (binary_) return memory;
        return std::make_unique<platform::TextModeFile>(std::move(memory));
    }
    platform::MemoryFile raw() { return platform::MemoryFile(bytes_); }
    // The status is dropped on purpose of the flow: a reader that refuses the version leaves its
    // targets alone, and the upgrade goes on with their starting values. The temporary file lives
    // until the call has returned.
    void read(const Section &section, Args args) { section.read(*open(), args); }
    void write(const Section &section, ConstArgs args) { section.write(*open(), args); }
    // The width is narrowed to int16_t, so it must not exceed 32767, and the target needs room for
    // that many bytes.
    template <class T> void read_item(T *into, const Place &at, uint16_t width) {
        auto file = raw();
        spc::read_item(file, into, static_cast<int16_t>(width), at.offset);
    }
    template <class T> void write_item(const T *from, const Place &at, uint16_t width) {
        auto file = raw();
        spc::write_item(file, from, static_cast<int16_t>(width), at.offset);
    }

private:
    std::vector<uint8_t> &bytes_;
    bool binary_;
};

// Reads the old image into s, so it must run before the default file is laid over it. Pointers are
// listed in parameter order, which for some sections is not file order; the readers index them by
// row.param and cannot check their types or sizes. Sections skipped for csp are skipped in
// write_sections as well and keep the default file's content.
void read_sections(Image &image, Carried &s, Variant variant) {
    namespace x = sections;
    const bool standard = variant == Variant::standard;
    image.read(x::calib, {&s.calib_a, &s.calib_b, &s.calib_c, &s.calib_d});
    image.read(x::parameters, {&s.parameters_a, &s.parameters_b, &s.parameters_c,
                               &s.parameters_d, &s.parameters_e, &s.parameters_f,
                               &s.parameters_g, &s.parameters_h, &s.parameters_i, &s.workdist_a,
                               &s.workdist_b, &s.parameters_l});
    for (int d = 0; d < 2; ++d)
        image.read(x::detect(static_cast<int16_t>(d + 1)),
                   {s.detector[d].data(), s.detector_table_a[d], s.detector_table_b[d]});
    image.read(x::look, {s.look_label, s.look_a, &s.look_b, s.look_c, &s.look_d,
                         &s.look_flags[0], &s.look_flags[1], &s.look_flags[2], &s.look_flags[3],
                         &s.look_flags[4], &s.look_flags[5], &s.look_flags[6], &s.look_flag_h,
                         &s.look_flag_i, s.look_colors});
    image.read(x::overlay, {&s.overlay_flag, s.overlay_text});
    image.read(x::package, {&s.package});
    // The order is flag, mode, value for both indexes. A value stored as an integer before 0.07
    // arrives converted, so 100 becomes 100.0f.
    for (int i = 0; i < 2; ++i)
        image.read(x::preset(static_cast<int16_t>(i)),
                   {&s.preset[i].flag, &s.preset[i].mode, &s.preset[i].value});
    if (standard) {
        image.read(x::ratemeter, {&s.ratemeter_a, &s.ratemeter_b, s.ratemeter_c});
        image.read(x::qmfeg, {&s.qmfeg});
    }
    for (int d = 0; d < 2; ++d)
        image.read(x::resolution(static_cast<int16_t>(d + 1)), {s.resolution[d]});
    image.read(x::back, {&s.back_flag});
    image.read(x::autoscaleb, {&s.autoscale_value, &s.autoscale_flag});
    image.read(x::sum_abs, {&s.sum_abs_a, &s.sum_abs_b});
    image.read(x::multiply_const, {&s.multiply_const_a, &s.multiply_const_b});
    image.read(x::auto_setup, {&s.auto_setup_a, s.auto_setup_b, &s.auto_setup_c, &s.auto_setup_d,
                               &s.auto_setup_flags[0], &s.auto_setup_flags[1],
                               &s.auto_setup_flags[2], &s.auto_setup_flags[3],
                               &s.auto_setup_flags[4]});
    image.read(x::esc_peak, {&s.esc_peak});
    // Shares look_flags[1] with the look section and is read after it, so this result wins: for a
    // file before 0.22 the substitute 0 replaces the byte that look delivered.
    image.read(x::grid, {&s.look_flags[1], &s.grid_a, &s.grid_b});
    image.read(x::log_scale, {&s.log_scale_flag, s.log_scale_value});
    image.read(x::normalize, {s.normalize_a, &s.normalize_b});
    image.read(x::peak_gen, {&s.peak_gen_a, &s.peak_gen_b, &s.peak_gen_c});
    image.read(x::stored_scale, {&s.stored_scale_flag, &s.stored_scale_value});
    image.read(x::print_info,
               {&s.print_info_flags[0], &s.print_info_flags[1], &s.print_info_flags[2],
                &s.print_info_flags[3], &s.print_info_flags[4], &s.print_info_flags[5],
                &s.print_info_flags[6], &s.print_info_flags[7], &s.print_info_flags[8],
                &s.print_info_flags[9], &s.print_info_flags[10], &s.print_info_flags[11],
                &s.print_info_flags[12], &s.print_info_a, &s.print_info_b});
    image.read(x::auto_spectrum, {&s.auto_spectrum_flag, s.auto_spectrum_name});
    // From 0.24 until 0.51 the reader converts c and d from their i16 form, so s holds floats
    // whatever the version.
    if (standard)
        image.read(x::det_ev_adc,
                   {&s.det_ev_adc_a, &s.det_ev_adc_b, &s.det_ev_adc_c, &s.det_ev_adc_d});
    image.read(x::print_quant, {&s.print_quant[0], &s.print_quant[1], &s.print_quant[2],
                                &s.print_quant[3], &s.print_quant[4]});
    image.read(x::print_oxide, {&s.print_oxide});
    image.read(x::print_display, {&s.print_display_a, &s.print_display_b});
    {
        // Goes through raw() because the region functions need the binary view even when the
        // caller's mode is text.
        auto file = image.raw();
        spc::read_rois(file, roi_block_offset, &s.roi_count, s.roi_a, s.roi_b, s.roi_c,
                       s.roi_labels, s.roi_d, s.roi_e);
    }
    if (standard) {
        image.read(x::samp_labels, {s.sample_labels});
        image.read(x::ref_std, {&s.ref_std_flag, &s.ref_std_a, &s.ref_std_b});
        image.read(x::auto_qxfs, {s.auto_qxfs});
    }
    image.read(x::det_package, {&s.det_package_a, &s.det_package_b});
    if (standard) {
        image.read(x::ref_std_info,
                   {&s.ref_std_count, s.ref_std_info_a, s.ref_std_info_b, s.ref_std_info_c});
        image.read(x::iob_static, {s.iob_static});
        image.read(x::nilo3_static, {s.nilo3_static});
        image.read(x::nilo3_dynamic, {s.nilo3_table.data()});
    }
}

// Files before 0.52 kept two values of the front end in nilo3_static that
// now live in every record; before 0.55 the records lacked entries 22..26
// and the static block of the input-output board its entries 13..18.
void repair_pulse_blocks(Carried &s, float v) {
    // Entries are 4 bytes wide, so entry 20 starts at byte 80 of its block.
    auto entry = [](uint8_t *block, int n) { return block + 4 * n; };
    // Written as a negated >= so that a NaN version takes this branch too; v < 0.52f would skip
    // it.
    if (!(v >= 0.52f)) {
        for (int index = 0; index < nilo3_records; ++index) {
            uint8_t *record = s.nilo3_table.data() + nilo3_record_bytes * index;
            // Eight bytes are two entries: 10 and 11 of the static block go to 20 and 21 of the
            // record.
            std::memcpy(entry(record, 20), entry(s.nilo3_static, 10), 8);
        }
        // Cleared only after the loop, since each record copies from these two entries.
        std::memset(entry(s.nilo3_static, 10), 0, 8);
    }
    const int32_t front_end = read_hardware_value("FrontEndType");
    if (!(v >= 0.55f)) {
        for (int index = 0; index < nilo3_records; ++index) {
            uint8_t *record = s.nilo3_table.data() + nilo3_record_bytes * index;
            // Records count through eight columns, then eight rows, and start again after 64.
            // Index 9 is row 1, column 1; index 66 is row 0, column 2, because 66 / 8 = 8 and 8 %
            // 8 = 0.
            const int row = (index / 8) % 8, column = index % 8;
            // Depends on the column alone: index 8 gives 5, index 9 gives 10 and index 10 gives
            // 20.
            const int32_t e22 = column == 0 ? 5 : column == 1 ? 10 : 20;
            // Only row 0 with a front end type above 1 gets -1500. Entry 5 is replaced in each
            // record, whatever the old file held there.
            const int32_t e5 = front_end > 1 && row == 0 ? -1500 : -1000;
            std::memcpy(entry(record, 22), &e22, 4);
            // 16 bytes clear entries 23..26, the ones behind entry 22 that was just set.
            std::memset(entry(record, 23), 0, 16);
            std::memcpy(entry(record, 5), &e5, 4);
        }
        // Six values for entries 13..18, bytes 52..75 of the 84-byte block.
        const int32_t iob[] = {3584, 1024, 5, 0, 1024, 3584};
        std::memcpy(entry(s.iob_static, 13), iob, sizeof iob);
    }
}

// Expects an image on which the default file already lies: what is not written here stays at its
// default. The pointer lists must match those of read_sections, parameter by parameter.
void write_sections(Image &image, Carried &s, Variant variant) {
    namespace x = sections;
    const bool standard = variant == Variant::standard;
    image.write(x::calib, {&s.calib_a, &s.calib_b, &s.calib_c, &s.calib_d});
    image.write(x::parameters, {&s.parameters_a, &s.parameters_b, &s.parameters_c,
                                &s.parameters_d, &s.parameters_e, &s.parameters_f,
                                &s.parameters_g, &s.parameters_h, &s.parameters_i, &s.workdist_a,
                                &s.workdist_b, &s.parameters_l});
    for (int d = 0; d < 2; ++d)
        image.write(x::detect(static_cast<int16_t>(d + 1)),
                    {s.detector[d].data(), s.detector_table_a[d], s.detector_table_b[d]});
    image.write(x::look, {s.look_label, s.look_a, &s.look_b, s.look_c, &s.look_d,
                          &s.look_flags[0], &s.look_flags[1], &s.look_flags[2], &s.look_flags[3],
                          &s.look_flags[4], &s.look_flags[5], &s.look_flags[6], &s.look_flag_h,
                          &s.look_flag_i, s.look_colors});
    image.write(x::overlay, {&s.overlay_flag, s.overlay_text});
    image.write(x::package, {&s.package});
    image.write(x::last_path, {s.last_path});
    // The writer for index 0 looks at the version now in the image. That is why the default file
    // has to be in place first: with a version before 0.07 the value would be truncated to an
    // integer.
    for (int i = 0; i < 2; ++i)
        image.write(x::preset(static_cast<int16_t>(i)),
                    {&s.preset[i].flag, &s.preset[i].mode, &s.preset[i].value});
    if (standard) {
        image.write(x::ratemeter, {&s.ratemeter_a, &s.ratemeter_b, s.ratemeter_c});
        image.write(x::qmfeg, {&s.qmfeg});
    }
    // Gets all eight entries but writes only the four with bytes of their own; writing the rest
    // would run over the fields behind the table.
    for (int d = 0; d < 2; ++d)
        image.write(x::resolution(static_cast<int16_t>(d + 1)), {s.resolution[d]});
    image.write(x::print_results, {&s.print_results});
    image.write(x::back, {&s.back_flag});
    image.write(x::autoscaleb, {&s.autoscale_value, &s.autoscale_flag});
    image.write(x::sum_abs, {&s.sum_abs_a, &s.sum_abs_b});
    image.write(x::multiply_const, {&s.multiply_const_a, &s.multiply_const_b});
    image.write(x::auto_setup, {&s.auto_setup_a, s.auto_setup_b, &s.auto_setup_c, &s.auto_setup_d,
                                &s.auto_setup_flags[0], &s.auto_setup_flags[1],
                                &s.auto_setup_flags[2], &s.auto_setup_flags[3],
                                &s.auto_setup_flags[4]});
    image.write(x::esc_peak, {&s.esc_peak});
    // Writes the same byte as look did, from the same variable, so the order of the two does not
    // matter here.
    image.write(x::grid, {&s.look_flags[1], &s.grid_a, &s.grid_b});
    image.write(x::log_scale, {&s.log_scale_flag, s.log_scale_value});
    image.write(x::normalize, {s.normalize_a, &s.normalize_b});
    image.write(x::peak_gen, {&s.peak_gen_a, &s.peak_gen_b, &s.peak_gen_c});
    image.write(x::stored_scale, {&s.stored_scale_flag, &s.stored_scale_value});
    image.write(x::print_info,
                {&s.print_info_flags[0], &s.print_info_flags[1], &s.print_info_flags[2],
                 &s.print_info_flags[3], &s.print_info_flags[4], &s.print_info_flags[5],
                 &s.print_info_flags[6], &s.print_info_flags[7], &s.print_info_flags[8],
                 &s.print_info_flags[9], &s.print_info_flags[10], &s.print_info_flags[11],
                 &s.print_info_flags[12], &s.print_info_a, &s.print_info_b});
    image.write(x::auto_spectrum, {&s.auto_spectrum_flag, s.auto_spectrum_name});
    if (standard)
        image.write(x::det_ev_adc,
                    {&s.det_ev_adc_a, &s.det_ev_adc_b, &s.det_ev_adc_c, &s.det_ev_adc_d});
    image.write(x::print_quant, {&s.print_quant[0], &s.print_quant[1], &s.print_quant[2],
                                 &s.print_quant[3], &s.print_quant[4]});
    image.write(x::print_oxide, {&s.print_oxide});
    image.write(x::print_display, {&s.print_display_a, &s.print_display_b});
    // A region-of-interest block at 1150 fits only while it is empty: with
    // entries it would lie over the look fields just written back.
    if (s.roi_count <= 0) {
        // Reached with a count of zero or less. With a positive count the block is skipped as a
        // whole and the old regions are not carried over.
        auto file = image.raw();
        spc::write_rois(file, roi_block_offset, &s.roi_count, s.roi_a, s.roi_b, s.roi_c,
                        s.roi_labels, s.roi_d, s.roi_e);
    }
    if (standard) {
        image.write(x::samp_labels, {s.sample_labels});
        image.write(x::ref_std, {&s.ref_std_flag, &s.ref_std_a, &s.ref_std_b});
        image.write(x::auto_qxfs, {s.auto_qxfs});
    }
    image.write_item(&s.word_433, word_433, word_433.width);
    image.write_item(s.cfg_name, cfg_name, cfg_name.width);
    image.write_item(s.qzf_name, qzf_name, qzf_name.width);
    image.write_item(s.aux_name, aux_name, aux_name.width);
    image.write(x::det_package, {&s.det_package_a, &s.det_package_b});
    if (standard) {
        image.write(x::ref_std_info,
                    {&s.ref_std_count, s.ref_std_info_a, s.ref_std_info_b, s.ref_std_info_c});
        image.write(x::iob_static, {s.iob_static});
        image.write(x::nilo3_static, {s.nilo3_static});
        // This writer may recompute entries 3 and 8..16 of the records in a copy, depending on the
        // analyzer type. The entries set by repair_pulse_blocks are outside that range, and
        // s.nilo3_table itself stays unchanged.
        image.write(x::nilo3_dynamic, {s.nilo3_table.data()});
    }
}

// The upgrade of one image, step by step as it always ran, one section
// function after another.
void compose(std::vector<uint8_t> &bytes, bool binary, const char *path, uint32_t header_value,
             Variant variant) {
    Image image(bytes, binary);
    // Taken before the default file goes over the image, since the choices below need the version
    // of the old file.
    const float v = frame::Cursor(*image.open()).version();
    std::vector<uint8_t> fresh;
    {
        // A separate default file in binary form, used only as a source of starting values; the
        // one that ends up in the image is written further down.
        platform::MemoryFile file(fresh);
        write_default_cfg(file, header_value, gather_default_inputs(path));
    }
    Carried s;
    start(s, variant, fresh);
    const bool csp = variant == Variant::csp;
    if (csp) {
        // evch has to be fetched while the old bytes are still there; it goes back as the last
        // step.
        auto file = image.raw();
        read_evch(file, &s.evch);
    }
    if (csp || since(0.5f).holds(v)) {
        image.read_item(s.cfg_name, cfg_name, cfg_name.width);
        image.read_item(s.qzf_name, qzf_name, qzf_name.width);
        image.read_item(s.aux_name, aux_name, aux_name.width);
    } else {
        // Files before 0.5 keep the names in older places. They are read from there but written to
        // the newer ones, which is how they move.
        image.read_item(s.cfg_name, old_cfg_name, old_cfg_name.width);
        image.read_item(s.qzf_name, old_qzf_name, old_qzf_name.width);
        image.read_item(s.aux_name, old_aux_name, old_aux_name.width);
    }
    // Outside the branch above because this reader picks the place by version itself.
    image.read(sections::last_path, {s.last_path});
    image.read_item(&s.word_433, word_433, word_433.width);
    read_sections(image, s, variant);
    // Works on the values in s, so it belongs between reading and writing. It is left out for csp,
    // which does not carry the pulse blocks.
    if (!csp) repair_pulse_blocks(s, v);
    // The turning point: all reads of old data must be above this line and all writes of carried
    // values below it. It goes through open(), so the default file is written in the caller's
    // mode, like the sections that follow.
    write_default_cfg(*image.open(), header_value, gather_default_inputs(path));
    write_sections(image, s, variant);
    if (csp) {
        auto file = image.raw();
        write_evch(file, s.evch);
    }
}

} // namespace

// A file too short to hold a version is left alone (FI_BAD_VERSION), and
// so is a current one; any other version, NaN too, is upgraded.
fi_status update(uint32_t binary_mode, const char *path, uint32_t header_value, bool csp,
                 platform::ReplaceSeam *seam) {
    // Only the low byte counts: 0x0100 means text mode, 0x0101 binary.
    const bool binary = (binary_mode & 0xFFu) != 0;
    return frame::upgrade_in_place(
        path,
        [&](std::vector<uint8_t> &bytes) -> frame::Composed {
            // Checked before the version is read, so that the comparison below does not work on a
            // partly filled value.
            if (bytes.size() < version.width) return {FI_BAD_VERSION, false};
            Image image(bytes, binary);
            // A NaN fails this comparison and so falls through to the upgrade. The version is read
            // in the caller's mode, as compose reads it again.
            if (frame::Cursor(*image.open()).version() >= FORMAT_VERSION) return {FI_OK, false};
            compose(bytes, binary, path, header_value, csp ? Variant::csp : Variant::standard);
            // The true marks the bytes as changed, so that they replace the file; the two early
            // returns give false and leave it as it is.
            return {FI_OK, true};
        },
        seam);
}

} // namespace vorufi::cfg
