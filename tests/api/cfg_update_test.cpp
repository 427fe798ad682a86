// The configuration upgrades: the result of cfg_update and csp_cfg_update
// is the composition of the section calls run one after another through
// the exports; the repairs of the pulse-processor blocks; the old name
// slots and the shared flag; files that are left alone.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "api/cfg_test_support.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using namespace cfgt;

// NaN fails every ordered comparison, so a file stamped with it takes the same path as the oldest
// versions. That is why the repairs below test !(v >= 0.52f) and not v < 0.52f, which would skip
// them for NaN.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds the 92-byte detector block of 23 four-byte entries. Entry 7 is an integer among floats,
// so it comes from entry_7; the value at index 7 of the array is ignored and only keeps the later
// entries in their places.
Bytes detector_words(std::array<float, 23> e, int32_t entry_7) {
    Bytes out;
    for (int k = 0; k < 23; ++k) {
        Bytes b = k == 7 ? le(entry_7) : le(e[k]);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// The upgrade as a caller could compose it from the exports: starting
// values, reads, the repairs, the default file, the write-back. What no
// step sets comes from a default file made for the same path.
void compose_through_exports(uint32_t m, const std::string &path, uint32_t header_value,
                             bool csp) {
    const char *p = path.c_str();
    // The version has to be taken before create_def_cfg runs on p, because the header is replaced
    // then and the choices below depend on the old stamp.
    const Bytes old = vt::read_file(path);
    const float v = vt::get<float>(old, 0);
    // The default file gets a name of its own beside p, so making it leaves the old contents of p
    // readable. It is made in mode 1 even when m is 0. A failed ASSERT here returns from this
    // helper only; the calling test goes on to its byte comparison.
    const std::string fresh_path = path + ".fresh";
    vt::write_file(fresh_path, {});
    ASSERT_EQ(create_def_cfg(1, fresh_path.c_str(), header_value), FI_OK);
    const Bytes fresh = vt::read_file(fresh_path);

    // From here to evch, each variable starts with the value that ends up in the file when its
    // read sets nothing, as may happen with an old version. A changed starting value therefore
    // shows in the comparison only for versions or sections that do not supply the field.
    Bytes cfg_name = slice(fresh, 3929, 256), qzf_name(256, 0), aux_name(256, 0),
          last_path(256, 0);
    overlay(qzf_name, 0, text("qmvoru.qzf"));
    int16_t word_433 = 0;
    float calib_a = 1.486f, calib_b = 8.04f;
    int16_t calib_c = 6;
    // The csp flag selects a second set of starting values here and for pf, pi, the detectors and
    // as_name.
    int32_t calib_d = csp ? 800 : 8000;
    int16_t pa = 0, pb = 0, pc = 1, pd = 0, pe = 0, ph = 1;
    int32_t pf = csp ? 0 : 10;
    uint8_t pg = 0;
    float pi = csp ? 0.0f : 50.0f, wa = 34.0f, wb = 34.0f, pl = 50.0f;
    Bytes det[2];
    // The two CSP detectors differ in entries 10, 11 and 16 (10, 0.027 and 20 against 0, 0.008 and
    // 35), while the standard ones start out identical. Entry 7 is 100 for CSP and 3 otherwise.
    if (csp) {
        det[0] = detector_words({0, 10, 1, 0, 35, 1, 50, 0, 0, 0.04f, 10, 0.027f, 0, 0, 0, 45, 20,
                                 0.6055f, 1, 6, 3, 12, 0},
                                100);
        det[1] = detector_words({0, 10, 1, 0, 35, 1, 50, 0, 0, 0.04f, 0, 0.008f, 0, 0, 0, 45, 35,
                                 0.6055f, 1, 6, 3, 12, 0},
                                100);
    } else {
        det[0] = det[1] = detector_words({0, 20, 1, 0, 35, 1, 136, 0, 0, 0.04f, 0, 0.008f, 0.085f,
                                          0.3f, 0, 90, 35, 0.6055f, 1, 6, 3, 20, 0.3f},
                                         3);
    }
    Bytes det_a[2] = {Bytes(16, 0), Bytes(16, 0)}, det_b[2] = {Bytes(16, 0), Bytes(16, 0)};
    Bytes look_label = slice(fresh, 1662, 40), look_a(4, 0), look_c(4, 0);
    float look_b = 20.0f;
    int32_t look_d = 200;
    uint8_t look_flags[7] = {1, 0, 1, 1, 1, 1, 0}, look_h = 1, look_i = 0;
    // Nine colours fill 36 bytes; the block passed to the look calls is 64 bytes, so the remaining
    // 28 are zero.
    Bytes colors = words({0xFF, 0xFFFFFF, 0, 0xFF0000, 0, 0, 0xC0C0C0, 0, 0xFFFF00});
    colors.resize(64, 0);
    uint8_t overlay_flag = 0;
    Bytes overlay_text(96, 0);
    int16_t package = 0;
    uint8_t preset_flag[2] = {0, 0};
    int16_t preset_mode[2] = {3, 3};
    float preset_value[2] = {0, 0};
    float rate_a = 0.01f;
    int16_t rate_b = 0;
    Bytes rate_c(4, 0);
    uint8_t qmfeg = 0;
    float resolution[2][8];
    for (auto &t : resolution)
        for (float &e : t) e = 136.0f;
    uint8_t back = 1, autoscale_flag = 1, sum_a = 0, sum_b = 0;
    int32_t autoscale = 200;
    float mc_a = 1.0f, mc_b = 1.0f;
    uint8_t as_a = 0, as_flags[5] = {1, 1, 0, 1, 0};
    Bytes as_b(4, 0);
    int16_t as_c = 4;
    int32_t as_d = 100;
    uint8_t esc = 0, log_flag = 0, stored_flag = 0;
    int16_t grid_a = 0, grid_b = 0, stored_value = 40, pg_a = 25, pg_b = 1;
    Bytes log_value(4, 0), norm_a(4, 0);
    float norm_b = 40.0f;
    int32_t pg_c = 1000;
    uint8_t info[13] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};
    float info_a = 1.0f, info_b = 1.0f;
    uint8_t as_flag = 1;
    Bytes as_name = csp ? slice(fresh, 5209, 96) : Bytes(96, 0);
    if (!csp) overlay(as_name, 0, text("qmvoru"));
    int32_t ev_a = 10, ev_b = 10;
    float ev_c = 50.0f, ev_d = 50.0f;
    uint8_t quant[5] = {0, 1, 1, 1, 1}, oxide = 1, disp_a = 1, disp_b = 0;
    int16_t roi_count = 0;
    // Room for 48 regions: five arrays of 48 values and 384 label bytes, 8 for each region. The
    // region count in a test file has to stay within that.
    std::vector<int16_t> roi_a(48), roi_b(48), roi_c(48), roi_d(48), roi_e(48);
    Bytes roi_labels(384, 0), labels(240, 0), qxfs(4096, 0);
    uint8_t ref_flag = 0;
    int16_t ref_a = 1, ref_b = 1, dp_a = 0, dp_b = 0, ref_count = 0;
    Bytes info_blocks[3] = {Bytes(96, 0), Bytes(96, 0), Bytes(192, 0)};
    // These three blocks lie end to end in the file: 5735 + 80 = 5815, 5815 + 84 = 5899, and 5899
    // + 14336 = 20235. The last one is 128 records of 112 bytes, which the repairs index as 112 *
    // r.
    Bytes nilo3_static = slice(fresh, 5735, 80), iob_static = slice(fresh, 5815, 84),
          nilo3 = slice(fresh, 5899, 14336);
    float evch = 0.15259f;

    // In a CSP file evch occupies the float at offset 10, where create_def_cfg puts the standard
    // layout later on. It is saved here and written back as the last step.
    if (csp) csp_read_cfg_evch(0, p, &evch);
    // CSP files use the 256-byte name slots whatever their version, since offset 10 holds evch
    // there and not a name. Other files moved to these slots at 0.50.
    if (csp || v >= 0.5f) {
        read_item(0, p, cfg_name.data(), 256, 3929);
        read_item(0, p, qzf_name.data(), 256, 4185);
        read_item(0, p, aux_name.data(), 256, 4441);
    } else {
        // The old slots are 96 bytes each, at 10, 106 and 202. Bytes 96 to 255 of each buffer keep
        // their starting values, so the rest of cfg_name comes from the default file and the rest
        // of the other two is zero.
        read_item(0, p, cfg_name.data(), 96, 10);
        read_item(0, p, qzf_name.data(), 96, 106);
        read_item(0, p, aux_name.data(), 96, 202);
    }
    read_cfg_last_path(m, p, last_path.data());
    // The raw item calls take the size first and the file offset second: 2 bytes at 433. They are
    // given 0 as first argument whatever m is.
    read_item(0, p, &word_433, 2, 433);
    read_cfg_calib(m, p, &calib_a, &calib_b, &calib_c, &calib_d);
    read_cfg_parameters(m, p, &pa, &pb, &pc, &pd, &pe, &pf, &pg, &ph, &pi, &wa, &wb, &pl);
    // Detectors are numbered from 1 in the detect and resolution calls, while the preset calls
    // count from 0.
    for (int d = 0; d < 2; ++d)
        read_cfg_detect(m, p, d + 1, det[d].data(), det_a[d].data(), det_b[d].data());
    read_cfg_look(m, p, look_label.data(), look_a.data(), &look_b, look_c.data(), &look_d,
                  &look_flags[0], &look_flags[1], &look_flags[2], &look_flags[3], &look_flags[4],
                  &look_flags[5], &look_flags[6], &look_h, &look_i, colors.data());
    read_cfg_overlay(m, p, &overlay_flag, overlay_text.data());
    read_cfg_package(m, p, &package);
    for (int i = 0; i < 2; ++i)
        read_cfg_preset(m, p, i, &preset_flag[i], &preset_mode[i], &preset_value[i]);
    // Sections skipped for CSP are skipped again in the write-back, so in the result they hold
    // what create_def_cfg writes and not the starting values above.
    if (!csp) {
        read_cfg_ratemeter(m, p, &rate_a, &rate_b, rate_c.data());
        read_cfg_qmfeg(m, p, &qmfeg);
    }
    for (int d = 0; d < 2; ++d) read_cfg_resolution(m, p, d + 1, resolution[d]);
    read_cfg_back(m, p, &back);
    read_cfg_autoscaleb(m, p, &autoscale, &autoscale_flag);
    read_cfg_sum_abs(m, p, &sum_a, &sum_b);
    read_cfg_multiply_const(m, p, &mc_a, &mc_b);
    read_cfg_auto_setup(m, p, &as_a, as_b.data(), &as_c, &as_d, &as_flags[0], &as_flags[1],
                        &as_flags[2], &as_flags[3], &as_flags[4]);
    read_cfg_esc_peak(m, p, &esc);
    // The grid section shares its flag with the look section: both reads get look_flags[1], so a
    // value set here replaces the one from read_cfg_look. Both writes then store the same value,
    // and their order does not matter for it.
    read_cfg_grid(m, p, &look_flags[1], &grid_a, &grid_b);
    read_cfg_log_scale(m, p, &log_flag, log_value.data());
    read_cfg_normalize(m, p, norm_a.data(), &norm_b);
    read_cfg_peak_gen(m, p, &pg_a, &pg_b, &pg_c);
    read_cfg_stored_scale(m, p, &stored_flag, &stored_value);
    read_cfg_print_info(m, p, &info[0], &info[1], &info[2], &info[3], &info[4], &info[5],
                        &info[6], &info[7], &info[8], &info[9], &info[10], &info[11], &info[12],
                        &info_a, &info_b);
    read_cfg_auto_spectrum(m, p, &as_flag, as_name.data());
    if (!csp) read_cfg_det_ev_adc(m, p, &ev_a, &ev_b, &ev_c, &ev_d);
    read_cfg_print_quant(m, p, &quant[0], &quant[1], &quant[2], &quant[3], &quant[4]);
    read_cfg_print_oxide(m, p, &oxide);
    read_cfg_print_display(m, p, &disp_a, &disp_b);
    read_rois(0, 1150, p, &roi_count, roi_a.data(), roi_b.data(), roi_c.data(),
              roi_labels.data(), roi_d.data(), roi_e.data());
    if (!csp) {
        read_cfg_samp_labels(m, p, labels.data());
        read_cfg_ref_std(m, p, &ref_flag, &ref_a, &ref_b);
        read_cfg_auto_qxfs(m, p, qxfs.data());
    }
    read_cfg_det_package(m, p, &dp_a, &dp_b);
    if (!csp) {
        read_cfg_ref_std_info(m, p, &ref_count, info_blocks[0].data(), info_blocks[1].data(),
                              info_blocks[2].data());
        read_cfg_iob_static(m, p, iob_static.data());
        read_cfg_nilo3_static(m, p, nilo3_static.data());
        read_cfg_nilo3_dynamic(m, p, nilo3.data());

        // The repairs work on the buffers only, after the reads have filled them and before
        // anything is written. The two values at bytes 40 to 47 must be copied into all 128
        // records before they are cleared. A file at 0.51 gets both repairs, one at 0.54 only the
        // next.
        if (!(v >= 0.52f)) {
            for (int r = 0; r < 128; ++r) overlay(nilo3, 112 * r + 80, slice(nilo3_static, 40, 8));
            overlay(nilo3_static, 40, Bytes(8, 0));
        }
        if (!(v >= 0.55f)) {
            // The front end is judged by the first entry of the default file's block, not by
            // nilo3_static, because that buffer may by now hold the old file's value, which need
            // not match the present hardware settings.
            const bool wide_front_end = vt::get<int32_t>(vt::read_file(fresh_path), 5735) == 239;
            for (int r = 0; r < 128; ++r) {
                // The records form two groups of 8 rows by 8 columns. Record 9 is row 1, column 1
                // and gets 10 at byte 88; record 66 is row 0, column 2 of the second group and
                // gets 20 there, and -1500 at byte 20 with the wide front end.
                const int row = (r / 8) % 8, column = r % 8;
                overlay(nilo3, 112 * r + 88, le<int32_t>(column == 0 ? 5 : column == 1 ? 10 : 20));
                overlay(nilo3, 112 * r + 92, Bytes(16, 0));
                overlay(nilo3, 112 * r + 20,
                        le<int32_t>(wide_front_end && row == 0 ? -1500 : -1000));
            }
            // Byte 52 is entry 13, so these six words fill entries 13 to 18 and leave the rest of
            // the 84-byte block as read.
            overlay(iob_static, 52, words({3584, 1024, 5, 0, 1024, 3584}));
        }
    }

    // From here on p holds defaults and the new header, so every value to be carried over must
    // already be in a local. The writes below then put the carried sections on top.
    ASSERT_EQ(create_def_cfg(m, p, header_value), FI_OK);

    // This value has no matching read: the upgrade sets it to 1 whatever the old file held.
    const uint8_t print_results = 1;
    write_cfg_calib(m, p, &calib_a, &calib_b, &calib_c, &calib_d);
    write_cfg_parameters(m, p, &pa, &pb, &pc, &pd, &pe, &pf, &pg, &ph, &pi, &wa, &wb, &pl);
    for (int d = 0; d < 2; ++d)
        write_cfg_detect(m, p, d + 1, det[d].data(), det_a[d].data(), det_b[d].data());
    write_cfg_look(m, p, look_label.data(), look_a.data(), &look_b, look_c.data(), &look_d,
                   &look_flags[0], &look_flags[1], &look_flags[2], &look_flags[3], &look_flags[4],
                   &look_flags[5], &look_flags[6], &look_h, &look_i, colors.data());
    write_cfg_overlay(m, p, &overlay_flag, overlay_text.data());
    write_cfg_package(m, p, &package);
    write_cfg_last_path(m, p, last_path.data());
    for (int i = 0; i < 2; ++i)
        write_cfg_preset(m, p, i, &preset_flag[i], &preset_mode[i], &preset_value[i]);
    if (!csp) {
        write_cfg_ratemeter(m, p, &rate_a, &rate_b, rate_c.data());
        write_cfg_qmfeg(m, p, &qmfeg);
    }
    for (int d = 0; d < 2; ++d) write_cfg_resolution(m, p, d + 1, resolution[d]);
    write_cfg_print_results(m, p, &print_results);
    write_cfg_back(m, p, &back);
    write_cfg_autoscaleb(m, p, &autoscale, &autoscale_flag);
    write_cfg_sum_abs(m, p, &sum_a, &sum_b);
    write_cfg_multiply_const(m, p, &mc_a, &mc_b);
    write_cfg_auto_setup(m, p, &as_a, as_b.data(), &as_c, &as_d, &as_flags[0], &as_flags[1],
                         &as_flags[2], &as_flags[3], &as_flags[4]);
    write_cfg_esc_peak(m, p, &esc);
    write_cfg_grid(m, p, &look_flags[1], &grid_a, &grid_b);
    write_cfg_log_scale(m, p, &log_flag, log_value.data());
    write_cfg_normalize(m, p, norm_a.data(), &norm_b);
    write_cfg_peak_gen(m, p, &pg_a, &pg_b, &pg_c);
    write_cfg_stored_scale(m, p, &stored_flag, &stored_value);
    write_cfg_print_info(m, p, &info[0], &info[1], &info[2], &info[3], &info[4], &info[5],
                         &info[6], &info[7], &info[8], &info[9], &info[10], &info[11], &info[12],
                         &info_a, &info_b);
    write_cfg_auto_spectrum(m, p, &as_flag, as_name.data());
    if (!csp) write_cfg_det_ev_adc(m, p, &ev_a, &ev_b, &ev_c, &ev_d);
    write_cfg_print_quant(m, p, &quant[0], &quant[1], &quant[2], &quant[3], &quant[4]);
    write_cfg_print_oxide(m, p, &oxide);
    write_cfg_print_display(m, p, &disp_a, &disp_b);
    // With a count above zero nothing is written, and the block stays as create_def_cfg left it.
    if (roi_count <= 0)
        write_rois(0, 1150, p, &roi_count, roi_a.data(), roi_b.data(), roi_c.data(),
                   roi_labels.data(), roi_d.data(), roi_e.data());
    if (!csp) {
        write_cfg_samp_labels(m, p, labels.data());
        write_cfg_ref_std(m, p, &ref_flag, &ref_a, &ref_b);
        write_cfg_auto_qxfs(m, p, qxfs.data());
    }
    // These raw writes go to the current offsets for every version. For a standard file older than
    // 0.50 this is what moves the names, for example from 10 to 3929.
    write_item(0, p, &word_433, 2, 433);
    write_item(0, p, cfg_name.data(), 256, 3929);
    write_item(0, p, qzf_name.data(), 256, 4185);
    write_item(0, p, aux_name.data(), 256, 4441);
    write_cfg_det_package(m, p, &dp_a, &dp_b);
    if (!csp) {
        write_cfg_ref_std_info(m, p, &ref_count, info_blocks[0].data(), info_blocks[1].data(),
                               info_blocks[2].data());
        write_cfg_iob_static(m, p, iob_static.data());
        write_cfg_nilo3_static(m, p, nilo3_static.data());
        write_cfg_nilo3_dynamic(m, p, nilo3.data());
    } else {
        // The standard defaults covered offset 10, so evch goes back in after them. The read took
        // a pointer, while this call takes the value.
        csp_write_cfg_evch(0, p, evch);
    }
}

// Each test starts with an empty drive C and two places for a configuration file. The path members
// are initialised from dir, so dir must stay declared before them. The reference copy has the same
// file name in a subdirectory, so the two differ only in their directory.
struct CfgUpdate : ::testing::Test {
    DriveC drive;
    vt::TempDir dir;
    std::string path = dir.path("voru32d2.cfg");
    std::string reference = dir.path("reference/voru32d2.cfg");
    CfgUpdate() { std::filesystem::create_directories(dir.path("reference")); }

    // An old file: the pattern, with no region of interest at 1150.
    Bytes old_file(float version, size_t size = 24800) {
        // Without the zero, the pattern would supply an arbitrary region count, and the arrays in
        // the composition hold only 48 entries. The default 24800 bytes are a little more than the
        // 24717 of a standard file.
        Bytes image = patterned(version, size);
        vt::put(image, 1150, int16_t{0});
        return image;
    }
};

// Runs the upgrade on one copy and the composition on an identical one, then compares the whole
// files, so a section that is lost, added or put at a wrong offset shows even if no other test
// looks at it. The versions sit on and just below the 0.55, 0.52 and 0.50 limits, with older ones
// and NaN after them.
TEST_F(CfgUpdate, TheResultIsTheCompositionOfTheSectionCalls) {
    for (int front_end : {1, 2}) {
        drive.hardware(1, front_end);
        for (float v : {0.6f, 0.55f, 0.54f, 0.52f, 0.51f, 0.5f, 0.49f, 0.3f, 0.21f, 0.07f, 0.02f,
                        0.01f, kNaN}) {
            for (uint32_t m : {1u, 0u}) {
                // Mode 0 is tried at 0.54 only, a version that needs the 0.55 repair but not the
                // 0.52 one. With 13 versions in mode 1 that makes 14 runs for each front end and
                // each kind of file, 56 in all.
                if (m == 0 && v != 0.54f) continue;
                for (bool csp : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "version " << v << " front end " << front_end
                                                    << " mode " << m << " csp " << csp);
                    // Both files are written anew on each pass, because the previous pass left
                    // them upgraded and an upgraded file would be passed over.
                    const Bytes old = old_file(v);
                    vt::write_file(path, old);
                    vt::write_file(reference, old);
                    ASSERT_EQ(csp ? csp_cfg_update(m, path.c_str(), 0xA1B2C3D4u)
                                  : cfg_update(m, path.c_str(), 0xA1B2C3D4u),
                              FI_OK);
                    compose_through_exports(m, reference, 0xA1B2C3D4u, csp);
                    const Bytes got = vt::read_file(path), expected = vt::read_file(reference);
                    // The sizes must agree before the loop indexes both buffers. Comparing byte by
                    // byte makes a failure name the first differing offset instead of printing two
                    // whole files.
                    ASSERT_EQ(got.size(), expected.size());
                    for (size_t i = 0; i < got.size(); ++i)
                        ASSERT_EQ(got[i], expected[i]) << "offset " << i;
                }
            }
        }
    }
}

