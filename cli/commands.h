// The command's subcommands. Each returns the exit status (exit_status_help
// says it to the user): 0 when every file could be read and judged (or
// made, or upgraded), 1 when one could not (its message already on stderr;
// the others are still taken), 2 for a usage error, 128 + the signal when
// an interrupted upgrade stopped early.
#pragma once

#include "batch.h"
#include "kinds.h"
#include "sections.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorufi::cli {

struct Common {
    const Kind *kind = nullptr; // --kind
    bool json = false;
    std::string encoding = default_encoding_name; // --encoding: how stored text is shown
};

// What every command's --help says of its exit status.
extern const char *const exit_status_help;

struct InfoOptions {
    bool recursive = false;
    bool check = false;  // a damaged file also makes the status 1
    bool ndjson = false; // JSON, one object a line as each file is judged
};
int info(const std::vector<std::string> &paths, const InfoOptions &options, const Common &common);
// With `partial`, a damaged file too: the sections it holds whole.
int show(const std::string &path, const std::vector<std::string> &sections, bool partial,
         const Common &common);
// 0 the same, 1 different; a file that cannot be compared throws (exit 2).
int diff(const std::string &a, const std::string &b, const Common &common);

int export_spectrum(const std::string &path, const ExportOptions &options, const Common &common);

// Refuses a name whose extension is another kind's unless `force`.
int create(const Kind &kind, const std::string &path, bool force);

struct UpgradeOptions {
    bool recursive = false;
    bool dry_run = false; // say what would change, change nothing
    int jobs = 1;         // upgrades at a time
    bool quiet = false;   // only the summary
};
// Every file of a kind with an upgrader under `paths` brought to the
// version this release writes; a summary on standard output.
int upgrade(const std::vector<std::string> &paths, const UpgradeOptions &options);

// walk_tree() stopping at Ctrl-C.
Walk walk(const std::filesystem::path &root, bool (*wanted)(const std::filesystem::path &));

// True once SIGINT or SIGTERM has come, after stop_on_interrupt().
void stop_on_interrupt();
int interrupting_signal(); // 0 while none has come

// The batch progress line on standard error, redrawn in place: files done
// of all, the rate and the time left. clear_progress() takes it away
// before other output.
void draw_progress(size_t done, size_t total, double elapsed);
void clear_progress();

// The batch commands' (upgrade, export -r) common course.
// The indices of `paths` so that consecutive ones lie in different directories.
std::vector<size_t> by_directory_in_turn(const std::vector<std::filesystem::path> &paths);
// run(i) for each i of `order` on up to `jobs` threads, with the progress
// line when `progress`; after Ctrl-C none more is begun.
void run_batch(const std::vector<size_t> &order, int jobs, bool progress,
               const std::function<void(size_t)> &run);

// Each failure and warning on standard error.
void report_failures(const BatchSummary &summary);
// The summary on standard output (with `lists`, the files of each line);
// returns the exit status.
int print_summary(const BatchSummary &summary, bool lists);

// "vorufi: " and the message, on standard error.
void report(const std::string &message);

} // namespace vorufi::cli
