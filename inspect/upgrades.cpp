#include "upgrades.h"

#include "frame/upgrade.h"
#include "platform/probe.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>

namespace vorufi::cli {
namespace fs = std::filesystem;

namespace {

// The bytes of its own full path that a kind's file keeps (its file_name
// field, less the NUL); 0 for a kind that keeps none.
size_t stored_path_capacity(const Kind &kind) {
    for (const frame::Section *s : kind.sections())
        for (const frame::Row &row : s->rows)
            if (row.place.name && std::string_view(row.place.name) == "file_name")
                return row.place.width - 1u;
    return 0;
}

// A FileError's message without the path, which the summary gives.
std::string without_path(const UpgradeJob &job, const FileError &e) {
    std::string message = e.what();
    std::string prefix = job.path.string() + ": ";
    return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

// Judges the file: true when it is old and whole, to be upgraded (the
// job's note, warning and versions set); otherwise its outcome is set.
bool to_upgrade(UpgradeJob &job, bool dry_run, uint64_t &size) {
    job.outcome = Outcome::failed;
    Identified id = identify(job.path, nullptr);
    size = id.probe.size;
    job.kind = id.kind;
    if (!id.kind->upgrade) {
        job.note = id.kind->no_upgrade_note();
        return false;
    }
    job.before = id.probe.version;
    if (!id.damage.empty()) {
        job.note = "damaged: " + id.damage.front();
        return false;
    }
    if (id.current()) {
        job.outcome = Outcome::current;
        job.after = job.before;
        return false;
    }
    job.note = fmt::format("{} to {}", float_text(id.probe.version),
                           float_text(id.kind->written_version));
    // The stored file name is the file's full path, not how it was named here.
    std::string full = platform::full_path(job.path.string());
    if (size_t capacity = stored_path_capacity(*id.kind); capacity && full.size() > capacity)
        job.warning = fmt::format("its full path ({} bytes) is longer than the {} bytes the "
                                  "file keeps of it: the stored file name {} cut short",
                                  full.size(), capacity, dry_run ? "would be" : "is");
    if (dry_run) {
        job.outcome = Outcome::would_upgrade;
        job.after = id.kind->written_version;
        return false;
    }
    return true;
}

// Once the file is replaced: upgraded when it now reads as current.
void check_upgraded(UpgradeJob &job) {
    try {
        Identified after = identify(job.path, job.kind);
        job.after = after.probe.version;
        if (!after.current()) {
            job.note = fmt::format("the upgrade left version {}", float_text(after.probe.version));
            return;
        }
        job.outcome = Outcome::upgraded;
    } catch (const FileError &e) {
        job.note = without_path(job, e);
    }
}

// The batches that workers stage into, one open at a time. A worker
// reserves its file's place before staging, so that no batch outgrows its
// bounds; a batch closed with stagings still under way is committed by the
// worker that ends the last of them.
class Batches {
public:
    explicit Batches(std::vector<UpgradeJob> &jobs) : jobs_(jobs) {}

    void upgrade(size_t i, uint64_t size) {
        UpgradeJob &job = jobs_[i];
        std::shared_ptr<Batch> full;
        std::shared_ptr<Batch> batch = join(size, full);
        if (full) commit(*full);
        frame::GroupCommit::Staged staged{FI_OK, false};
        try {
            std::string full = platform::full_path(job.path.string());
            staged = batch->commit.stage(i, [&] { return job.kind->upgrade(full.c_str()); });
            if (staged.status != FI_OK)
                throw call_failure(job.path.string(), Doing::upgrading, job.kind->name,
                                   staged.status);
        } catch (const FileError &e) {
            job.note = without_path(job, e);
        } catch (const std::exception &e) { // no path to take: the file stays as it was
            job.note = e.what();
            staged.status = FI_OPEN_FAILED;
        }
        if (staged.status == FI_OK && !staged.staged) check_upgraded(job); // nothing to replace
        if (std::shared_ptr<Batch> done = leave(batch)) commit(*done);
    }

    // The batch still open, once no worker stages any more.
    void finish() {
        if (current_->files) commit(*current_);
    }

private:
    struct Batch {
        frame::GroupCommit commit;
        size_t files = 0, in_flight = 0;
        uint64_t bytes = 0;
        bool closed = false;
    };

    // The batch to stage into; `full`, the batch this closes when no
    // staging into it is under way any more, for the caller to commit.
    std::shared_ptr<Batch> join(uint64_t size, std::shared_ptr<Batch> &full) {
        std::lock_guard lock(mutex_);
        if (current_->files >= frame::GroupCommit::kMostFiles ||
            current_->bytes >= frame::GroupCommit::kMostBytes) {
            current_->closed = true;
            if (current_->in_flight == 0) full = current_;
            current_ = std::make_shared<Batch>();
        }
        ++current_->files;
        ++current_->in_flight;
        current_->bytes += size;
        return current_;
    }
    std::shared_ptr<Batch> leave(const std::shared_ptr<Batch> &batch) {
        std::lock_guard lock(mutex_);
        --batch->in_flight;
        return batch->closed && batch->in_flight == 0 ? batch : nullptr;
    }
    void commit(Batch &batch) {
        for (const frame::GroupCommit::Placed &placed : batch.commit.commit()) {
            UpgradeJob &job = jobs_[placed.tag];
            if (placed.failure.empty())
                check_upgraded(job);
            else
                job.note = "its replacement could not be put in place: " + placed.failure;
        }
    }

    std::vector<UpgradeJob> &jobs_;
    std::mutex mutex_;
    std::shared_ptr<Batch> current_ = std::make_shared<Batch>();
};

} // namespace

std::string named_path_refusal(const fs::path &path, bool recursive) {
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status))
        return fs::is_directory(fs::status(path, ec))
                   ? "is a symbolic link, which is not followed; name the directory itself"
                   : "is a symbolic link, which is not followed; name the file itself";
    if (!fs::exists(status)) return "no such file";
    if (!recursive && fs::is_directory(fs::status(path, ec)))
        return "is a directory (give -r to walk it)";
    return {};
}