// A current-layout file stamped 0.60 keeps every carried field; the
// pulse-processor entries that the dynamic writer computes, the fields
// that no section carries and the header are what a new file holds.
TEST_F(CfgUpdate, AFileOfTheCurrentLayoutKeepsEveryCarriedField) {
    // At 30000 bytes the file is longer than a standard one, so the size check and the last range
    // below also show that the upgrade neither cuts off nor clears what follows the known layout.
    const Bytes old = old_file(0.6f, 30000);
    vt::write_file(path, old);
    ASSERT_EQ(cfg_update(1, path.c_str(), 0x55667788u), FI_OK);
    const Bytes image = vt::read_file(path);
    ASSERT_EQ(image.size(), old.size());
    // Each pair is a half-open range, from the first offset up to but not including the second.
    // The gaps are deliberate: offset 411 and the 20 bytes at 751, for instance, are checked
    // further down against default values.
    const std::pair<size_t, size_t> carried[] = {
        {8, 10},       {394, 411},     {413, 588},     {588, 599},   {599, 739},
        {739, 747},    {771, 796},     {1150, 1152},   {1662, 1702}, {1790, 1816},
        {1817, 1918},
        {2014, 2054},  {2148, 2393},   {2521, 3929},   {3929, 5049}, {5209, 5305},
        {5465, 5733},  {5735, 5899},   {20235, 30000},
    };
    for (auto [from, to] : carried)
        EXPECT_EQ(slice(image, from, to - from), slice(old, from, to - from)) << from;
    // Of each 112-byte record the first 12 bytes and the last 44 are compared. Bytes 12 to 67,
    // entries 3 to 16, are left out of this check.
    for (int r = 0; r < 128; ++r) {
        const size_t at = 5899 + 112 * static_cast<size_t>(r);
        EXPECT_EQ(slice(image, at, 12), slice(old, at, 12)) << r;
        EXPECT_EQ(slice(image, at + 68, 44), slice(old, at + 68, 44)) << r;
    }
    // The first four bytes are the float 0.61, and the next four are the header value 0x55667788
    // with its lowest byte first.
    EXPECT_EQ(slice(image, 0, 8), (Bytes{0xF6, 0x28, 0x1C, 0x3F, 0x88, 0x77, 0x66, 0x55}));
    EXPECT_EQ(image[1816], 1);                            // print_results
    EXPECT_EQ(vt::get<int16_t>(image, 411), 100);         // word_411
    EXPECT_EQ(slice(image, 751, 20), Bytes(20, 0));       // stage is not carried
    EXPECT_EQ(vt::get<int16_t>(image, 5733), 0);          // word_5733
    EXPECT_EQ(slice(image, 10, 384), Bytes(384, 0));      // the old name slots
}

