/*
 * Runs a section's reader over a file and turns the delivered bytes into values that read as text
 * or JSON. read_section checks the reader against the section's table, calls it once or record by
 * record, cuts counted fields to their count and builds a FieldValue for each row. That value then
 * works from its own copy of the bytes: value() builds the JSON, text() mostly words that JSON for
 * a person, and note() says why a value is a substitute or null. Text bytes reach UTF-8 through
 * decoded_text. select_sections settles beforehand which sections are wanted.
 */
#include "sections.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vorufi::cli {
namespace {

// Why a reader failed on the file, in words.
FileError failure(const std::string &path, const frame::Section &section, fi_status s) {
    return call_failure(path, Doing::reading, section.name, s);
}

// Copies the bytes out, since a byte vector promises no alignment for T. The index counts
// elements, not bytes: i = 2 with int16_t reads bytes 4 and 5. The caller keeps (i + 1) *
// sizeof(T) within the vector.
template <class T> T element_at(const std::vector<uint8_t> &bytes, size_t i) {
    T v;
    std::memcpy(&v, bytes.data() + i * sizeof v, sizeof v);
    return v;
}

// Takes the code as valid: callers pass a byte from 0x80 up, a table entry or what utf8_sequence
// accepted. 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string &s, uint32_t code) {
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        s += static_cast<char>(0xE0 | (code >> 12));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (code >> 18));
        s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void append_escaped(std::string &s, uint8_t byte) { s += fmt::format("\\x{:02x}", byte); }

// Code page 1252 at 0x80..0x9F (0: no character there); the rest is Latin-1.
constexpr uint16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of the well-formed UTF-8 sequence at `at` (its code in *code),
// 0 when it is not one: no overlong forms, surrogates or codes past U+10FFFF.
size_t utf8_sequence(const uint8_t *at, size_t left, uint32_t *code) {
    uint8_t lead = at[0];
    // 0x80..0xBF can only continue a sequence, and 0xC0 and 0xC1 could only begin overlong forms,
    // so these leads give 0. The check of n against left comes before any further byte is read.
    size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || lead > 0xF4 || n > left) return 0;
    // Keeps the lead's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07 for
    // four.
    uint32_t c = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((at[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (at[i] & 0x3F);
    }
    // Indexed by sequence length. It catches the overlong forms the lead byte alone does not show:
    // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach.
    constexpr uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < lowest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *code = c;
    return n;
}


// A text in double quotes for a person: a quote and control characters
// escaped (\\" and \\xNN), all else as it is.
std::string quoted(const std::string &text) {
    std::string s = "\"";
    for (char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass the test for
        // less than 0x20 and be escaped.
        auto u = static_cast<unsigned char>(c);
        if (c == '"')
            s += "\\\"";
        else if (u < 0x20 || u == 0x7F)
            s += fmt::format("\\x{:02x}", u);
        else
            s += c;
    }
    return s + "\"";
}

} // namespace

std::string hex(const uint8_t *begin, size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s(2 * n, '0');
    for (size_t i = 0; i < n; ++i) {
        s[2 * i] = digits[begin[i] >> 4];
        s[2 * i + 1] = digits[begin[i] & 15];
    }
    return s;
}

Encoding encoding_named(std::string_view name) {
    std::string plain;
    // "ISO-8859-1" becomes iso88591 and "UTF_8" becomes utf8 before the comparison. The cast
    // matters because tolower is undefined for negative values other than EOF.
    for (char c : name)
        if (c != '-' && c != '_')
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (plain == "cp1252" || plain == "windows1252") return Encoding::cp1252;
    if (plain == "utf8") return Encoding::utf8;
    if (plain == "latin1" || plain == "iso88591") return Encoding::latin1;
    throw UsageError(fmt::format("unknown encoding '{}' (known: {})", name, encoding_names));
}

std::string quoted_text(const std::string &text) { return quoted(text); }

// Goes byte by byte, except that a well-formed UTF-8 sequence is taken whole. Bytes with no
// character in the encoding are escaped rather than dropped, so bad input never makes this fail.
std::string decoded_text(const uint8_t *begin, size_t n, Encoding encoding, bool whole) {
    std::string s;
    for (size_t i = 0; i < n;) {
        uint8_t c = begin[i];
        if (c == 0 && !whole) break;
        if (c == 0) {
            append_escaped(s, c);
        } else if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (encoding == Encoding::utf8) {
            uint32_t code = 0;
            // When the sequence is malformed, just its lead is escaped and decoding resumes at the
            // next byte: E2 41 gives \xe2 and then A.
            if (size_t len = utf8_sequence(begin + i, n - i, &code)) {
                append_utf8(s, code);
                i += len;
                continue;
            }
            append_escaped(s, c);
        } else if (encoding == Encoding::cp1252 && c < 0xA0) {
            // 0x80 maps to U+20AC; 0x81 has a 0 in the table and comes out as \x81.
            if (uint16_t code = cp1252_high[c - 0x80])
                append_utf8(s, code);
            else
                append_escaped(s, c);
        } else {
            // Here the byte is its own code point, as in Latin-1: 0xE9 becomes U+00E9, written C3
            // A9.
            append_utf8(s, c);
        }
        ++i;
    }
    return s;
}

