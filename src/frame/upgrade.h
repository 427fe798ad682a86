// The frame of an upgrade: the file is held exclusively for the whole
// call, a composition of section reads and writes runs on an image of it
// in memory, and the result replaces the file in one step. So an upgrade
// either completes or leaves the file exactly as it was.
#pragma once

#include "frame/frame.h"
#include "platform/replace.h"

#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace vorufi::frame {

// What a composition decided: the status to return, and whether the image
// it left is to replace the file.
struct Composed {
    fi_status status;
    bool replace;
};
// The composition gets the file's bytes; it runs its sections through a
// platform::MemoryFile over them (or a TextModeFile over one, for text-mode
// descriptor sections).
using Composition = std::function<Composed(std::vector<uint8_t> &image)>;

// FI_OPEN_FAILED when the file is missing (nothing is created), is held by
// another open, cannot be read whole, or when its replacement fails; the
// file is then unchanged. Otherwise the composition's status. `seam` lets
// tests fail the replacement's steps.
fi_status upgrade_in_place(const char *path, const Composition &compose,
                           platform::ReplaceSeam *seam = nullptr) noexcept;

// Upgrades of many files made durable together. While an upgrade runs
// through stage(), upgrade_in_place writes its file's replacement beside
// the file and keeps the file held exclusively, instead of replacing it
// there and then; commit() makes every staged replacement durable with
// one sync, renames each into place and syncs each directory once. A file
// is held from its read to its rename, so a program that would write it
// in between is refused rather than have its write lost under the new
// file. Each file stays all or nothing: its old self (and a temporary
// file beside it that its next upgrade removes) until its rename, the new
// one after.
class GroupCommit {
public:
    // Every staged file stays open (held, and on the way to its rename), so
    // a batch takes no more than a process may open beside its other
    // files; and a crash loses at most a batch's work, a sync's worth.
    static constexpr size_t kMostFiles = 256;
    static constexpr uint64_t kMostBytes = uint64_t{64} << 20;

    // `seam` (else the committing thread's) lets tests fail the sync, the
    // renames and the directory syncs.
    explicit GroupCommit(platform::ReplaceSeam *seam = nullptr) : seam_(seam) {}
    // What is staged and not committed is dropped: the files stay as they were.
    ~GroupCommit();
    GroupCommit(const GroupCommit &) = delete;
    GroupCommit &operator=(const GroupCommit &) = delete;

    // Runs `upgrade`, a call of an upgrader, on this thread with its
    // replacement (if it makes one) staged under `tag`: its status, and
    // whether it staged one. Any number of threads may stage at once.
    struct Staged {
        fi_status status;
        bool staged;
    };
    Staged stage(size_t tag, const std::function<fi_status()> &upgrade);
    bool full() const;

    // The staged replacements in place, each with the reason it is not
    // (empty when it is).
    struct Placed {
        size_t tag;
        std::string failure;
    };
    std::vector<Placed> commit();

    // For upgrade_in_place: takes over the file and its replacement.
    fi_status take(const char *path, std::unique_ptr<platform::File> held,
                   std::span<const uint8_t> bytes, fi_status status, platform::ReplaceSeam *seam);

private:
    struct Entry {
        size_t tag;
        std::unique_ptr<platform::StagedReplacement> staged;
    };
    platform::ReplaceSeam *seam_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    uint64_t bytes_ = 0;
};

} // namespace vorufi::frame