TEST_F(CfgUpdate, CurrentFilesAndFilesWithoutAVersionAreLeftAlone) {
    // A version equal to the current one or above it counts as up to date: the call succeeds and
    // the file stays the same byte for byte, including the header value, although a new one is
    // passed.
    for (float v : {FORMAT_VERSION, 5.0f}) {
        const Bytes old = old_file(v);
        vt::write_file(path, old);
        EXPECT_EQ(cfg_update(1, path.c_str(), 1), FI_OK);
        EXPECT_EQ(vt::read_file(path), old);
        EXPECT_EQ(csp_cfg_update(1, path.c_str(), 1), FI_OK);
        EXPECT_EQ(vt::read_file(path), old);
    }
    // Three bytes are too few for the four-byte version, so the result is FI_BAD_VERSION and not
    // an upgrade from a very old format. These are the first three bytes of 0.01f, a version that
    // is accepted when complete.
    const Bytes three = {0x0A, 0xD7, 0x23};
    vt::write_file(path, three);
    EXPECT_EQ(cfg_update(1, path.c_str(), 1), FI_BAD_VERSION);
    EXPECT_EQ(csp_cfg_update(1, path.c_str(), 1), FI_BAD_VERSION);
    EXPECT_EQ(vt::read_file(path), three);
    // A missing file is an error, and the failed call must not leave a new file behind.
    const std::string missing = dir.path("missing.cfg");
    EXPECT_EQ(cfg_update(1, missing.c_str(), 1), FI_OPEN_FAILED);
    EXPECT_EQ(csp_cfg_update(1, missing.c_str(), 1), FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(missing));
}

