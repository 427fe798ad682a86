/*
 * Reads one section of a file through its reader export and turns the delivered bytes into JSON or
 * display text. read_section gives the reader one buffer per row, then cuts each buffer to its
 * field's real length and keeps the raw bytes. Decoding happens later, when value() or text() is
 * called on a field. The results point into the section's rows and fields, so that description
 * must outlive them.
 */
#include "sections.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorufi::cli {
namespace {

const char *status_name(fi_status s) {
    switch (s) {
    case FI_OK: return "FI_OK";
    case FI_OPEN_FAILED: return "FI_OPEN_FAILED";
    case FI_BAD_VERSION: return "FI_BAD_VERSION";
    case FI_SIZE_FAILED: return "FI_SIZE_FAILED";
    default: return "an unknown status";
    }
}

template <class T> T element_at(const std::vector<uint8_t> &bytes, size_t i) {
    T v;
    // Copied rather than cast, because the byte buffer promises no alignment for T. The caller
    // keeps i below the number of whole elements.
    std::memcpy(&v, bytes.data() + i * sizeof v, sizeof v);
    return v;
}

// Name blocks are single-byte text; bytes above 0x7F are taken as Latin-1
// so that every name is valid UTF-8.
std::string name_text(const uint8_t *begin, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && begin[i] != 0; ++i) {
        uint8_t c = begin[i];
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

std::string hex(const uint8_t *begin, size_t n) {
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) s += fmt::format("{:02x}", begin[i]);
    return s;
}

} // namespace

Json float_json(float f) {
    // JSON numbers have no NaN or infinity, so these become strings.
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    // Through its shortest text, so that 0.4f reads 0.4 and not 0.4000000059604645.
    return std::stod(fmt::format("{}", f));
}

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
        // Without a block size the whole field is one name. If the field is empty too, the step is
        // 0, but the loop below does not run.
        size_t block = field->block ? field->block : bytes.size();
        for (size_t at = 0; at < bytes.size(); at += block)
            items.emplace_back(name_text(bytes.data() + at, std::min(block, bytes.size() - at)));
    } else if (element == Element::raw) {
        // Unblocked raw bytes are one hex string, which is empty for an empty field.
        if (!field->block) return hex(bytes.data(), bytes.size());
        for (size_t at = 0; at < bytes.size(); at += field->block)
            items.emplace_back(
                hex(bytes.data() + at, std::min<size_t>(field->block, bytes.size() - at)));
    } else {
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
    if (items.size() == 1 && !(field->count_param || field->block)) return items.front();
    // Fields with a count parameter or a block size stay a list even at one item, so their shape
    // does not change with the count.
    return items;
}

std::string FieldValue::text() const {
    Json v = value();
    auto one = [](const Json &item) {
        // Strings come out bare here, so hex and "nan" print without quotes; text fields get
        // theirs from dump(), which also escapes them.
        if (item.is_string()) return item.get<std::string>();
        if (item.is_number_float()) return fmt::format("{}", item.get<double>());
        return item.dump();
    };
    if (!v.is_array()) return field->shown == frame::Shown::text ? Json(one(v)).dump() : one(v);
    std::string s;
    for (const Json &item : v) {
        if (!s.empty()) s += ' ';
        s += field->shown == frame::Shown::text ? item.dump() : one(item);
    }
    return s;
}

std::string FieldValue::substitute_note() const {
    if (!substitute) return {};
    const frame::Gate &gate = row->gate;
    // A gate of kind above excludes its threshold, hence "up to"; for the other kinds the
    // threshold version itself has the field, hence "before".
    std::string when = gate.kind == frame::Gate::above
                           ? fmt::format("up to {}", float_text(gate.threshold))
                           : fmt::format("before {}", float_text(gate.threshold));
    return fmt::format("substitute: not in files {}", when);
}

SectionValues read_section(const Identified &file, const std::string &path,
                           const frame::Section &section) {
    const ReaderExport *reader = find_reader(section.reader);
    if (!reader || reader->params.size() != section.rows.size())
        throw FileError(
            fmt::format("{}: no reader '{}' for section {}", path, section.reader, section.name));
    // One zeroed buffer per parameter, as wide as its field.
    std::vector<std::vector<uint8_t>> buffers(section.rows.size());
    // Both vectors get their full size here, so the addresses stored below stay valid through the
    // call.
    std::vector<void *> pointers(section.rows.size());
    for (const frame::Row &row : section.rows) {
        // Parameters are numbered from 1 and the first two are binary_mode and path, so parameter
        // 3 uses buffer 0.
        auto &buffer = buffers[row.param - 3];
        // At least 4 bytes, so that a narrower count parameter can still be read as an int32_t
        // below. The zeros are what shows for anything the reader leaves unfilled.
        buffer.assign(std::max<size_t>(row.place.width, 4), 0);
        pointers[row.param - 3] = buffer.data();
    }
    // The section's own function replaces the export's call when it has one; the element types
    // still come from the export.
    auto call = section.reads_existing_file ? section.reads_existing_file : reader->call;
    fi_status status = call(path.c_str(), pointers.data());
    if (status != FI_OK)
        throw FileError(
            fmt::format("{}: {} returned {}", path, section.reader, status_name(status)));

    SectionValues out{&section, {}};
    float version = file.probe.version;
    for (size_t i = 0; i < section.rows.size(); ++i) {
        const frame::Row &row = section.rows[i];
        const frame::Field &field = section.fields[i];
        Element element = reader->params[row.param - 3];
        // A copy, not a move: a later field may still need this buffer as its count.
        std::vector<uint8_t> bytes = buffers[row.param - 3];
        // Drops the padding added to reach 4 bytes.
        bytes.resize(row.place.width);
        if (field.count_param) {
            const auto &count_buffer = buffers[field.count_param - 3];
            int64_t count = 0;
            if (reader->params[field.count_param - 3] == Element::i16) {
                count = element_at<int16_t>(count_buffer, 0);
            } else {
                count = element_at<int32_t>(count_buffer, 0);
            }
            size_t unit = field.block ? field.block : element_size(element);
            // The count comes from the file, so it is held between 0 and what the buffer has room
            // for. With 20 bytes of i16, a count of 3 keeps 6 bytes, 12 keeps all 20 and -1 keeps
            // none.
            size_t n = static_cast<size_t>(
                std::clamp<int64_t>(count, 0, static_cast<int64_t>(bytes.size() / unit)));
            bytes.resize(n * unit);
        }
        out.fields.push_back({&field, &row, element, row.place.offset_for(version),
                              !row.gate.holds(version), std::move(bytes)});
    }
    return out;
}

// The result follows the kind's own order, not that of the names, and a name given twice selects
// its section once. No names selects every section; an unknown name throws before anything is
// chosen.
std::vector<const frame::Section *> select_sections(const Kind &kind,
                                                    const std::vector<std::string> &names) {
    std::vector<const frame::Section *> all = kind.sections();
    for (const std::string &name : names) {
        if (std::none_of(all.begin(), all.end(), [&](auto *s) { return name == s->name; })) {
            std::string list;
            for (const frame::Section *s : all)
                list += (list.empty() ? "" : ", ") + std::string(s->name);
            throw UsageError(
                fmt::format("a {} has no section '{}' (it has: {})", kind.title, name, list));
        }
    }
    std::vector<const frame::Section *> chosen;
    for (const frame::Section *s : all)
        if (names.empty() || std::find(names.begin(), names.end(), s->name) != names.end())
            chosen.push_back(s);
    return chosen;
}

} // namespace vorufi::cli
