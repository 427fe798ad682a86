// The documents that `vorufi info`, `show` and `diff` give with --json,
// which the C interface hands out as they are.
#pragma once

#include "kinds.h"
#include "sections.h"

#include <string>
#include <vector>

namespace vorufi::cli {

Json info_json(const std::string &path, const Identified &id);

// The file of `kind` (null: told by its name) and whole; FileError when
// it is damaged, naming the first damage (stored values that the readers
// deliver otherwise aside: such a file is shown with both).
// `values` as identify() takes it.
Identified whole_file(const std::string &path, const Kind *kind, bool values = true);

std::vector<SectionValues> read_all(const Identified &id, const std::string &path,
                                    const std::vector<const frame::Section *> &sections,
                                    Encoding encoding = default_encoding);

struct ReadOptions {
    Encoding encoding = default_encoding;
    // A damaged file too: every section that it holds whole, the others cut.
    bool partial = false;
    bool no_sections = false; // only the file's kind, version, size and damage
};

// A section that a partial read left out, and why.
struct Cut {
    const frame::Section *section;
    std::string reason;
};

// The sections named (all when `names` is empty) of a file as `show` reads it.
struct Reading {
    Identified id;
    std::vector<SectionValues> values;
    std::vector<Cut> cut;
};
// FileError for a file that is not whole (with `partial`: one that cannot
// be identified), UsageError for a section name the kind has not.
Reading read_file(const std::string &path, const Kind *kind, const std::vector<std::string> &names,
                  const ReadOptions &options);

// info_json and the sections' fields, each by its name; with `partial`,
// "partial": true and "cut": [{"section", "reason"}].
Json show_json(const std::string &path, const Identified &id,
               const std::vector<SectionValues> &values);
Json show_json(const std::string &path, const Reading &reading, bool partial);

// Two whole files of one kind, every section read from each.
struct Comparison {
    Identified a, b;
    std::vector<SectionValues> values_a, values_b;
    // For each section, the fields whose delivered bytes differ.
    std::vector<std::vector<size_t>> differing;
    size_t count = 0;
    bool versions_differ() const;
    bool sizes_differ() const { return a.probe.size != b.probe.size; }
    bool same() const { return count == 0 && !sizes_differ() && !versions_differ(); }
};

// How a field differs, as diff --json gives it: {"a", "b"} for a single
// value (and "stored": {"a", "b"} for texts that read the same but whose
// bytes past the NUL differ); {"ranges": [{"at", "a", "b"}]} for raw
// bytes, each a run of differing bytes (hex); {"elements": [{"index",
// "a", "b"}]} for arrays, only the differing elements (and "count":
// {"a", "b"} when they hold different numbers of them).
Json field_difference(const FieldValue &a, const FieldValue &b);
// The same for a person: lines, each without its indent.
std::vector<std::string> difference_lines(const FieldValue &a, const FieldValue &b);
// FileError for a file that is not whole, or files of two kinds.
Comparison compare(const std::string &a, const std::string &b, const Kind *kind,
                   Encoding encoding = default_encoding);

Json diff_json(const std::string &a, const std::string &b, const Comparison &c);

// A call of the library as a document: {"export", "arguments"}, each
// argument a number or {"zeros": n} for a buffer of n zero bytes.
Json call_json(const Call &call);

// What lays down the default file of `kind` at `path`, replacing a file
// there: {"calls": [...]}, each run on `path`. UsageError for a kind
// without a creator, FileError for a directory.
Json creation_json(const std::string &path, const Kind &kind, bool force = false);

// What brings a whole file to the version this release writes, as
// `vorufi upgrade` does: {"kind", "current", "path", "calls"}, the calls
// (none for a current file) run on "path", the file's full path, which a
// spectrum stores. UsageError for a kind without an upgrade.
Json upgrading_json(const std::string &path, const Kind *kind);

// One file brought to the version this release writes, as `vorufi
// upgrade` takes it: through its kind's upgrader, all or nothing, the
// file keeping its own header_value and storing its full path
// (platform::full_path), which a path too long for the field cuts short.
struct FileUpgrade {
    enum class Outcome { upgraded, would_upgrade, current, refused } outcome;
    // Why it was refused (a kind without upgrade, damage, a version the
    // upgrade left); else the versions, "0.5 to 0.61".
    std::string note;
    std::string warning; // what the upgrade could not keep whole
};
// With `dry_run`, only what would be done. FileError for a file that
// cannot be taken or upgraded (its message begins with the path).
FileUpgrade upgrade_file(const std::string &path, bool dry_run = false);

} // namespace vorufi::cli
