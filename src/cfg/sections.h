// The configuration sections on a file that is already open: a real one
// or an image in memory. The exports open the file as the section says
// and run these; an upgrade runs the same entries on a copy.
//
// Args hold the export's variables in its order after the path; a
// selector passed by value (detector number, preset index, record index)
// picks the Section instead and has no slot of its own.
#pragma once

#include "cfg/layout.h"
#include "frame/frame.h"

#include <cstdint>

namespace vorufi::cfg {

using frame::Args;
using frame::ConstArgs;
using frame::File;

struct Section {
    frame::Opening read_opening;
    frame::Opening write_opening;
    fi_status (*read)(File &, Args);
    fi_status (*write)(File &, ConstArgs);
    frame::Rows written; // the fields that `write` moves, each from its variable
};

namespace sections {
extern const Section auto_qxfs, auto_setup, auto_spectrum, autoscaleb, back, calib, det_ev_adc,
    det_package, qmfeg, nilo3_dynamic, nilo3_static, esc_peak, grid, iob_static, last_path,
    log_scale, look, multiply_const, normalize, overlay, package, parameters, peak_gen,
    print_display, print_info, print_oxide, print_quant, print_results, ratemeter, ref_std,
    ref_std_info, samp_labels, stage, stored_scale, sum_abs;
// 1 selects detector 1, any other number detector 2.
const Section &detect(int16_t detector);
const Section &resolution(int16_t detector);
// 0 selects preset index 0, any other index 1.
const Section &preset(int16_t index);
} // namespace sections

// One 112-byte record of the pulse-processor table, by its index
// (nilo3_record_index); the whole table is read, and written back.
fi_status read_nilo3_record(File &file, int index, void *record);
fi_status write_nilo3_record(File &file, int index, const void *record);

// The CSP file's evch at offset 10; the version is read and not judged.
// The pair alone uses handle access, exclusively (binary_mode means
// nothing to it), and the writer takes evch by value.
constexpr frame::Opening evch_read =
    frame::handle(platform::Access::read, platform::Disposition::open_existing);
constexpr frame::Opening evch_write =
    frame::handle(platform::Access::write, platform::Disposition::open_existing);
fi_status read_evch(File &file, float *evch_out);
fi_status write_evch(File &file, float evch_in);

// The inputs of a default configuration, gathered before any file of the
// configuration is touched: the hardware settings file, the microscope
// data file and the name under which the file is created.
struct DefaultInputs {
    Hardware hardware;
    float workdist_a = 10.0f;
    float workdist_b = 10.0f;
    float detector_workdist = 35.0f; // entry 16 of both detector records
    const uint8_t *cfg_name_text = cfg_name_1;
};
DefaultInputs gather_default_inputs(const char *path);
// Lays down the complete default configuration on an open file; bytes
// that no default covers keep their contents.
fi_status write_default_cfg(File &file, uint32_t header_value, const DefaultInputs &inputs);
fi_status write_csp_default_cfg(File &file, uint32_t header_value);
// create_def_cfg and csp_create_def_cfg.
fi_status create_default(uint32_t binary_mode, const char *path, uint32_t header_value);
fi_status create_csp_default(uint32_t binary_mode, const char *path, uint32_t header_value);

// Opens the file as the section says and runs one direction of it.
fi_status run_read(const Section &section, uint32_t binary_mode, const char *path, Args args);
fi_status run_write(const Section &section, uint32_t binary_mode, const char *path,
                    ConstArgs args);

} // namespace vorufi::cfg