std::vector<size_t> upgrade_order(const std::vector<UpgradeJob> &jobs) {
    // The jobs by directory, directories in the order first met.
    std::map<fs::path, size_t> rank;
    std::vector<std::vector<size_t>> by_directory;
    for (size_t i = 0; i < jobs.size(); ++i) {
        auto [at, added] = rank.try_emplace(jobs[i].path.parent_path(), by_directory.size());
        if (added) by_directory.emplace_back();
        by_directory[at->second].push_back(i);
    }
    std::vector<size_t> grouped;
    for (const auto &members : by_directory) grouped.insert(grouped.end(), members.begin(), members.end());
    // A batch's worth at a time, its directories taken in turn.
    std::vector<size_t> order;
    const size_t window = frame::GroupCommit::kMostFiles;
    for (size_t start = 0; start < grouped.size(); start += window) {
        size_t end = std::min(grouped.size(), start + window);
        std::vector<std::vector<size_t>> lanes;
        std::map<fs::path, size_t> lane_of;
        for (size_t k = start; k < end; ++k) {
            auto [at, added] = lane_of.try_emplace(jobs[grouped[k]].path.parent_path(), lanes.size());
            if (added) lanes.emplace_back();
            lanes[at->second].push_back(grouped[k]);
        }
        for (size_t round = 0; order.size() < end; ++round)
            for (const auto &lane : lanes)
                if (round < lane.size()) order.push_back(lane[round]);
    }
    return order;
}

void upgrade_files(std::vector<UpgradeJob> &jobs, bool dry_run, const Spread &spread) {
    Batches batches(jobs);
    spread(upgrade_order(jobs), [&](size_t i) {
        UpgradeJob &job = jobs[i];
        uint64_t size = 0;
        try {
            if (!to_upgrade(job, dry_run, size)) return;
        } catch (const FileError &e) {
            job.note = without_path(job, e);
            job.outcome = Outcome::failed;
            return;
        } catch (const std::exception &e) { // a worker's failure is its file's, not the run's
            job.note = e.what();
            job.outcome = Outcome::failed;
            return;
        }
        batches.upgrade(i, size);
    });
    batches.finish();
}

const char *outcome_word(Outcome outcome) {
    switch (outcome) {
    case Outcome::upgraded: return "upgraded";
    case Outcome::would_upgrade: return "would upgrade";
    case Outcome::current: return "current";
    case Outcome::failed: return "failed";
    case Outcome::not_run: break;
    }
    return "not taken";
}

} // namespace vorufi::cli
