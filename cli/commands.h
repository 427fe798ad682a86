// The command's subcommands. Each returns the exit status: 0 when every
// file was taken, 1 when one was not (its message already on stderr).
#pragma once

#include "kinds.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vorufi::cli {

struct Common {
    const Kind *kind = nullptr; // --kind
    bool json = false;
};

int info(const std::vector<std::string> &paths, bool recursive, const Common &common);
int show(const std::string &path, const std::vector<std::string> &sections, const Common &common);
int diff(const std::string &a, const std::string &b, const Common &common);

struct ExportOptions {
    std::string format = "csv";
    std::string output; // empty: standard output
    double ev_per_channel = 10.0;
    double offset_ev = 0.0;
};
int export_spectrum(const std::string &path, const ExportOptions &options, const Common &common);

int create(const Kind &kind, const std::string &path);

// The files under `paths`: a file as it is, a directory's files of a known
// kind (with `recursive`, at every depth) in name order. FileError for a
// missing path or, without `recursive`, a directory.
std::vector<std::filesystem::path> files_under(const std::vector<std::string> &paths,
                                               bool recursive);

// "vorufi: " and the message, on standard error.
void report(const std::string &message);

} // namespace vorufi::cli
