#include "frame/upgrade.h"
#include "platform/replace.h"

#include <limits>
#include <set>
#include <vector>

namespace vorufi::frame {

namespace {
// What a 32-bit process can hold as one image, with room to grow.
constexpr uint64_t kLargestImage = std::numeric_limits<size_t>::max() / 4;

// The batch that upgrades on this thread stage into, and the tag of the
// file being upgraded.
struct Staging {
    GroupCommit *batch = nullptr;
    size_t tag = 0;
    bool took = false;
};
thread_local Staging staging;
} // namespace

fi_status upgrade_in_place(const char *path, const Composition &compose,
                           platform::ReplaceSeam *seam) noexcept {
    return guarded([&] {
        constexpr Opening held_for_upgrade =
            handle(platform::Access::read_write, platform::Disposition::open_existing);
        auto held = open(held_for_upgrade, path, 0);
        if (!held) return FI_OPEN_FAILED;
        // Held exclusively: no replacement of this file is under way, so
        // what dead processes' replacements left beside it can go.
        platform::remove_stale_temporaries(path, *held);
        // A file that cannot be read whole is not rewritten from a part.
        auto size = held->size();
        if (!size || *size < 0 || static_cast<uint64_t>(*size) > kLargestImage || !held->seek(0))
            return FI_OPEN_FAILED;
        std::vector<uint8_t> image(static_cast<size_t>(*size));
        if (held->read(image.data(), image.size()) != image.size()) return FI_OPEN_FAILED;
        Composed result = compose(image);
        if (!result.replace) return result.status;
        if (staging.batch)
            return staging.batch->take(path, std::move(held), image, result.status,
                                       seam ? seam : replace_seam());
        if (!platform::replace_file(path, std::move(held), image, seam ? seam : replace_seam()))
            return FI_OPEN_FAILED;
        return result.status;
    });
}

GroupCommit::~GroupCommit() = default;

GroupCommit::Staged GroupCommit::stage(size_t tag, const std::function<fi_status()> &upgrade) {
    Staging outer = staging;
    staging = {this, tag, false};
    fi_status status = upgrade();
    bool took = staging.took;
    staging = outer;
    return {status, took};
}

fi_status GroupCommit::take(const char *path, std::unique_ptr<platform::File> held,
                            std::span<const uint8_t> bytes, fi_status status,
                            platform::ReplaceSeam *seam) {
    platform::ReplaceSeam no_seam;
    auto staged = platform::stage_replacement(path, std::move(held), bytes, seam ? *seam : no_seam);
    if (!staged) return FI_OPEN_FAILED;
    std::lock_guard lock(mutex_);
    entries_.push_back({staging.tag, std::move(staged)});
    staging.took = true;
    bytes_ += bytes.size();
    return status;
}

bool GroupCommit::full() const {
    std::lock_guard lock(mutex_);
    return entries_.size() >= kMostFiles || bytes_ >= kMostBytes;
}

std::vector<GroupCommit::Placed> GroupCommit::commit() {
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        entries.swap(entries_);
        bytes_ = 0;
    }
    platform::ReplaceSeam no_seam;
    platform::ReplaceSeam &steps = seam_ ? *seam_ : replace_seam() ? *replace_seam() : no_seam;
    std::vector<platform::StagedReplacement *> staged;
    for (const Entry &e : entries) staged.push_back(e.staged.get());
    const std::vector<int> durable = platform::make_durable(staged, steps);
    std::vector<Placed> placed;
    // Directories in the order first renamed in, each synced once.
    std::vector<std::string> directories;
    std::set<std::string> seen;
    for (size_t i = 0; i < entries.size(); ++i) {
        int error = durable[i];
        if (error == 0) error = entries[i].staged->place(steps);
        if (error == 0 && seen.insert(entries[i].staged->directory()).second)
            directories.push_back(entries[i].staged->directory());
        placed.push_back({entries[i].tag, error == 0 ? std::string()
                                                     : platform::system_error_text(error)});
        entries[i].staged.reset(); // a failed one takes its temporary file with it
    }
    for (const std::string &directory : directories) platform::sync_directory(directory, steps);
    return placed;
}

} // namespace vorufi::frame
