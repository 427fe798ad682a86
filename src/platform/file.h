// The narrow file interface that all file-kind code is written against.
// Only src/platform talks to the operating system; a section moves bytes
// through a File, so the same code runs on a real file or on an image of
// one in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorufi::platform {

// A positioned byte stream. Transfers report what they moved; the frame
// ignores that on purpose, because the file formats were defined by
// unchecked I/O (a short file leaves the caller's bytes as they were).
class File {
public:
    virtual ~File() = default;
    // Absolute position; false (and the position unchanged) if refused.
    virtual bool seek(int64_t offset) = 0;
    // Position relative to the end; the new absolute position, or -1.
    virtual int64_t seek_end(int64_t offset) = 0;
    // Fills at most n leading bytes of buf and touches none beyond them.
    virtual size_t read(void *buf, size_t n) = 0;
    // Writing past the end extends the file; the gap reads back as zeros.
    virtual size_t write(const void *buf, size_t n) = 0;
    virtual std::optional<int64_t> size() = 0;
    // True when bytes change as they move (text mode): where a field lands
    // then depends on the fields before it, so fields move one at a time.
    virtual bool translates() const { return false; }
    // True when the share rules this open was made with are in force
    // against other opens (false where the filesystem takes no locks, and
    // for memory).
    virtual bool share_rules_hold() const { return false; }
};

// Descriptor access: the runtime's descriptor calls. Opens of this style
// share the file with every other open.
enum class DescriptorMode {
    read,            // existing file only
    write,           // existing file only; nothing truncated
    read_write,      // existing file only
    create,          // read-write; created when missing, never truncated
    create_truncate, // write; created, or emptied
    create_truncate_read_write, // read-write; created, or emptied
};

// Handle access: the system file API, always binary.
enum class Access { read = 1, write = 2, read_write = 3 };
enum class Disposition { open_existing, open_always, create_always };
enum Share : unsigned { share_none = 0, share_read = 1, share_write = 2 };

// Null, or the open file. A null path fails like a missing file.
std::unique_ptr<File> open_descriptor(const char *path, DescriptorMode mode, bool binary);
std::unique_ptr<File> open_handle(const char *path, Access access, unsigned share,
                                  Disposition disposition);

// ---- replacing a file's content in one step ----

// The steps of a replacement (each platform takes them in its own order).
enum class ReplaceStep { create, write, keep_permissions, flush, rename };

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

// Environment lookup, made at every call (nothing is cached).
std::optional<std::string> environment(const char *name);

// The profile-integer lookup of an INI file: section and key compared
// without regard to case; the default when the file, section or key is
// missing; otherwise the leading decimal number of the value (0 if none).
int32_t profile_int(const char *ini_path, const char *section, const char *key,
                    int32_t fallback);

// Where one of the library's fixed Windows paths ("c:\\xl\\mc\\md.txt")
// lives: under $VORUFI_DRIVE_C when that is set (drive dropped, '\\' made
// '/', case kept); as written on Windows; nowhere (nullopt) elsewhere.
std::optional<std::string> fixed_path(std::string_view windows_path);

// ---- portable pieces, shared by the platforms and tested on their own ----

// The profile-integer rules applied to the text of an INI file.
int32_t profile_int_in_text(std::string_view text, std::string_view section,
                            std::string_view key, int32_t fallback);

// The fixed-path mapping with the drive directory given.
std::string map_fixed_path(std::string_view windows_path, std::string_view drive_c);

// A file held in memory; the image grows as it is written.
class MemoryFile final : public File {
public:
    explicit MemoryFile(std::vector<uint8_t> &image) : image_(image) {}
    bool seek(int64_t offset) override;
    int64_t seek_end(int64_t offset) override;
    size_t read(void *buf, size_t n) override;
    size_t write(const void *buf, size_t n) override;
    std::optional<int64_t> size() override { return static_cast<int64_t>(image_.size()); }

private:
    std::vector<uint8_t> &image_;
    int64_t pos_ = 0;
};

// Text mode over a binary file, as the Windows runtime does it: every LF
// written is stored as CR LF; on reading, CR LF is delivered as LF and a
// Ctrl-Z ends the data until the next seek. Positions stay byte positions.
class TextModeFile final : public File {
public:
    explicit TextModeFile(std::unique_ptr<File> raw) : raw_(std::move(raw)) {}
    bool seek(int64_t offset) override;
    int64_t seek_end(int64_t offset) override;
    size_t read(void *buf, size_t n) override;
    size_t write(const void *buf, size_t n) override;
    std::optional<int64_t> size() override { return raw_->size(); }
    bool translates() const override { return true; }
    bool share_rules_hold() const override { return raw_->share_rules_hold(); }

private:
    std::unique_ptr<File> raw_;
    int64_t pos_ = 0;         // byte position in the raw file
    bool at_ctrl_z_ = false;  // a Ctrl-Z was met; reads deliver nothing
};

} // namespace vorufi::platform
