// The batch commands' files and work, which the command and the
// inspector's batch calls share: the files an upgrade takes, and a
// spectrum's channels exported as text (the spc2csv text or EMSA/MSA), one
// file or a whole tree mirrored under another directory.
#pragma once

#include "kinds.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorufi::cli {

// The export formats, as `--format` names them.
inline const std::vector<std::string> export_formats{"csv", "msa"};

struct ExportOptions {
    std::string format = "csv";
    std::string output; // empty: standard output
    double ev_per_channel = default_ev_per_channel;
    double offset_ev = 0.0;
    bool ev_per_channel_given = false; // else the default is said on standard error
    // -r: every spectrum under the directory `path`, exported into the
    // same place under output_dir, `jobs` at a time; an export already
    // there is a failure unless `force`.
    bool recursive = false;
    std::string output_dir;
    int jobs = 1;
    bool force = false;
};

// What an export with `options` says of the files' calibration: that the
// MSA axis is the default one, which the files do not say; else empty.
std::string default_calibration_note(const ExportOptions &options);

// The export of one spectrum (of `kind`; null: told by its name) to
// options.output; a failure throws.
void export_file(const std::string &path, const ExportOptions &options, const Kind *kind);

// What a walk of a directory found, each list in natural order. Symbolic
// links are listed, not followed.
struct Walk {
    std::vector<std::filesystem::path> files; // regular files that `wanted` takes
    std::vector<std::filesystem::path> links; // links whose names `wanted` takes
    // Directories that could not be read, with the reason.
    std::vector<std::pair<std::filesystem::path, std::string>> unreadable;
};
// Stops early, with what it found so far, once `stopped` says so.
Walk walk_tree(const std::filesystem::path &root, bool (*wanted)(const std::filesystem::path &),
               const std::function<bool()> &stopped);

// The spectra under `root` as the batch export finds them: by name.
Walk spectra_under(const std::filesystem::path &root, const std::function<bool()> &stopped);

struct Noted {
    std::filesystem::path path;
    std::string note;
};

// What a batch command (upgrade, export of a tree) did, and how it says so.
struct BatchSummary {
    std::vector<std::pair<std::string, size_t>> counts; // before "failed", in order
    std::vector<Noted> failed, warned;
    std::vector<std::filesystem::path> links_skipped;
    size_t not_taken = 0; // left by Ctrl-C
};
// Each failure and warning, a line each, for standard error ("vorufi: "
// first).
std::string failures_text(const BatchSummary &summary);
// The summary for standard output (with `lists`, the files of each line);
// `signal` the one that stopped the batch, 0 for none.
std::string summary_text(const BatchSummary &summary, bool lists, int signal);
// The exit status: 128 + `signal` when stopped, 1 when a file failed, else 0.
int summary_status(const BatchSummary &summary, int signal);

// One export of a tree; `note` the reason it failed.
struct ExportJob {
    std::filesystem::path source, target;
    bool done = false, failed = false;
    std::string note;
};
// Exports job.source to job.target, claiming the target first so that no
// file is replaced without options.force, not even one made meanwhile.
void run_export(ExportJob &job, const ExportOptions &options, const Kind *kind);

// The exports of every spectrum under `root` to the same place under
// `output_dir` with the format's extension, in natural order; `failed`
// the unreadable directories and the spectra whose export would be
// another's. UsageError when `root` is no directory.
struct ExportPlan {
    std::vector<ExportJob> jobs;
    std::vector<Noted> failed;
    std::vector<std::filesystem::path> links; // skipped, not followed
};
ExportPlan plan_export_tree(const std::string &root, const std::string &output_dir,
                            const std::string &format, const std::function<bool()> &stopped);

// The files of `paths` that an upgrade takes: a file as it is; with
// `recursive` a directory's files of kinds with an upgrader (told by their
// extension) at every depth, in natural order, each file once however
// often it is named. `refused` the paths that name nothing to upgrade (a
// symbolic link, a missing path, a directory without `recursive`, one that
// cannot be read), with the reason.
struct UpgradeTargets {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> links_skipped;
    std::vector<Noted> refused;
};
UpgradeTargets find_upgrades(const std::vector<std::string> &paths, bool recursive,
                             const std::function<bool()> &stopped);

} // namespace vorufi::cli