std::string non_finite_words(float f) {
    if (std::isnan(f)) return "not a number";
    if (std::isinf(f)) return f > 0 ? "infinite" : "minus infinite";
    return {};
}

Json float_json(float f) {
    if (!std::isfinite(f)) return nullptr;
    // Through its shortest text, so that 0.4f reads 0.4 and not 0.4000000059604645.
    return std::stod(fmt::format("{}", f));
}

// How the field is shown outranks how it is stored, so a flag kept in an integer element is still
// a "flag". The element decides only for as_typed.
std::string FieldValue::type() const {
    switch (field->shown) {
    case frame::Shown::flag: return "flag";
    case frame::Shown::text: return "text";
    case frame::Shown::as_typed: break;
    }
    switch (element) {
    case Element::f32: return "float";
    case Element::raw: return "raw";
    default: return "integer";
    }
}

Json FieldValue::value() const {
    std::vector<Json> items;
    if (field->shown == frame::Shown::text) {
        // Without a block the whole field is one text. If no bytes were delivered the step is 0,
        // but the loop then never starts and the value is an empty array.
        size_t block = field->block ? field->block : bytes.size();
        for (size_t at = 0; at < bytes.size(); at += block)
            items.emplace_back(
                decoded_text(bytes.data() + at, std::min(block, bytes.size() - at), encoding));
    } else if (element == Element::raw) {
        // Unblocked raw bytes are a single hex string, even when there are none; with a block, a
        // shorter last piece is kept as it is.
        if (!field->block) return hex(bytes.data(), bytes.size());
        for (size_t at = 0; at < bytes.size(); at += field->block)
            items.emplace_back(
                hex(bytes.data() + at, std::min<size_t>(field->block, bytes.size() - at)));
    } else {
        // A tail shorter than one element is left out: 10 bytes of floats give 2 items.
        size_t n = bytes.size() / element_size(element);
        for (size_t i = 0; i < n; ++i) {
            switch (element) {
            case Element::i16: items.emplace_back(element_at<int16_t>(bytes, i)); break;
            case Element::i32: items.emplace_back(element_at<int32_t>(bytes, i)); break;
            case Element::f32: items.push_back(float_json(element_at<float>(bytes, i))); break;
            default:
                if (field->shown == frame::Shown::flag)
                    items.emplace_back(bytes[i] != 0);
                else
                    items.emplace_back(bytes[i]);
            }
        }
    }
    // A field of one element (or a counted field) is shown as that element.
    if (items.size() == 1 && !(field->count || field->block)) return items.front();
    // Counted and blocked fields stay arrays even with one item, so their JSON shape does not
    // change with the count.
    return items;
}

std::string FieldValue::text() const {
    std::string s;
    if (element == Element::f32 && field->shown == frame::Shown::as_typed) {
        // In words where JSON has no number: nan, inf.
        for (size_t i = 0; i < bytes.size() / 4; ++i) {
            if (i) s += ' ';
            s += float_text(element_at<float>(bytes, i));
        }
    } else {
        // Everything but plain floats is worded from its JSON, so the two forms agree. Decoded
        // text gets quotes, hex strings stay bare, and numbers and booleans are dumped.
        Json v = value();
        auto one = [&](const Json &item) {
            if (field->shown == frame::Shown::text && item.is_string())
                return quoted(item.get<std::string>());
            if (item.is_string()) return item.get<std::string>();
            return item.dump();
        };
        if (!v.is_array()) {
            s = one(v);
        } else {
            for (const Json &item : v) {
                if (!s.empty()) s += ' ';
                s += one(item);
            }
        }
    }
    // A delivered count of 40 where the file holds 900 reads "40 (stored: 900)".
    if (std::string was = stored_text(); !was.empty()) s += " (stored: " + was + ")";
    return s;
}

std::string FieldValue::stored_text() const {
    if (stored.empty()) return {};
    FieldValue as_stored = *this;
    as_stored.bytes = stored;
    // text() calls this method again, so the copy must have no stored bytes or the two would
    // recurse without end.
    as_stored.stored.clear();
    return as_stored.text();
}