// Before 0.55 every record gets entries 22..26 and entry 5 afresh, and
// the board block its entries 13..18; before 0.52 the two front-end
// values of nilo3_static move into entries 20 and 21 of every record.
TEST_F(CfgUpdate, ThePulseProcessorBlocksAreRepaired) {
    // 0.54 needs only the 0.55 repair and is tried with both front ends, 0.51 needs both repairs,
    // and 0.55 needs neither. The last case uses front end 2, so a repair run by mistake would put
    // -1500 into row 0.
    for (auto [v, front_end] : {std::pair{0.54f, 1}, {0.54f, 2}, {0.51f, 1}, {0.55f, 2}}) {
        SCOPED_TRACE(testing::Message() << v << " " << front_end);
        drive.hardware(1, front_end);
        Bytes old = old_file(v);
        vt::write_file(path, old);
        ASSERT_EQ(cfg_update(1, path.c_str(), 0), FI_OK);
        const Bytes image = vt::read_file(path);
        for (int r = 0; r < 128; ++r) {
            const size_t at = 5899 + 112 * static_cast<size_t>(r);
            const int row = (r / 8) % 8, column = r % 8;
            if (v < 0.55f) {
                ASSERT_EQ(vt::get<int32_t>(image, at + 88),
                          column == 0 ? 5 : column == 1 ? 10 : 20);
                ASSERT_EQ(slice(image, at + 92, 16), Bytes(16, 0));
                ASSERT_EQ(vt::get<int32_t>(image, at + 20),
                          front_end > 1 && row == 0 ? -1500 : -1000);
            } else {
                ASSERT_EQ(slice(image, at + 88, 20), slice(old, at + 88, 20));
                ASSERT_EQ(slice(image, at + 20, 4), slice(old, at + 20, 4));
            }
            // Before 0.52 all 128 records are expected to hold the same 8 bytes, taken from the
            // old shared block; from 0.52 on each keeps its own.
            ASSERT_EQ(slice(image, at + 80, 8),
                      v < 0.52f ? slice(old, 5735 + 40, 8) : slice(old, at + 80, 8));
        }
        EXPECT_EQ(slice(image, 5735 + 40, 8), v < 0.52f ? Bytes(8, 0) : slice(old, 5735 + 40, 8));
        if (v < 0.55f) {
            EXPECT_EQ(slice(image, 5815 + 52, 24), words({3584, 1024, 5, 0, 1024, 3584}));
        }
    }
}

