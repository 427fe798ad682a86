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
        size_t block = field->block ? field->block : bytes.size();
        for (size_t at = 0; at < bytes.size(); at += block)
            items.emplace_back(name_text(bytes.data() + at, std::min(block, bytes.size() - at)));
    } else if (element == Element::raw) {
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
    if (items.size() == 1 && !(field->count || field->block)) return items.front();
    return items;
}

std::string FieldValue::text() const {
    Json v = value();
    auto one = [](const Json &item) {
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
    if (past_end) return "not in this file: it ends before this field does";
    const frame::Gate &gate = row->gate;
    std::string when = gate.kind == frame::Gate::above
                           ? fmt::format("up to {}", float_text(gate.threshold))
                           : fmt::format("before {}", float_text(gate.threshold));
    return fmt::format("substitute: not in files {}", when);
}

namespace {

const ReaderExport &reader_of(const std::string &path, const frame::Section &section) {
    const ReaderExport *reader = find_reader(section.reader);
    size_t arguments = section.arguments.size() + (section.records_counted_by ? 1 : 0);
    if (!reader || reader->params.size() != section.rows.size() ||
        reader->arguments != arguments)
        throw FileError(
            fmt::format("{}: no reader '{}' for section {}", path, section.reader, section.name));
    return *reader;
}

// How many records a repeated section has: what its counting reader says.
int32_t records_in(const std::string &path, const frame::Section &section) {
    const ReaderExport *counter = find_reader(section.records_counted_by);
    if (!counter || counter->arguments != 0 || counter->params.size() != 1 ||
        counter->params[0] != Element::i32)
        throw FileError(fmt::format("{}: no counting reader '{}' for section {}", path,
                                    section.records_counted_by, section.name));
    int32_t count = 0;
    void *buffer = &count;
    fi_status status = counter->call(path.c_str(), nullptr, &buffer);
    if (status != FI_OK)
        throw FileError(fmt::format("{}: {} returned {}", path, section.records_counted_by,
                                    status_name(status)));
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
                           const frame::Section &section) {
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
        if (refused_as_older) break;
        if (status != FI_OK)
            throw FileError(
                fmt::format("{}: {} returned {}", path, section.reader, status_name(status)));
        if (!section.records_counted_by) {
            delivered = std::move(buffers);
            break;
        }
        for (const frame::Row &row : section.rows)
            delivered[row.param].insert(delivered[row.param].end(),
                                            buffers[row.param].begin(),
                                            buffers[row.param].begin() + row.place.width);
    }

    SectionValues out{&section, {}};
    for (size_t i = 0; i < section.rows.size(); ++i) {
        const frame::Row &row = section.rows[i];
        const frame::Place &field = row.place;
        Element element = reader->params[row.param];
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
            size_t unit = field.block ? field.block : element_size(element);
            size_t n = static_cast<size_t>(
                std::clamp<int64_t>(count, 0, static_cast<int64_t>(bytes.size() / unit)));
            bytes.resize(n * unit);
        }
        uint32_t offset = row.place.offset_for(version);
        bool past_end = offset + uint64_t{row.place.width} > file.probe.size;
        out.fields.push_back({&field, &row, element, offset, !row.gate.holds(version) || past_end,
                              std::move(bytes), past_end});
    }
    return out;
}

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