std::string FieldValue::non_finite_note() const {
    if (element != Element::f32) return {};
    std::vector<size_t> odd;
    for (size_t i = 0; i < bytes.size() / 4; ++i)
        if (!std::isfinite(element_at<float>(bytes, i))) odd.push_back(i);
    if (odd.empty()) return {};
    // The same case in which value() gives a bare element instead of an array, so no index is
    // named.
    if (!field->count && !field->block && bytes.size() == 4)
        return fmt::format("{}: JSON has no such number, so the value is null",
                           non_finite_words(element_at<float>(bytes, 0)));
    // Indexes count from 0 and match positions in the JSON array: NaN in the first and third
    // floats lists "0, 2".
    std::string list;
    for (size_t i : odd) {
        if (!list.empty()) list += ", ";
        list += std::to_string(i);
    }
    return fmt::format("element{} {} not finite (not a number or infinite): JSON has no such "
                       "number, so {} null",
                       odd.size() == 1 ? "" : "s", list, odd.size() == 1 ? "it is" : "they are");
}

std::string FieldValue::note() const {
    std::string a = substitute_note(), b = non_finite_note();
    return a.empty() ? b : b.empty() ? a : a + "; " + b;
}

std::string FieldValue::substitute_note() const {
    if (!substitute) return {};
    // Comes before the gate, because read_section also marks a field as substitute for running
    // past the end when its gate holds, and the version wording would then mislead.
    if (past_end) return "not in this file: it ends before this field does";
    const frame::Gate &gate = row->gate;
    // For an above gate the files named include the threshold version; for other kinds they stop
    // short of it.
    std::string when = gate.kind == frame::Gate::above
                           ? fmt::format("up to {}", float_text(gate.threshold))
                           : fmt::format("before {}", float_text(gate.threshold));
    return fmt::format("substitute: not in files {}", when);
}

namespace {

const ReaderExport &reader_of(const std::string &path, const frame::Section &section) {
    const ReaderExport *reader = find_reader(section.reader);
    // A repeated section's reader takes one more argument, the record index, which read_section
    // puts last. Matching the parameter count to the rows matters too, as buffers are sized by
    // rows but indexed by parameter.
    size_t arguments = section.arguments.size() + (section.records_counted_by ? 1 : 0);
    if (!reader || reader->params.size() != section.rows.size() ||
        reader->arguments != arguments)
        throw FileError(
            fmt::format("{}: no reader '{}' for section {}", path, section.reader, section.name));
    return *reader;
}

// How many records a repeated section has: what its counting reader says.
int32_t records_in(const std::string &path, const frame::Section &section) {
    // The counter must take no arguments and deliver a single i32, because the call passes a null
    // argument list and lets it write straight into count.
    const ReaderExport *counter = find_reader(section.records_counted_by);
    if (!counter || counter->arguments != 0 || counter->params.size() != 1 ||
        counter->params[0] != Element::i32)
        throw FileError(fmt::format("{}: no counting reader '{}' for section {}", path,
                                    section.records_counted_by, section.name));
    int32_t count = 0;
    void *buffer = &count;
    fi_status status = counter->call(path.c_str(), nullptr, &buffer);
    if (status != FI_OK)
        throw failure(path, section, status);
    // A negative count becomes 0, so the record loop does not run.
    return std::max(count, 0);
}

// The parameter that delivers the count of a counted field.
uint8_t counting_param(const frame::Section &section, const frame::Place &field) {
    for (const frame::Row &row : section.rows)
        if (std::string_view(row.place.name) == field.count) return row.param;
    throw FileError(fmt::format("section {}: no field {}", section.name, field.count));
}

} // namespace

