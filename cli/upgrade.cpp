// `vorufi upgrade`: every file of a kind with an upgrader, found under the
// paths, brought to the version this release writes through the kind's
// upgrader, which works all or nothing.
//
// Symbolic links are never followed: rewriting a linked file would either
// change a file outside the tree that was named or replace the link with
// a copy. A link met while walking a directory (to a file or a directory)
// is skipped and listed; a link named on the command line, to a file or a
// directory, fails with that reason.
//
// Ctrl-C (or SIGTERM) lets the files in flight finish, takes no more, and
// prints the summary so far; the status is then 128 + the signal.
#include "commands.h"
#include "upgrades.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace vorufi::cli {
namespace fs = std::filesystem;

namespace {

using Job = UpgradeJob;

struct Found {
    std::vector<Job> jobs;
    std::vector<fs::path> links_skipped;
    std::vector<Job> refused; // paths that name nothing to upgrade
};

Found find_jobs(const std::vector<std::string> &paths, bool recursive) {
    UpgradeTargets targets =
        find_upgrades(paths, recursive, [] { return interrupting_signal() != 0; });
    Found found;
    for (fs::path &f : targets.files) found.jobs.emplace_back(std::move(f));
    for (Noted &n : targets.refused)
        found.refused.emplace_back(std::move(n.path), Outcome::failed, std::move(n.note));
    found.links_skipped = std::move(targets.links_skipped);
    return found;
}

} // namespace

// Workers take files from different directories in turn, so that they do
// not queue for one directory's lock as they make or replace files in it.
std::vector<size_t> by_directory_in_turn(const std::vector<fs::path> &paths) {
    std::vector<size_t> order;
    std::map<fs::path, std::vector<size_t>> by_directory;
    for (size_t i = 0; i < paths.size(); ++i) by_directory[paths[i].parent_path()].push_back(i);
    for (size_t round = 0; order.size() < paths.size(); ++round)
        for (const auto &[directory, members] : by_directory)
            if (round < members.size()) order.push_back(members[round]);
    return order;
}

void run_batch(const std::vector<size_t> &order, int jobs, bool progress,
               const std::function<void(size_t)> &run) {
    std::atomic<size_t> next{0}, done{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t workers_left = std::min<size_t>(std::max(jobs, 1), std::max<size_t>(order.size(), 1));
    std::vector<std::thread> workers;
    const size_t worker_count = workers_left;
    for (size_t w = 0; w < worker_count; ++w)
        workers.emplace_back([&] {
            for (size_t i; !interrupting_signal() && (i = next.fetch_add(1)) < order.size();) {
                run(order[i]);
                done.fetch_add(1);
            }
            std::lock_guard lock(mutex);
            if (--workers_left == 0) finished.notify_all();
        });
    auto start = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100),
                                  [&] { return workers_left == 0; }))
            if (progress)
                draw_progress(done, order.size(),
                              std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start)
                                  .count());
    }
    for (std::thread &t : workers) t.join();
    if (progress) clear_progress();
}

void report_failures(const BatchSummary &summary) {
    fmt::print(stderr, "{}", failures_text(summary));
}

int print_summary(const BatchSummary &summary, bool lists) {
    int signal = interrupting_signal();
    fmt::print("{}", summary_text(summary, lists, signal));
    return summary_status(summary, signal);
}

int upgrade(const std::vector<std::string> &paths, const UpgradeOptions &options) {
    stop_on_interrupt();
    Found found = find_jobs(paths, options.recursive);
    std::vector<Job> &jobs = found.jobs;
    // Progress goes to a terminal on standard error, wherever the summary goes.
    const bool progress = !options.quiet && ::isatty(STDERR_FILENO) && !jobs.empty();
    upgrade_files(jobs, options.dry_run,
                  [&](const std::vector<size_t> &order, const std::function<void(size_t)> &run) {
                      run_batch(order, options.jobs, progress, run);
                  });

    BatchSummary summary;
    for (const Job &j : found.refused) summary.failed.push_back({j.path, j.note});
    size_t upgraded = 0, current = 0;
    for (const Job &j : jobs) {
        switch (j.outcome) {
        case Outcome::upgraded:
        case Outcome::would_upgrade: ++upgraded; break;
        case Outcome::current: ++current; break;
        case Outcome::failed: summary.failed.push_back({j.path, j.note}); break;
        case Outcome::not_run: ++summary.not_taken; break;
        }
        if (!j.warning.empty() && j.outcome != Outcome::failed)
            summary.warned.push_back({j.path, j.warning});
    }
    summary.counts = {{options.dry_run ? "would upgrade" : "upgraded", upgraded},
                      {"already current", current}};
    summary.links_skipped = std::move(found.links_skipped);
    const bool lists = !options.quiet;
    if (lists) report_failures(summary);
    if (options.dry_run && lists)
        for (const Job &j : jobs)
            if (j.outcome == Outcome::would_upgrade)
                fmt::print("would upgrade {} ({})\n", j.path.string(), j.note);
    return print_summary(summary, lists);
}

} // namespace vorufi::cli
