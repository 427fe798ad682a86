/*
 * Turns the frame descriptors into one constant table of kinds and answers from it what a file is,
 * whether it is whole and why a library call on it failed. identify() is the main path: it checks
 * the path's status, picks a kind by extension and content marks, probes size and version, then
 * lists damage and, if need be, tries the file as another kind. Those looks share one FileBytes,
 * which opens the file on first read and keeps the handle. Failures come out as FileError, worded
 * by asking the system about the path after the call has failed. Kind pointers handed out point
 * into the table, so they stay valid for the whole run.
 */
#include "kinds.h"

#include "all_kinds.h"
#include "cfg/layout.h"
#include "qzf/layout.h"
#include "sem/layout.h"
#include "spc/layout.h"
#include "std/layout.h"
#include "tables/layout.h"
#include "platform/probe.h"
#include "sections.h"
#include "vorufi/vorufi.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorufi::cli {
namespace fs = std::filesystem;

namespace {

// Plain ASCII range test: it depends on no locale and takes negative char values, which
// std::isdigit may not be given.
bool digit(char c) { return c >= '0' && c <= '9'; }

// <0, 0, >0 as a is before, the same as or after b; digit runs as numbers,
// the one with fewer leading zeros first when their values are equal.
int natural_compare(std::string_view a, std::string_view b) {
    // No digit run is converted to an integer, so runs of any length compare without overflow.
    // Comparing "x10" with "x9", the runs have 2 and 1 significant digits, so "x10" comes after.
    size_t i = 0, j = 0;
    int zeros_tie = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // za and zb step over leading zeros. A run of zeros alone leaves no significant
            // digits, so "0" and "00" have equal values and differ only in the zeros tie.
            size_t za = i, zb = j;
            while (za < a.size() && a[za] == '0') ++za;
            while (zb < b.size() && b[zb] == '0') ++zb;
            size_t ea = za, eb = zb;
            while (ea < a.size() && digit(a[ea])) ++ea;
            while (eb < b.size() && digit(b[eb])) ++eb;
            if (ea - za != eb - zb) return ea - za < eb - zb ? -1 : 1;
            // Both runs have the same number of digits here, so comparing them as text gives their
            // numeric order.
            if (int c = a.substr(za, ea - za).compare(b.substr(zb, eb - zb))) return c;
            // Only the first difference in leading zeros is kept, and it decides only if all the
            // rest is equal. "a02" against "a2" sets 1, which puts "a2" first, but "a02b" still
            // sorts before "a2c".
            if (!zeros_tie && za - i != zb - j) zeros_tie = za - i < zb - j ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        // Compared as unsigned bytes, so that bytes from 0x80 up, as in UTF-8 names, sort after
        // ASCII whether or not char is signed.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // A name that is the start of the other sorts first, and this outranks the zeros tie: "a01"
    // comes before "a1b".
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return zeros_tie;
}


// Copies a descriptor's fields into the command's flat form. The spans and pointers still refer to
// the descriptor's own data, and an absent upgrader leaves both has_upgrades false and upgrade
// empty.
constexpr Kind kind_of(const frame::KindDescriptor &d) {
    return {.name = d.name,
            .title = d.title,
            .extensions = d.extensions,
            .section_lists = d.sections,
            .version_offset = d.version_offset,
            .written_version = d.written_version,
            .has_upgrades = d.upgrader != nullptr,
            .layout_size = d.size.layout,
            .exact_size = d.size.exact,
            .create = {d.creator},
            .upgrade = {d.upgrader},
            .oldest_version = d.oldest_version,
            .told_by_content = d.told_by_content,
            .marks = d.marks.by,
            .marked = d.marks.borne,
            .older_files_end_at_their_fields = d.size.older_files_end_at_their_fields};
}

// Keeps the order of frame::all_kinds, which matters: extension lookup takes the first match, and
// the lists of names and extensions come out in this order. The entries' addresses serve as
// identities in identify() and Kind::Upgrade.
constexpr auto registry = [] {
    std::array<Kind, std::size(frame::all_kinds)> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = kind_of(*frame::all_kinds[i]);
    return all;
}();

// The cast to unsigned char is required, as std::tolower has undefined behaviour for negative
// values other than EOF.
std::string lower(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The first kind of the extension whose content test the file passes.
const Kind *kind_of_extension(const fs::path &path, const FileBytes &file) {
    // The extension keeps its leading dot and is lowered here, so the table's extensions must be
    // lower case with the dot. The file is opened only once an extension matches; if that open
    // fails, version_at() throws FileError instead of the search going on.
    std::string ext = lower(path.extension().string());
    for (const Kind &kind : registry)
        for (std::string_view e : kind.extensions)
            if (e == ext && kind.content_matches(file, file.version_at(kind.version_offset)))
                return &kind;
    return nullptr;
}

// Kinds may share an extension, so each is listed once, at its first place in the table.
std::string known_extensions() {
    std::vector<std::string_view> seen;
    for (const Kind &kind : registry)
        for (std::string_view e : kind.extensions)
            if (std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
    return fmt::format("{}", fmt::join(seen, ", "));
}

// What keeps the file from being a whole one of `kind`.
std::vector<std::string> damage(const Kind &kind, const Probe &p) {
    // Size and version are judged separately, so a file can have one finding for each. An empty
    // file gets a single finding, since the others would only follow from it.
    std::vector<std::string> found;
    if (p.size == 0) return {"empty file"};
    // A NaN version counts as not older in size_needed(), so a file too short to hold its version
    // is measured against the full layout.
    if (uint64_t needed = kind.size_needed(p.version); p.size < needed)
        found.push_back(fmt::format("shorter than its layout ({} of {} bytes)", p.size, needed));
    else if (kind.exact_size && p.size > kind.layout_size)
        found.push_back(
            fmt::format("longer than its layout ({} of {} bytes)", p.size, kind.layout_size));
    // The order matters: a version that is not stored reads as NaN, so it must be caught before
    // the NaN test, and NaN before the range tests, where its comparisons would mislead.
    if (!p.version_stored)
        found.push_back("it ends before its version");
    else if (std::isnan(p.version))
        found.push_back("its version is not a number");
    else if (!(p.version >= kind.oldest_version))
        found.push_back(fmt::format("its version {} is below {}", float_text(p.version),
                                    float_text(kind.oldest_version)));
    else if (p.version > kind.written_version)
        found.push_back(fmt::format("its version {} is newer than this release writes ({})",
                                    float_text(p.version), float_text(kind.written_version)));
    return found;
}

// The sum is made in 64 bits so that a large offset cannot wrap. Throws FileError through
// version_at() when the file cannot be opened.
Probe probe(const FileBytes &file, uint64_t size, const Kind &kind) {
    return {size, file.version_at(kind.version_offset), size >= kind.version_offset + 4ull};
}

// A failed read gives 0, which the caller takes as a count in range.
template <class T> int64_t stored_integer(const FileBytes &file, uint32_t offset) {
    T v{};
    return file.read(offset, &v, sizeof v) ? v : 0;
}

// Counts the file stores outside what their fields hold (below zero, or
// more elements than the field has room for): the reader delivers another
// count than the file holds, so the file is damaged. A section is read
// only when its stored count is out of range.
std::vector<std::string> impossible_counts(const Identified &id, const std::string &path,
                                           const FileBytes &file) {
    std::vector<std::string> found;
    const float version = id.probe.version;
    for (const frame::Section *section : id.kind->sections()) {
        // Places of records read one by one are those of the first alone.
        if (section->records_counted_by) continue;
        // Rows index the reader's parameters by row.param, so a section is checked only when its
        // reader is known and has as many parameters as the section has rows.
        const ReaderExport *reader = find_reader(section->reader);
        if (!reader || reader->params.size() != section->rows.size()) continue;
        for (const frame::Row &row : section->rows) {
            if (!row.place.count) continue;
            // The count is the name of another row in the same section, and the result is used
            // without a test for the end, so a descriptor must name a row that exists there.
            auto counter = std::find_if(section->rows.begin(), section->rows.end(), [&](auto &r) {
                return std::string_view(r.place.name) == row.place.count;
            });
            uint32_t at = counter->place.offset_for(version);
            // Skips a counter that this version does not have or that lies past the file's end,
            // which can happen because identify() also checks damaged files. The sum is widened to
            // 64 bits before it is compared with the size.
            if (!counter->gate.holds(version) ||
                at + uint64_t{counter->place.width} > id.probe.size)
                continue;
            // Counters are read as signed 2- or 4-byte integers, so that a negative count shows as
            // such. Any other width gives 0 and is never reported.
            int64_t stored = counter->place.width == 2   ? stored_integer<int16_t>(file, at)
                             : counter->place.width == 4 ? stored_integer<int32_t>(file, at)
                                                         : 0;
            Element element = reader->params[row.param];
            // Room is the number of whole elements, or of blocks where the place has them: a field
            // 80 bytes wide with 4-byte elements has room for 20, so a stored 21 or -1 is reported
            // and 20 is not.
            int64_t room = row.place.width / (row.place.block ? row.place.block
                                                              : element_size(element));
            if (stored >= 0 && stored <= room) continue;
            std::string delivered = "nothing (it refuses the file)";
            try {
                // Runs the real reader to learn what it delivers for the counter. A FileError here
                // is not passed on: it leaves the wording that the reader refuses the file.
                for (FieldValue &f : read_section(id, path, *section).fields)
                    if (f.row == &*counter) {
                        f.stored.clear();
                        delivered = f.text();
                    }
            } catch (const FileError &) {
            }
            found.push_back(fmt::format("{} stores {}, outside 0..{} (what {} holds): the reader "
                                        "delivers {}",
                                        counter->place.name, stored, room, row.place.name,
                                        delivered));
        }
    }
    return found;
}

} // namespace

// Compares the last extension only, dot included, so "a.tar.spc" is tried as ".spc" and a name
// without an extension matches no kind that lists none.
bool has_extension_of(const Kind &kind, const fs::path &path) {
    std::string ext = lower(path.extension().string());
    for (std::string_view e : kind.extensions)
        if (e == ext) return true;
    return false;
}

std::span<const Kind> kinds() { return registry; }

// Emptiness is tested before the missing version, and that before NaN, because each earlier case
// would also meet the later test.
std::string Probe::version_words() const {
    if (size == 0) return "empty file";
    if (!version_stored) return "no version (too short to hold one)";
    if (std::isnan(version)) return "version not a number";
    return {};
}

std::string system_reason(int code) { return std::strerror(code); }

namespace {

// The system's reason for a failed open, and its errno (0: none given).
struct Reason {
    std::string words;
    int system_errno = 0;
};

Reason from_errno(int code) { return {system_reason(code), code}; }

// Why `path` cannot be opened (for writing, or reading): the system's
// reason, or, when the system would open it, that another program holds
// it (its share modes refuse the library's open).
Reason open_reason(const fs::path &path, bool for_writing) {
    // The probe happens after the library's failure, so it tells the path's state now. A zero code
    // means the system raises no objection, and the reason then carries no errno.
    if (int code = platform::open_error(path.c_str(), for_writing)) return from_errno(code);
    return {"held by another program"};
}

// A bare name such as "a.spc" has an empty parent path, which the access check could not use, so
// the current directory stands in.
fs::path directory_of(const fs::path &path) {
    return path.parent_path().empty() ? fs::path(".") : path.parent_path();
}

// Why no file can be made at `path`: the file there, or its directory.
Reason creation_reason(const fs::path &path) {
    // If something is already at the path, the question is why it cannot be opened for writing;
    // otherwise the directory must allow both entering and writing. An empty Reason means neither
    // explains it, and call_failure() then leaves the reason out.
    if (platform::path_status(path.c_str()).type != platform::PathType::missing)
        return open_reason(path, true);
    using platform::may_enter, platform::may_write;
    if (int code = platform::access_error(directory_of(path).c_str(), may_write | may_enter))
        return from_errno(code);
    return {};
}

// Why an upgrader could not open or replace the file.
Reason upgrade_reason(const fs::path &path) {
    using platform::may_enter, platform::may_read, platform::may_write;
    // The file is checked before its directory, because an upgrade needs both: access to the file
    // itself and a directory in which it can be replaced.
    if (int code = platform::access_error(path.c_str(), may_read | may_write))
        return {"cannot be opened for reading and writing: " + system_reason(code), code};
    if (int code = platform::access_error(directory_of(path).c_str(), may_write | may_enter))
        return {"cannot be replaced: its directory is not writable: " + system_reason(code), code};
    return {"could not be held exclusively or replaced (another program may have it open)"};
}

// Each entry is made of the macro's arguments turned into text, so the names here follow
// export_list.inc and need no separate upkeep. The entry's later arguments are dropped.
struct ListedExport {
    std::string_view name, runs;
};
constexpr ListedExport listed_exports[] = {
#define VORUFI_LISTED(name, runs, result, ...) {#name, #runs},
#include "export_list.inc"
#undef VORUFI_LISTED
};

// The section an export reads or writes, by its reader's name; else the
// export's name without its verb.
std::string subject_of(std::string_view export_name, Doing doing) {
    // Sections are known by their readers, so a writer is looked up under the matching reader's
    // name: "write_x" becomes "read_x". When doing is writing, the name must start with "write_",
    // since that many characters are cut unchecked.
    std::string reader(export_name);
    if (doing == Doing::writing) reader = "read_" + reader.substr(std::strlen("write_"));
    for (const Kind &kind : registry)
        for (const frame::Section *s : kind.sections())
            if (reader == s->reader) return s->name;
    for (std::string_view verb : {"read_", "write_", "create_"})
        if (export_name.starts_with(verb)) return std::string(export_name.substr(verb.size()));
    return std::string(export_name);
}

} // namespace

std::string unreadable_reason(const fs::path &path) { return open_reason(path, false).words; }

FileError call_failure(const std::string &path, Doing doing, std::string_view subject,
                       fi_status status) {
    // Upgrading and creating are dealt with first, because their messages name no section. Below
    // them only reading and writing are left, which is what lets one flag choose between "reader"
    // and "writer".
    if (doing == Doing::upgrading) {
        if (status != FI_OPEN_FAILED)
            return FileError(fmt::format("{}: the upgrade refused it (status {})", path, status));
        // Only a failed open is explained by probing the path; for other statuses the system has
        // no reason to give, so the error carries the status and an errno of 0.
        Reason r = upgrade_reason(path);
        return FileError(fmt::format("{}: {}", path, r.words), r.system_errno);
    }
    if (doing == Doing::creating) {
        if (status != FI_OPEN_FAILED)
            return FileError(
                fmt::format("{}: cannot be created: the creator refused it (status {})", path,
                            status));
        Reason r = creation_reason(path);
        return FileError(r.words.empty() ? fmt::format("{}: cannot be created", path)
                                         : fmt::format("{}: cannot be created: {}", path, r.words),
                         r.system_errno);
    }
    bool reading = doing == Doing::reading;
    const char *role = reading ? "reader" : "writer";
    switch (status) {
    case FI_OPEN_FAILED: {
        Reason r = open_reason(path, !reading);
        return FileError(fmt::format("{}: cannot be opened for {}: {}", path,
                                     reading ? "reading" : "writing", r.words),
                         r.system_errno);
    }
    case FI_BAD_VERSION:
        return FileError(
            fmt::format("{}: its version is one that the {} {} refuses", path, subject, role));
    case FI_SIZE_FAILED:
        return FileError(fmt::format("{}: too short for the {} {}", path, subject, role));
    default:
        return FileError(
            fmt::format("{}: the {} {} failed (status {})", path, subject, role, status));
    }
}

FileError export_failure(const std::string &path, std::string_view export_name,
                         fi_status status) {
    const ListedExport *listed = nullptr;
    for (const ListedExport &e : listed_exports)
        if (e.name == export_name) listed = &e;
    if (!listed) throw UsageError(fmt::format("no export '{}'", export_name));
    // Success is refused, since call_failure() would otherwise word it as a failure with status 0
    // or the like through its default case.
    if (status == FI_OK) throw UsageError(fmt::format("{} returned FI_OK, no failure", export_name));
    // The list's own entry is asked before the name's prefix, so an export listed as an upgrade or
    // a creation counts as one whatever it is called. A name with no telling prefix counts as a
    // reader.
    Doing doing = listed->runs == "upgrade"                                   ? Doing::upgrading
                  : listed->runs == "create" || export_name.starts_with("create_") ? Doing::creating
                  : export_name.starts_with("write_")                         ? Doing::writing
                                                                               : Doing::reading;
    return call_failure(path, doing, subject_of(export_name, doing), status);
}

bool of_known_kind(const fs::path &path) {
    for (const Kind &kind : registry)
        if (has_extension_of(kind, path)) return true;
    return false;
}

// An extension that no kind claims is no disagreement, so "x.tmp" passes for any kind. The message
// quotes the kind's first extension, so a kind needs at least one.
std::string name_disagreement(const Kind &kind, const fs::path &path, std::string_view force) {
    if (!of_known_kind(path) || has_extension_of(kind, path)) return {};
    return fmt::format("{}: {} names another kind's file, not a {} ({}); give {} to make it "
                       "under this name",
                       path.string(), path.extension().string(), kind.title,
                       kind.extensions.front(), force);
}

FileBytes::~FileBytes() = default;

// Tries once and remembers the outcome, so a failed open is not repeated and open_errno_ keeps its
// reason. The const methods change this state without a lock, so one object belongs to one thread
// at a time.
bool FileBytes::open() const {
    if (!tried_) {
        tried_ = true;
        // Within a snapshot of the file, its bytes: the looks and the
        // sections then see one moment of it.
        if (const auto *image = frame::Snapshot::of(path_.c_str()))
            file_ = std::make_unique<platform::MemoryFile>(*image);
        else
            file_ = platform::open_for_looking(path_.c_str(), open_errno_);
    }
    return file_ != nullptr;
}

// A short read returns false but may already have written part of the buffer, so callers must not
// use what it holds then.
bool FileBytes::read(uint64_t offset, void *into, size_t n) const {
    if (!open()) return false;
    return file_->seek(static_cast<int64_t>(offset)) && file_->read(into, n) == n;
}

float FileBytes::version_at(uint32_t offset) const {
    if (!open())
        throw FileError(fmt::format("{}: cannot be opened for reading: {}", path_.string(),
                                    system_reason(open_errno_)),
                        open_errno_);
    // Reads into a separate buffer so that a partial read cannot disturb the NaN; memcpy then
    // takes the bytes as a float without breaking aliasing rules.
    float version = std::numeric_limits<float>::quiet_NaN();
    uint8_t bytes[4];
    if (read(offset, bytes, 4)) std::memcpy(&version, bytes, 4);
    return version;
}

uint32_t header_value_of(const fs::path &path) {
    uint32_t header_value = 0;
    // Set to 0 again because a file that ends inside the field may have filled some of its bytes.
    // The temporary FileBytes closes the file at the end of this condition, before an upgrader
    // works on it.
    if (!FileBytes(path).read(header_value_offset, &header_value, sizeof header_value))
        header_value = 0;
    return header_value;
}

std::string Kind::no_creator_note() const {
    return fmt::format("the library makes no new {}", title);
}

std::string Kind::no_upgrade_note() const { return fmt::format("a {} has no upgrade", title); }

// The upgrader takes (binary_mode, path, header_value): the file keeps its
// own. Each kind's is looked up once, for upgrades of many files.
fi_status Kind::Upgrade::operator()(const char *path) const {
    // A function-local static is initialised once even when several threads upgrade at the same
    // time, and is only read afterwards.
    static const auto upgraders = [] {
        std::array<CallExport, registry.size()> found{};
        for (size_t i = 0; i < registry.size(); ++i)
            if (registry[i].upgrade) found[i] = find_call(registry[i].upgrade.export_name);
        return found;
    }();
    CallExport upgrader = nullptr;
    // Finds its own table entry by address, so only the table's Kind objects match. A copied Kind,
    // or an upgrader that the lookup did not find, is run by its export name instead.
    for (size_t i = 0; i < registry.size(); ++i)
        if (&registry[i].upgrade == this) upgrader = upgraders[i];
    const Argument header_value[] = {integer_argument(header_value_of(path))};
    if (!upgrader) return run_call({export_name, header_value}, path); // a copy of a kind
    return upgrader(path, std::span<const Argument>(header_value));
}

fi_status Kind::Create::operator()(const char *path) const {
    // The calls build on one file in order, so a failure returns at once and leaves what the
    // earlier calls wrote. With no calls it returns FI_OK without making anything, so test the
    // object as a bool first.
    for (const Call &call : calls)
        if (fi_status made = run_call(call, path); made != FI_OK) return made;
    return FI_OK;
}

uint64_t Kind::size_needed(float version) const {
    // Only versions from oldest_version up to, but not including, written_version may end early.
    // NaN fails both comparisons and so needs the full layout, as do versions out of range.
    bool older = version >= oldest_version && version < written_version;
    if (!older_files_end_at_their_fields || !older) return layout_size;
    // Takes the furthest end among the rows this version has, since rows need not be in file
    // order: ends at 40, 108 and 64 need 108 bytes. The result is capped at layout_size.
    uint64_t end = 0;
    for (const frame::Section *section : sections())
        for (const frame::Row &row : section->rows)
            if (row.gate.holds(version))
                end = std::max<uint64_t>(end, row.place.offset_for(version) + row.place.width);
    return std::min(end, layout_size);
}

namespace {

bool borne_by(const ContentMarks &marks, const FileBytes &file, float version) {
    const frame::Place &nonzero = marks.nonzero;
    // One buffer sized for the larger of the two marks serves both reads in turn.
    std::vector<uint8_t> bytes(std::max<size_t>(nonzero.width, marks.name.size()));
    // Either mark is enough. The nonzero bytes count only from version nonzero_since on, and a NaN
    // version fails that test, leaving the name to decide.
    if (version >= marks.nonzero_since && file.read(nonzero.offset, bytes.data(), nonzero.width) &&
        std::any_of(bytes.begin(), bytes.begin() + nonzero.width, [](uint8_t b) { return b != 0; }))
        return true;
    return file.read(marks.name_offset, bytes.data(), marks.name.size()) &&
           std::equal(marks.name.begin(), marks.name.end(), bytes.begin());
}

} // namespace

bool Kind::content_matches(const FileBytes &file, float version) const {
    // A file too short to hold the marks counts as lacking them, so it matches a kind whose files
    // are unmarked and not one whose files are marked.
    return !marks || borne_by(*marks, file, version) == marked;
}

std::vector<const frame::Section *> Kind::sections() const {
    std::vector<const frame::Section *> all;
    for (SectionList list : section_lists)
        for (const frame::Section &section : list()) all.push_back(&section);
    // Only addresses are kept, so each list must return a view of sections that outlive this call,
    // not a container of its own.
    return all;
}

// The name must match exactly, letter case included, unlike extensions.
const Kind *kind_named(std::string_view name) {
    for (const Kind &kind : registry)
        if (kind.name == name) return &kind;
    return nullptr;
}

std::string kind_names() {
    std::string list;
    for (const Kind &kind : registry) list += (list.empty() ? "" : ", ") + std::string(kind.name);
    return list;
}

std::string float_text(float f) {
    // Handled apart because fmt would print a NaN with its sign bit set as "-nan".
    if (std::isnan(f)) return "nan";
    return fmt::format("{}", f);
}

Identified identify(const fs::path &path, const Kind *forced, bool values) {
    // One look at the path and, once a kind is in question, one open read from throughout.
    const platform::PathStatus st = platform::path_status(path.c_str());
    if (st.type == platform::PathType::missing)
        throw FileError(fmt::format("{}: {}", path.string(), system_reason(st.error)), st.error);
    // Directories and other special files are turned away before anything is opened, as opening
    // something like a pipe could block.
    if (st.type == platform::PathType::directory)
        throw FileError(fmt::format("{}: is a directory", path.string()));
    if (st.type != platform::PathType::regular)
        throw FileError(fmt::format("{}: not a regular file", path.string()));
    FileBytes file(path);
    const Kind *kind = forced ? forced : kind_of_extension(path, file);
    if (!kind)
        throw FileError(fmt::format(
            "{}: cannot tell its kind from the name (known extensions: {}); give --kind",
            path.string(), known_extensions()));
    const uint64_t size = st.size;
    Identified id{kind, probe(file, size, *kind), {}};
    id.damage = damage(*kind, id.probe);
    if (id.damage.empty()) {
        // The layout is whole here, so every finding is an impossible count and impossible_values
        // equals the size of damage, which is what layout_whole() tests.
        if (values) id.damage = impossible_counts(id, path.string(), file);
        id.impossible_values = id.damage.size();
        return id;
    }
    // Whole as another kind, whose content test it passes too: the name (or
    // --kind) is wrong, not the file; unless the kinds share the extension,
    // when the file is the other's (kinds with content tests that exclude
    // each other never get here: kind_of_extension() chose by them).
    for (const Kind &other : registry) {
        // Kinds that size and version do not set apart are passed over, since a match with one of
        // them would prove nothing.
        if (&other == kind || !other.told_by_content) continue;
        Probe as_other = probe(file, size, other);
        if (!damage(other, as_other).empty() || !other.content_matches(file, as_other.version))
            continue;
        // The kind is switched silently only when it came from the name and the name fits the
        // other kind too. A forced kind is the caller's explicit choice, so a mismatch there is an
        // error.
        if (!forced && has_extension_of(other, path))
            return Identified{&other, as_other, {}};
        throw FileError(fmt::format("{}: holds a {} (version {}, {} bytes), not a {}",
                                    path.string(), other.title, float_text(as_other.version),
                                    as_other.size, kind->title));
    }
    std::vector<std::string> counts;
    if (values) counts = impossible_counts(id, path.string(), file);
    // Counts must go last, because impossible_values refers to the final entries of damage. One
    // layout finding and two counts give 3 against 2, so layout_whole() is false.
    id.damage.insert(id.damage.end(), counts.begin(), counts.end());
    id.impossible_values = counts.size();
    return id;
}

bool natural_less(const fs::path &a, const fs::path &b) {
    auto ia = a.begin(), ib = b.begin();
    // Goes component by component, so a directory's contents stay together and a separator is
    // never weighed against a name's characters. A path that is the start of the other comes
    // first, and equal paths give false, as a sort's ordering requires.
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib)
        if (int c = natural_compare(ia->native(), ib->native())) return c < 0;
    return ia == a.end() && ib != b.end();
}

std::string assumed_calibration_words() {
    return fmt::format("{} eV per channel, which the files do not say", default_ev_per_channel);
}

} // namespace vorufi::cli
