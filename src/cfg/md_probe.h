// The microscope data file: a text kept by the microscope control, one
// value a line in the form "<LF> 12 // MD_WORKDIST_EUC<CR>".
#pragma once

#include "platform/file.h"

namespace vorufi::cfg {

enum MdProbeResult : int {
    md_found = 0,
    md_no_file = -1,     // neither name opens
    md_no_value = -2,    // no usable line holds the key, or no number before it
    md_at_line_start = -3, // the number runs to the start of its line
};

// Lines end with a CR; a line longer than the 256-byte line buffer (CR
// included) is skipped whole. `out` is set only on md_found.
int md_probe(const char *key, float &out);
// The same search over an open file, read from its start.
int md_probe_file(platform::File &file, const char *key, float &out);

} // namespace vorufi::cfg
