// Runs the vorufi command as a user would, with its output captured.
#pragma once

#include <string>
#include <vector>

namespace vt {

struct Outcome {
    int status = -1; // exit status; -1 when it did not exit normally
    std::string out, err;
    // The lines of standard error.
    std::vector<std::string> err_lines() const;
};

Outcome vorufi(const std::vector<std::string> &args);

} // namespace vt
