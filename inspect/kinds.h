// The file kinds the command knows: how each is told from its name and
// content, created, described and (once its upgrader is here) upgraded.
#pragma once

#include "frame/describe.h"
#include "frame/kind.h"
#include "platform/file.h"
#include "readers.h"
#include "vorufi/status.h"
#include "vorufi/version.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorufi::cli {

// A file that the command could not take: one line for standard error,
// and the system's errno where the system gave the reason (else 0).
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
    FileError(const std::string &message, int system_errno)
        : std::runtime_error(message), system_errno(system_errno) {}
    int system_errno = 0;
};
// A command line that names something that does not exist (exit status 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file as identify() reads it: opened once, when first read, for the
// bytes that tell its kind.
class FileBytes {
public:
    explicit FileBytes(std::filesystem::path path) : path_(std::move(path)) {}
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;
    // All n bytes at offset; false past the end or when the file cannot be opened.
    bool read(uint64_t offset, void *into, size_t n) const;
    // The float at offset, NaN past the end; FileError when the file cannot be opened.
    float version_at(uint32_t offset) const;

private:
    bool open() const;
    std::filesystem::path path_;
    mutable std::unique_ptr<platform::File> file_;
    mutable int open_errno_ = 0; // why the open failed
    mutable bool tried_ = false;
};

using frame::SectionList;
using frame::ContentMarks;

// A kind as the command takes it: its descriptor (frame/kind.h), spelled
// out for the command's use.
struct Kind {
    std::string_view name;  // as given to --kind and `new`
    std::string_view title; // for messages
    std::span<const std::string_view> extensions;
    std::span<const SectionList> section_lists; // shown in this order
    uint32_t version_offset = 0;
    float written_version; // what this release's creators write
    bool has_upgrades;     // files older than written_version can be brought to it
    uint64_t layout_size;  // bytes of a complete current file
    bool exact_size;       // complete files are exactly layout_size long
    // The library's calls that lay down the default file, in order; none:
    // the library has no creator.
    struct Create {
        std::span<const Call> calls = {};
        explicit operator bool() const { return !calls.empty(); }
        fi_status operator()(const char *path) const; // stops at the first failure
    } create;
    // Brings the file to written_version, all or nothing, and leaves a
    // current one alone; empty for a kind without upgrades. `vorufi upgrade`
    // takes every file of a kind that has one. The file keeps its own
    // header_value (frame::write_header).
    struct Upgrade {
        const char *export_name = nullptr; // the library's upgrader
        explicit operator bool() const { return export_name != nullptr; }
        fi_status operator()(const char *path) const;
    } upgrade = {};
    float oldest_version = MIN_FORMAT_VERSION; // its readers refuse older files
    // Size and version tell such a file from the others, so that a file
    // named as another kind can be recognised as this one.
    bool told_by_content = true;
    // For kinds that share an extension: the marks that tell them apart
    // (null: any content is this kind's), and whether this kind's files
    // bear them or lack them.
    const ContentMarks *marks = nullptr;
    bool marked = true;
    // Older releases wrote no more than their version's fields: such a file
    // is whole once it holds every field that its version's readers read
    // (the rows whose gates it passes), and what lies past its end the
    // readers make up.
    bool older_files_end_at_their_fields = false;

    // The bytes that a whole file of `version` holds at least.
    uint64_t size_needed(float version) const;
    // Whether the content is this kind's beyond its size and version.
    bool content_matches(const FileBytes &file, float version) const;

    std::vector<const frame::Section *> sections() const;

    std::string no_creator_note() const; // why `new` cannot make one
    std::string no_upgrade_note() const; // why `upgrade` leaves one alone
};

// The files keep no calibration whose meaning is known: an energy axis
// drawn without one given takes this many eV per channel, and says so.
inline constexpr double default_ev_per_channel = 10.0;
// How an axis that took it says so, after "the axis is" (the command: "the
// MSA axis is"): "10 eV per channel, which the files do not say".
std::string assumed_calibration_words();

// Where every creator writes the file's header_value, which an upgrade
// keeps: the command has no other to give.
constexpr uint32_t header_value_offset = 4;
// The header_value the file holds; 0 when it is too short to hold one.
uint32_t header_value_of(const std::filesystem::path &path);

std::span<const Kind> kinds();
const Kind *kind_named(std::string_view name); // null when unknown
std::string kind_names();                      // "spc, qzf, std"

// What the command reads of a file without a reader: its size and version.
struct Probe {
    uint64_t size = 0;
    float version = 0; // NaN when the file is too short to hold one
    bool version_stored = true; // false: the file ends before its version does
    // The version in words where it is no number: "empty file", "no
    // version (too short to hold one)", "version not a number"; else empty.
    std::string version_words() const;
};

struct Identified {
    const Kind *kind;
    Probe probe;
    std::vector<std::string> damage; // empty when the file looks whole
    // How many of damage's last entries are stored values that the readers
    // deliver otherwise (a count out of its field's room): the layout is
    // whole, and `show` shows such a file with both values.
    size_t impossible_values = 0;
    bool layout_whole() const { return damage.size() == impossible_values; }
    bool current() const { return probe.version == kind->written_version; }
};

// The file's kind from `forced` (a --kind value) or its extension, checked
// against its content. Throws FileError for a file that is missing, not a
// regular file, of no known kind, or whose content is another kind's.
// `values`: also the stored counts that readers deliver otherwise (a few
// bytes read), which a check of the layout alone leaves out.
Identified identify(const std::filesystem::path &path, const Kind *forced, bool values = true);

// The shortest text that reads back as the same float ("0.61", "nan").
std::string float_text(float f);

// Why `path` cannot be opened for reading, in words: the system's reason
// (Permission denied, No such file or directory) or, when the system
// would open it, that another program holds it.
std::string unreadable_reason(const std::filesystem::path &path);
// The system's reason for errno `code`, as strerror gives it.
std::string system_reason(int code);

// What a library call that failed was doing to the file.
enum class Doing { reading, writing, creating, upgrading };
// Why a call `doing` its work on `subject` (a section's name, as "the
// spect_label reader" names it) returned `status` on `path`, in words: for
// a file that could not be opened, the system's reason as a probe of the
// path finds it now (its errno in the error), else what the status means.
FileError call_failure(const std::string &path, Doing doing, std::string_view subject,
                       fi_status status);
// The same for the library's export `export_name`, whose name and export
// list entry tell what it was doing; UsageError for a name it does not list.
FileError export_failure(const std::string &path, std::string_view export_name,
                         fi_status status);

// Whether `path`'s extension is one that a kind claims (any letter case).
bool of_known_kind(const std::filesystem::path &path);
// `a` before `b` in natural order, name by name: runs of digits compare
// as numbers ("2" before "10"), the one with fewer leading zeros first when
// their values are equal. The command's walks and the package's loads order
// files so.
bool natural_less(const std::filesystem::path &a, const std::filesystem::path &b);

// Whether the path's extension, in any case, is one of the kind's.
bool has_extension_of(const Kind &kind, const std::filesystem::path &path);
// Why a new `kind` file should not be made under `path`'s name (another
// kind's extension, which would not read back as this kind); empty when
// the name agrees or claims no kind. `force` is how the caller overrides it.
std::string name_disagreement(const Kind &kind, const std::filesystem::path &path,
                              std::string_view force);

} // namespace vorufi::cli