SectionValues read_section(const Identified &file, const std::string &path,
                           const frame::Section &section, Encoding encoding) {
    const ReaderExport *reader = &reader_of(path, section);
    int32_t records = section.records_counted_by ? records_in(path, section) : 1;
    std::vector<uint32_t> arguments(section.arguments.begin(), section.arguments.end());
    if (section.records_counted_by) arguments.push_back(0);
    // Per parameter, the records delivered one after another.
    std::vector<std::vector<uint8_t>> delivered(section.rows.size());
    float version = file.probe.version;
    bool refused_as_older = false;
    for (int32_t record = 0; record < records; ++record) {
        // One zeroed buffer per parameter, as wide as its field.
        std::vector<std::vector<uint8_t>> buffers(section.rows.size());
        std::vector<void *> pointers(section.rows.size());
        for (const frame::Row &row : section.rows) {
            auto &buffer = buffers[row.param];
            // At least 4 bytes even for a narrower field; the surplus is cut off below, where the
            // field's width is applied.
            buffer.assign(std::max<size_t>(row.place.width, 4), 0);
            pointers[row.param] = buffer.data();
        }
        if (section.records_counted_by) arguments.back() = static_cast<uint32_t>(record);
        fi_status status =
            section.reads_existing_file
                ? section.reads_existing_file(path.c_str(), pointers.data())
                : reader->call(path.c_str(), arguments.data(), pointers.data());
        // A section that came after the file's version, whose reader refuses
        // the file rather than substitute: shown empty, each field marked.
        refused_as_older =
            status == FI_BAD_VERSION && version >= MIN_FORMAT_VERSION &&
            std::none_of(section.rows.begin(), section.rows.end(),
                         [&](const frame::Row &row) { return row.gate.holds(version); });
        // Must precede the status check, which would throw for FI_BAD_VERSION. If even one row's
        // gate holds for this version, the refusal counts as a real failure.
        if (refused_as_older) break;
        if (status != FI_OK)
            throw failure(path, section, status);
        if (!section.records_counted_by) {
            delivered = std::move(buffers);
            break;
        }
        // Appends exactly the field's width, not the padded buffer, so that records lie back to
        // back: three records of a 2-byte field make 6 bytes, not 12.
        for (const frame::Row &row : section.rows)
            delivered[row.param].insert(delivered[row.param].end(),
                                            buffers[row.param].begin(),
                                            buffers[row.param].begin() + row.place.width);
    }

    // The result keeps pointers to the section and its rows, so the section must outlive it.
    SectionValues out{&section, {}};
    for (size_t i = 0; i < section.rows.size(); ++i) {
        const frame::Row &row = section.rows[i];
        const frame::Place &field = row.place;
        Element element = reader->params[row.param];
        // Copied, not moved: a later row may still need these bytes as its count.
        std::vector<uint8_t> bytes = delivered[row.param];
        if (refused_as_older)
            bytes.clear();
        else if (!section.records_counted_by)
            bytes.resize(row.place.width);
        if (field.count && !refused_as_older) {
            uint8_t counter = counting_param(section, field);
            const auto &count_buffer = delivered[counter];
            int64_t count = 0;
            if (reader->params[counter] == Element::i16) {
                count = element_at<int16_t>(count_buffer, 0);
            } else {
                count = element_at<int32_t>(count_buffer, 0);
            }
            // The count is in blocks where the field has them, else in elements. It is held to
            // what fits: 64 bytes of 4-byte elements have room for 16, so a count of 300 gives 16
            // and a negative one gives 0.
            size_t unit = field.block ? field.block : element_size(element);
            size_t n = static_cast<size_t>(
                std::clamp<int64_t>(count, 0, static_cast<int64_t>(bytes.size() / unit)));
            bytes.resize(n * unit);
        }
        uint32_t offset = row.place.offset_for(version);
        // Added in 64 bits, so that an offset near the top of 32 bits cannot wrap round and seem
        // to lie inside the file.
        bool past_end = offset + uint64_t{row.place.width} > file.probe.size;
        out.fields.push_back({&field, &row, element, offset, !row.gate.holds(version) || past_end,
                              std::move(bytes), past_end, encoding, {}});
    }
    // Counts as the file stores them, where the reader delivers another
    // (one out of its field's room); records read one by one aside.
    if (!section.records_counted_by && !refused_as_older) {
        // Opened at the first counting field that needs it and shared by the rest, so a section
        // without one does not open the file here.
        std::optional<FileBytes> stored_in;
        for (FieldValue &f : out.fields) {
            bool counts = std::any_of(section.rows.begin(), section.rows.end(), [&](auto &r) {
                return r.place.count && std::string_view(r.place.count) == f.field->name;
            });
            // A substitute's bytes do not come from its offset in this file, so comparing them
            // with what lies there would mean nothing.
            if (!counts || f.substitute) continue;
            if (!stored_in) stored_in.emplace(path);
            std::vector<uint8_t> held(f.bytes.size());
            // A failed read leaves stored empty, which reads the same as no difference.
            if (stored_in->read(f.offset, held.data(), held.size()) && held != f.bytes)
                f.stored = std::move(held);
        }
    }
    return out;
}

std::vector<const frame::Section *> select_sections(const Kind &kind,
                                                    const std::vector<std::string> &names) {
    std::vector<const frame::Section *> all = kind.sections();
    // Every name is checked before any section is chosen, so one unknown name fails the whole
    // request.
    for (const std::string &name : names) {
        if (std::none_of(all.begin(), all.end(), [&](auto *s) { return name == s->name; })) {
            std::string list;
            for (const frame::Section *s : all)
                list += (list.empty() ? "" : ", ") + std::string(s->name);
            throw UsageError(
                fmt::format("a {} has no section '{}' (it has: {})", kind.title, name, list));
        }
    }
    // Walks the kind's list rather than the names, which gives the kind's order and takes a
    // section once even if it was named twice.
    std::vector<const frame::Section *> chosen;
    for (const frame::Section *s : all)
        if (names.empty() || std::find(names.begin(), names.end(), s->name) != names.end())
            chosen.push_back(s);
    return chosen;
}

} // namespace vorufi::cli
