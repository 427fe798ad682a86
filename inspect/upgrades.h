// Upgrades of many files, as `vorufi upgrade` and vorufi_inspect_upgrade_batch
// take them: each file judged (its kind, damage and version), the old ones
// brought to the written version by their kind's upgrader, and their
// replacements made durable together a bounded batch at a time
// (frame::GroupCommit), each file all or nothing.
#pragma once

#include "kinds.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorufi::cli {

enum class Outcome { not_run, upgraded, would_upgrade, current, failed };

struct UpgradeJob {
    explicit UpgradeJob(std::filesystem::path named, Outcome judged = Outcome::not_run,
                        std::string reason = {})
        : path(std::move(named)), outcome(judged), note(std::move(reason)) {}
    std::filesystem::path path;
    Outcome outcome = Outcome::not_run;
    std::string note;    // the reason of a failure; "OLD to NEW" otherwise
    std::string warning; // what the upgrade could not keep whole
    const Kind *kind = nullptr;
    std::optional<float> before, after; // the versions, where read
};

// Why a path named to be upgraded is not taken (a symbolic link, which is
// not followed; nothing there; a directory, unless `recursive`); empty
// when it is.
std::string named_path_refusal(const std::filesystem::path &path, bool recursive);

// How the jobs are spread over threads: run(i) for each i of `order`, the
// caller deciding how many at once and when to take no more.
using Spread =
    std::function<void(const std::vector<size_t> &order, const std::function<void(size_t)> &run)>;

// The order the jobs are best taken in: the files of a batch from few
// directories, so that each batch syncs few of them, and consecutive
// files from different ones, so that threads do not queue for one
// directory's lock.
std::vector<size_t> upgrade_order(const std::vector<UpgradeJob> &jobs);

// Runs every job (a job that `spread` did not run stays not_run); with
// `dry_run` it only tells which would be upgraded.
void upgrade_files(std::vector<UpgradeJob> &jobs, bool dry_run, const Spread &spread);

// The command's words for a status.
const char *outcome_word(Outcome outcome);

} // namespace vorufi::cli