TEST_F(CfgUpdate, OldNameSlotsAndTheSharedFlag) {
    // 0.49 lies just below the limit for the old slots. The comparisons cover all 96 bytes, so the
    // pattern bytes after each terminating zero must be carried over as well.
    Bytes old = old_file(0.49f);
    overlay(old, 10, text("old-cfg-name"));
    overlay(old, 106, text("old-qzf-name"));
    overlay(old, 202, text("old-aux-name"));
    vt::write_file(path, old);
    ASSERT_EQ(cfg_update(1, path.c_str(), 0), FI_OK);
    Bytes image = vt::read_file(path);
    EXPECT_EQ(slice(image, 3929, 96), slice(old, 10, 96));
    EXPECT_EQ(slice(image, 4185, 96), slice(old, 106, 96));
    EXPECT_EQ(slice(image, 4441, 96), slice(old, 202, 96));
    EXPECT_EQ(vt::get<float>(image, 0), FORMAT_VERSION);
    EXPECT_EQ(image.size(), old.size());

    // The byte at 1807 is set to 1 in both files. At 0.21 the stored value is not taken over and
    // the result is 0; at 0.30 it is kept. The second member of each pair is the expected result.
    for (auto [v, kept] : {std::pair{0.21f, uint8_t{0}}, {0.3f, uint8_t{1}}}) {
        Bytes flagged = old_file(v);
        flagged[1807] = 1;
        vt::write_file(path, flagged);
        ASSERT_EQ(cfg_update(1, path.c_str(), 0), FI_OK);
        EXPECT_EQ(vt::read_file(path)[1807], kept) << v;
    }
}

