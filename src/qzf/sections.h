// The quantification file's table: each section as its read_ and write_
// exports run it (the build makes those exports from src/exports.list).
#pragma once

#include "frame/frame.h"

#include <cstdint>

namespace vorufi::qzf {

namespace sections {
extern const frame::ReadWrite omitted_elems, peak_parm, peak_strips, match_filename,
    match_elements, coat, num_o_atoms, light_elem_corr, elem_shell_trans, methods, norm_percent,
    simul, zaf, pei_table, standards, std_table, known_conc, int_ratio;
} // namespace sections

// create_qzf, or create_def_qzf (every default of the layout as well).
fi_status create(uint32_t binary_mode, const char *path, uint32_t header_value_in,
                 bool with_defaults);

} // namespace vorufi::qzf
