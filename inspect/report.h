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
// it is damaged, naming the first damage.
Identified whole_file(const std::string &path, const Kind *kind);

std::vector<SectionValues> read_all(const Identified &id, const std::string &path,
                                    const std::vector<const frame::Section *> &sections);

// info_json and the sections' fields, each by its name.
Json show_json(const std::string &path, const Identified &id,
               const std::vector<SectionValues> &values);

// Two whole files of one kind, every section read from each.
struct Comparison {
    Identified a, b;
    std::vector<SectionValues> values_a, values_b;
    // For each section, the fields whose delivered bytes differ.
    std::vector<std::vector<size_t>> differing;
    size_t count = 0;
};
// FileError for a file that is not whole, or files of two kinds.
Comparison compare(const std::string &a, const std::string &b, const Kind *kind);

Json diff_json(const std::string &a, const std::string &b, const Comparison &c);

// A call of the library as a document: {"export", "arguments"}, each
// argument a number or {"zeros": n} for a buffer of n zero bytes.
Json call_json(const Call &call);

// What lays down the default file of `kind` at `path`, replacing a file
// there: {"calls": [...]}, each run on `path`. UsageError for a kind
// without a creator, FileError for a directory.
Json creation_json(const std::string &path, const Kind &kind);

// What brings a whole file to the version this release writes, as
// `vorufi upgrade` does: {"kind", "current", "path", "calls"}, the calls
// (none for a current file) run on "path", the file's full path, which a
// spectrum stores. UsageError for a kind without an upgrade.
Json upgrading_json(const std::string &path, const Kind *kind);

} // namespace vorufi::cli
