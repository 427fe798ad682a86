// A file's sections as their readers deliver them, and how each field's
// value reads as text and as JSON.
#pragma once

#include "kinds.h"
#include "readers.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vorufi::cli {

using Json = nlohmann::ordered_json;

// A float as JSON: its shortest text as a number; null for NaN and the
// infinities, which JSON has not (where one is shown, a note says which).
Json float_json(float f);
// "not a number", "infinite" or "minus infinite"; empty for a finite float.
std::string non_finite_words(float f);

// How stored text bytes are shown. The bytes are kept as they are; those
// that do not decode are shown as \xNN.
enum class Encoding : uint8_t {
    cp1252, // code page 1252, which the workstation writes
    utf8,   // archives written on Linux
    latin1,
};
// From "cp1252", "utf-8" or "latin-1" (case and the dash aside); UsageError else.
Encoding encoding_named(std::string_view name);
inline constexpr const char *encoding_names = "cp1252, utf-8, latin-1";
// What text is shown in, and written in by the Python package, unless
// told otherwise: the workstation's own code page.
inline constexpr Encoding default_encoding = Encoding::cp1252;
inline constexpr const char *default_encoding_name = "cp1252";
// The bytes up to the first NUL (all of them with `whole`) as UTF-8 text;
// with `whole`, each NUL too is shown as \x00.
std::string decoded_text(const uint8_t *begin, size_t n, Encoding encoding, bool whole = false);
// The bytes as lower-case hex digits, two a byte.
std::string hex(const uint8_t *begin, size_t n);
// A text for a person, in double quotes, its quotes and control characters
// escaped (\" and \xNN) and nothing else, so that \xNN reads as it is.
std::string quoted_text(const std::string &text);

struct FieldValue {
    const frame::Place *field; // its name and how it reads
    const frame::Row *row;
    Element element;
    uint32_t offset;            // where this file keeps it
    bool substitute;            // the gate failed: a fixed or older-form value
    std::vector<uint8_t> bytes; // as delivered (only the counted elements)
    // The field ends past the end of the file (a shorter kind of a longer
    // layout): the reader delivered none of it, or not all. Also a substitute.
    bool past_end = false;
    Encoding encoding = default_encoding; // how text fields are shown
    // A count that the file stores otherwise than the reader delivers (an
    // impossible one, out of its field's room): the stored bytes; else empty.
    std::vector<uint8_t> stored;

    std::string type() const; // float, integer, flag, text or raw
    Json value() const;
    std::string text() const;            // the value for a person
    std::string substitute_note() const; // why it is a substitute; empty if not
    // Which elements JSON shows as null (NaN, infinite floats); empty if none.
    std::string non_finite_note() const;
    std::string stored_text() const; // the stored value for a person; empty if none
    // Both notes, "; " between; empty when there is neither.
    std::string note() const;
};

struct SectionValues {
    const frame::Section *section;
    std::vector<FieldValue> fields;
};

// Runs the section's reader on the file; throws FileError when it fails.
SectionValues read_section(const Identified &file, const std::string &path,
                           const frame::Section &section,
                           Encoding encoding = default_encoding);

// The sections named (all when `names` is empty), in the kind's order;
// UsageError for a name the kind does not have.
std::vector<const frame::Section *> select_sections(const Kind &kind,
                                                    const std::vector<std::string> &names);

} // namespace vorufi::cli
