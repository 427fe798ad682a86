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

// A float as JSON: its shortest text as a number; "nan", "inf", "-inf".
Json float_json(float f);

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

    std::string type() const; // float, integer, flag, text or raw
    Json value() const;
    std::string text() const;            // the value for a person
    std::string substitute_note() const; // why it is a substitute; empty if not
};

struct SectionValues {
    const frame::Section *section;
    std::vector<FieldValue> fields;
};

// Runs the section's reader on the file; throws FileError when it fails.
SectionValues read_section(const Identified &file, const std::string &path,
                           const frame::Section &section);

// The sections named (all when `names` is empty), in the kind's order;
// UsageError for a name the kind does not have.
std::vector<const frame::Section *> select_sections(const Kind &kind,
                                                    const std::vector<std::string> &names);

} // namespace vorufi::cli