// A region-of-interest block at 1150 with entries would reach over the
// look fields: it is not written back, and those fields keep their values.
TEST_F(CfgUpdate, ARegionBlockWithEntriesIsNotCopiedOverTheLookFields) {
    Bytes old = old_file(0.6f);
    // Overrides the zero count that old_file put there.
    vt::put(old, 1150, int16_t{3});
    vt::write_file(path, old);
    ASSERT_EQ(cfg_update(1, path.c_str(), 0), FI_OK);
    const Bytes image = vt::read_file(path);
    // The count comes out as the default 0 and not as 3, so the upgrade drops the regions while it
    // keeps the look fields checked next.
    EXPECT_EQ(vt::get<int16_t>(image, 1150), 0);
    EXPECT_EQ(slice(image, 1662, 40), slice(old, 1662, 40));
    EXPECT_EQ(slice(image, 1790, 26), slice(old, 1790, 26));
    EXPECT_EQ(slice(image, 1854, 64), slice(old, 1854, 64));
}

// The CSP file comes out at the standard length, its carried sections and
// evch kept, the standard defaults elsewhere.
TEST_F(CfgUpdate, ACspFileBecomesAStandardOneWithItsValues) {
    ASSERT_EQ(csp_create_def_cfg(1, path.c_str(), 0), FI_OK);
    ASSERT_EQ(csp_write_cfg_evch(1, path.c_str(), 0.75f), FI_OK);
    Bytes old = vt::read_file(path);
    // The file is stamped 0.60 because one at the current version would be left alone and nothing
    // would be converted.
    vt::put(old, 0, 0.6f);
    vt::write_file(path, old);
    ASSERT_EQ(csp_cfg_update(1, path.c_str(), 0), FI_OK);
    const Bytes image = vt::read_file(path);
    ASSERT_EQ(image.size(), 24717u);
    // evch is still at offset 10 after the upgrade, the place where a standard file has its first
    // old name slot.
    EXPECT_EQ(vt::get<float>(image, 10), 0.75f);
    EXPECT_EQ(vt::get<int32_t>(image, 429), 800);    // calib_d carried
    // CSP files do not carry this section or the next two, so their values come from the standard
    // defaults. The 219 at 5735 is the default when drive C has no hardware settings file, as in
    // this test.
    EXPECT_EQ(vt::get<float>(image, 2014), 0.01f);   // ratemeter: standard
    EXPECT_EQ(vt::get<int32_t>(image, 739), 10);     // det_ev_adc: standard
    EXPECT_EQ(vt::get<int32_t>(image, 5735), 219);   // nilo3_static appears
    // Ten characters and the terminating zero make the 11 bytes.
    EXPECT_EQ(slice(image, 3929, 11), text("Vev100.cfg"));
}

} // namespace
