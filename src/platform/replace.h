// Replacing a file's content in one step, and the temporary files that
// replacements leave behind.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorufi::platform {

// The steps of a replacement (each platform takes them in its own order).
// A group commit adds the one sync of a batch's filesystem and the sync
// of each directory it renamed in.
enum class ReplaceStep { create, write, keep_permissions, flush, rename, sync, sync_directory };

// Where tests step into a replacement: the temporary file's writes go
// through the File that writes_through returns, and a step that proceed
// refuses fails as if the system had refused it.
class ReplaceSeam {
public:
    virtual ~ReplaceSeam() = default;
    virtual File &writes_through(File &temporary) { return temporary; }
    virtual bool proceed(ReplaceStep) { return true; }
};

// Puts `bytes` in place of the file at `path` in one step, so that the
// file holds either its old content or the whole new one, even if the
// process dies part-way: a new file beside it gets the bytes, is flushed
// to disk, takes the old file's permissions and is renamed over it. `held`
// is an open of `path` that keeps other opens out meanwhile; it is closed
// once the new file is in place (on Windows just before the rename, which
// a file held open would refuse). On failure (false) the temporary file is
// removed and `path` is untouched.
//
// The new file's name: on POSIX, where `held`'s share rules hold, the
// lone name "<name>.vorufi-tmp", since no other replacement of the file
// can be under way; so what a dead process left is found without reading
// the directory. Otherwise (Windows, filesystems without locks, names over
// 200 bytes) a name of the process's own, "<name>.vorufi-tmp-<pid>-<n>".
bool replace_file(const char *path, std::unique_ptr<File> held, std::span<const uint8_t> bytes,
                  ReplaceSeam *seam = nullptr);

// Replacements of many files made durable together: each is written
// beside its file under the same temporary names as replace_file, the
// batch is made durable at once, then each is renamed into place. Until
// its rename a file is its old self with a temporary file beside it, which
// the next upgrade of the file removes (remove_stale_temporaries: the
// file stays held from its read to its rename, so the lone name keeps its
// rule); after it, the new file.
class StagedReplacement {
public:
    // Unplaced, it removes its temporary file and lets the file go as it was.
    virtual ~StagedReplacement() = default;
    // The directory of the file (with its separator), and the filesystem
    // it is on (0 where the system does not tell).
    virtual const std::string &directory() const = 0;
    virtual uint64_t filesystem() const = 0;
    // Renames the replacement over the file and lets the file go: 0, or
    // the system's error (the file then stays as it was).
    virtual int place(ReplaceSeam &steps) = 0;
};
// The bytes written and closed beside `path`, which `held` keeps held;
// null (nothing left behind, `path` untouched) when a step failed.
std::unique_ptr<StagedReplacement> stage_replacement(const char *path, std::unique_ptr<File> held,
                                                     std::span<const uint8_t> bytes,
                                                     ReplaceSeam &steps);
// Makes the staged replacements durable: one sync of each filesystem that
// holds some where the system has one (Linux), else each flushed as it
// was staged. For each, in order, 0 or the system's error.
std::vector<int> make_durable(std::span<StagedReplacement *const> staged, ReplaceSeam &steps);
// Makes the renames in `directory` durable; where a directory cannot be
// synced the renames stand all the same.
void sync_directory(const std::string &directory, ReplaceSeam &steps);
// The system's words for an error that the calls above returned.
std::string system_error_text(int error);

// The temporary name for `path`: in the same directory, the file's name
// (its first 200 bytes) followed by ".vorufi-tmp-<pid>-<n>". The lone
// name ends at ".vorufi-tmp"; a file whose name is longer than 200 bytes
// has none, since its cut name could be another file's.
std::string temporary_name(std::string_view path, unsigned long pid, unsigned n);
std::optional<std::string> lone_temporary_name(std::string_view path);
// True when `entry`, a name in the directory of `path`, is one of the
// names above.
bool is_temporary_name(std::string_view path, std::string_view entry);

// Removes, while `held` keeps the file's other opens out, the temporary
// files that replacements of `path` left behind when their process died:
// a regular file of the lone name, where `held`'s share rules hold on
// POSIX and the file has a lone name;
// otherwise regular files named as temporary_name(path, pid, n) whose pid
// names no running process. A running process's stay, this one's too: its
// replacement may be under way.
void remove_stale_temporaries(const char *path, const File &held);

// The pid in `entry`, a name in the directory of `path`, when it is the
// name of one of `path`'s temporary files; the part between the pieces
// must be decimal digits and nothing else.
std::optional<unsigned long> temporary_owner(std::string_view path, std::string_view entry);
// What remove_stale_temporaries does for a resolved path, given how to
// tell whether a process runs. Only names that begin as temporary names
// of `target` are looked at further, so that an upgrade in a directory of
// many files costs one pass over the names, not a query for each.
void remove_dead_temporaries(const std::string &target, bool (*alive)(unsigned long pid));
// Where the temporary files of `target` are and how their names begin
// (the file's name and ".vorufi-tmp-").
struct TemporaryPattern {
    std::string directory, name_prefix;
};
TemporaryPattern temporary_pattern(const std::string &target);

// What a platform's attempt to create a file under a name gave.
enum class Creation { made, name_taken, failed };
// The names of this process's own for `target`, tried in turn with a
// number that counts on across the process, until `create` makes the
// file under one: that name, or nullopt when `create` failed for another
// reason than a name taken (a stale one) or a hundred names were taken.
std::optional<std::string> create_under_own_name(
    std::string_view target, unsigned long pid,
    const std::function<Creation(const std::string &name)> &create);

// What every platform's replace_file does once its temporary file is
// created: the bytes go in through the seam from position 0; false when
// the seam refuses the write step or fewer bytes went in.
bool write_replacement(ReplaceSeam &steps, File &temporary, std::span<const uint8_t> bytes);

} // namespace vorufi::platform
