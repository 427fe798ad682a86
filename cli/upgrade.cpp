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
#include "report.h"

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

enum class Outcome { not_run, upgraded, would_upgrade, current, failed };

struct Job {
    fs::path path;
    Outcome outcome = Outcome::not_run;
    std::string note;    // the reason of a failure; the old version otherwise
    std::string warning; // what the upgrade could not keep whole
};

const Kind *upgradable_kind_of(const fs::path &path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Kind &kind : kinds())
        if (kind.upgrade)
            for (std::string_view e : kind.extensions)
                if (e == ext) return &kind;
    return nullptr;
}

struct Found {
    std::vector<Job> jobs;
    std::vector<fs::path> links_skipped;
    std::vector<Job> refused; // paths that name nothing to upgrade
};

Found find_jobs(const std::vector<std::string> &paths, bool recursive) {
    Found found;
    // One job per file, however often it is named: keyed by its path with
    // every link resolved (for a walked file, that of the walk's root, as
    // the walk follows no link below it).
    std::set<fs::path> seen;
    auto canonical = [](const fs::path &path) {
        std::error_code ec;
        fs::path key = fs::weakly_canonical(fs::absolute(path), ec);
        return ec ? path : key;
    };
    auto add = [&](const fs::path &path, const fs::path &key) {
        if (seen.insert(key).second) found.jobs.push_back({path, Outcome::not_run, {}, {}});
    };
    auto refuse = [&](const fs::path &path, std::string reason) {
        found.refused.push_back({path, Outcome::failed, std::move(reason), {}});
    };
    for (const std::string &given : paths) {
        fs::path path(given);
        std::error_code ec;
        auto status = fs::symlink_status(path, ec);
        if (fs::is_symlink(status)) {
            refuse(path, fs::is_directory(fs::status(path, ec))
                             ? "is a symbolic link, which is not followed; name the directory "
                               "itself"
                             : "is a symbolic link, which is not followed; name the file itself");
        } else if (!fs::exists(status)) {
            refuse(path, "no such file");
        } else if (fs::is_directory(fs::status(path, ec))) {
            if (!recursive) {
                refuse(path, "is a directory (give -r to walk it)");
                continue;
            }
            Walk walked =
                walk(path, [](const fs::path &p) { return upgradable_kind_of(p) != nullptr; });
            for (const auto &[dir, reason] : walked.unreadable)
                refuse(dir, fmt::format("cannot be read: {}", reason));
            fs::path root = canonical(path);
            for (const fs::path &f : walked.files) add(f, root / f.lexically_relative(path));
            found.links_skipped.insert(found.links_skipped.end(), walked.links.begin(),
                                       walked.links.end());
        } else {
            add(path, canonical(path));
        }
    }
    return found;
}

void run_job(Job &job, bool dry_run) {
    job.outcome = Outcome::failed;
    try {
        FileUpgrade upgrade = upgrade_file(job.path.string(), dry_run);
        job.note = std::move(upgrade.note);
        job.warning = std::move(upgrade.warning);
        switch (upgrade.outcome) {
        case FileUpgrade::Outcome::upgraded: job.outcome = Outcome::upgraded; break;
        case FileUpgrade::Outcome::would_upgrade: job.outcome = Outcome::would_upgrade; break;
        case FileUpgrade::Outcome::current: job.outcome = Outcome::current; break;
        case FileUpgrade::Outcome::refused: break;
        }
    } catch (const FileError &e) {
        // identify()'s message begins with the path, which the summary gives.
        std::string message = e.what();
        std::string prefix = job.path.string() + ": ";
        job.note = message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
        job.outcome = Outcome::failed;
    }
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
    for (const Noted &n : summary.failed) report(fmt::format("{}: {}", n.path.string(), n.note));
    for (const Noted &n : summary.warned)
        report(fmt::format("{}: warning: {}", n.path.string(), n.note));
}

int print_summary(const BatchSummary &summary, bool lists) {
    for (const auto &[what, count] : summary.counts) fmt::print("{}: {}\n", what, count);
    fmt::print("failed: {}\n", summary.failed.size());
    if (lists)
        for (const Noted &n : summary.failed) fmt::print("  {}: {}\n", n.path.string(), n.note);
    fmt::print("warnings: {}\n", summary.warned.size());
    if (lists)
        for (const Noted &n : summary.warned) fmt::print("  {}: {}\n", n.path.string(), n.note);
    if (!summary.links_skipped.empty()) {
        fmt::print("skipped (symbolic links, not followed): {}\n", summary.links_skipped.size());
        if (lists)
            for (const fs::path &link : summary.links_skipped) fmt::print("  {}\n", link.string());
    }
    if (int signal = interrupting_signal()) {
        fmt::print("interrupted: {} file{} not taken\n", summary.not_taken,
                   summary.not_taken == 1 ? "" : "s");
        return 128 + signal;
    }
    return summary.failed.empty() ? 0 : 1;
}

int upgrade(const std::vector<std::string> &paths, const UpgradeOptions &options) {
    stop_on_interrupt();
    Found found = find_jobs(paths, options.recursive);
    std::vector<Job> &jobs = found.jobs;
    // Progress goes to a terminal on standard error, wherever the summary goes.
    const bool progress = !options.quiet && ::isatty(STDERR_FILENO) && !jobs.empty();
    std::vector<fs::path> job_paths;
    for (const Job &j : jobs) job_paths.push_back(j.path);
    run_batch(by_directory_in_turn(job_paths), options.jobs, progress,
              [&](size_t i) { run_job(jobs[i], options.dry_run); });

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
