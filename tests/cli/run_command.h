// Runs the vorufi command as a user would, with its output captured.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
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

// The command with standard error on a pseudo-terminal (standard output
// still captured apart; `err` is the terminal's text, lines ending in CR LF).
// `watch` sees that text as it grows, with the command's pid to signal it.
Outcome vorufi_on_terminal(const std::vector<std::string> &args,
                           const std::function<void(const std::string &, int pid)> &watch = {});

// The JSON a command printed; a failed command fails the test.
nlohmann::json parsed(const Outcome &o);

// Bytes as lower-case hex digits, as the command shows raw fields.
std::string hex(const void *bytes, size_t n);

// A version as the command shows it: the shortest text that reads back as
// the same float ("0.61"), and the number its JSON holds.
std::string version_text(float version);
double version_number(float version);

// Stamps the file at `path` with another version.
void set_version(const std::string &path, float version);

} // namespace vt
