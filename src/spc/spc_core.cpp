// The spectrum file's header, channel data, parameters and channel export.
#include "frame/describe.h"
#include "spc/core.h"
#include "spc/layout.h"
#include "vorufi/spc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace vorufi::spc {

using frame::Cursor;

namespace {

// The channel area holds MAX_CHANNELS values; a count outside 0..4096,
// passed in or read from a damaged file, is held to that range so that
// neither the caller's array nor the blocks behind the area are overrun.
int16_t clamp_channel_count(int16_t count) {
    return static_cast<int16_t>(std::clamp<int>(count, 0, MAX_CHANNELS));
}

template <class T> bool read_value(Cursor &cursor, const Place &at, T &value) {
    return cursor.read(at.offset, &value, sizeof value) == sizeof value;
}

template <class T> void write_value(Cursor &cursor, const Place &at, const T &value) {
    cursor.write(at.offset, &value, sizeof value);
}

// A float in the parameters block that reads back as a default when the
// file holds zero there (or no number). Only bytes that came from the file
// are judged.
void default_block_float(uint8_t *block, size_t got, uint32_t at, float fallback) {
    if (got < at + 4) return;
    float value;
    std::memcpy(&value, block + at, 4);
    if (value == 0.0f || std::isnan(value)) std::memcpy(block + at, &fallback, 4);
}

} // namespace

fi_status stamp_header(File &file, const char *path, uint32_t header_value,
                       const void *header_value_b, const void *header_value_c) {
    Cursor cursor(file);
    frame::Window window(cursor);
    write_value(cursor, version, FORMAT_VERSION);
    write_value(cursor, Place{4, 4}, header_value);
    cursor.write(8, header_value_b, 4);
    cursor.write(12, header_value_c, 4);
    write_value(cursor, item_c, int16_t{0});
    // The name with its NUL; a longer path keeps its first 254 characters.
    char name[file_name.width];
    size_t length = std::strlen(path);
    if (length > file_name.width - 1) length = file_name.width - 2;
    std::memcpy(name, path, length);
    name[length] = '\0';
    cursor.write(file_name.offset, name, length + 1);
    return FI_OK;
}

fi_status read_channels(File &file, int16_t *channel_count_out, int32_t *values) {
    Cursor cursor(file);
    frame::Window window(cursor);
    window.fill(version.offset, channel_count.offset + channel_count.width);
    if (!frame::passes_header_check(cursor.version())) return FI_BAD_VERSION;
    int32_t offset;
    int16_t count;
    bool have_offset = read_value(cursor, data_offset, offset);
    size_t got = cursor.read(channel_count.offset, &count, sizeof count);
    if (got != sizeof count) {
        std::memcpy(channel_count_out, &count, got); // what the file held of it
        return FI_OK;
    }
    count = clamp_channel_count(count);
    *channel_count_out = count;
    // A negative offset names no place in the file: nothing is read.
    if (have_offset && offset >= 0 && count > 0)
        cursor.read(static_cast<uint32_t>(offset), values, 4 * static_cast<size_t>(count));
    return FI_OK;
}

fi_status write_channels(File &file, const int16_t *channel_count_in, const int32_t *values) {
    Cursor cursor(file);
    frame::Window window(cursor);
    int16_t count = clamp_channel_count(*channel_count_in);
    write_value(cursor, data_end, int32_t{CHANNEL_DATA_OFFSET + 4 * count});
    write_value(cursor, data_offset, int32_t{CHANNEL_DATA_OFFSET});
    write_value(cursor, channel_count, count);
    if (count > 0) cursor.write(channels.offset, values, 4 * static_cast<size_t>(count));
    return FI_OK;
}

namespace {

using frame::Row;
using frame::since;

// What the readers below deliver, parameter by parameter. A failed gate
// marks a value made from an older form of the field.
constexpr Row data_rows[] = {{channel_count, 0}, {channels, 1}};

constexpr Row parameters_rows[] = {
    {parameters_block, 0},
    {parameters_a_int, 1},
    {parameters_b_float, 2, since(parameters_b_float_since)},
    {parameters_c, 3},
    {parameters_d, 4, since(parameters_d_float_since)},
    {parameters_e, 5},
    {parameters_f, 6},
};
constexpr Row parameters2_rows[] = {
    {parameters_block, 0},
    {parameters_a_float, 1, since(parameters_a_float_since)},
    {parameters_b_float, 2, since(parameters_b_float_since)},
    {parameters_c, 3},
    {parameters_d, 4, since(parameters_d_float_since)},
    {parameters_e, 5},
    {parameters_f, 6},
};
// The gates that read_parameters and write_parameters choose a form by.
constexpr const frame::Gate &a_float = parameters2_rows[1].gate;
constexpr const frame::Gate &b_float = parameters2_rows[2].gate;
constexpr const frame::Gate &d_float = parameters2_rows[4].gate;

} // namespace

template <class A>
fi_status read_parameters(File &file, void *block, A *a, float *b, int16_t *c, float *d, void *e,
                          void *f) {
    Cursor cursor(file);
    frame::Window window(cursor);
    // The version and everything up to the end of the block in one read.
    window.fill(version.offset, parameters_block.offset + parameters_block.width);
    float v = cursor.version();
    if (!frame::passes_header_check(v)) return FI_BAD_VERSION;
    if constexpr (std::is_same_v<A, int32_t>) {
        cursor.read(parameters_a_int.offset, a, 4);
    } else if (a_float.holds(v)) {
        cursor.read(parameters_a_float.offset, a, 4);
    } else if (int32_t stored; read_value(cursor, parameters_a_int, stored)) {
        *a = static_cast<float>(stored);
    }
    int16_t b_int;
    bool have_b_int = read_value(cursor, parameters_b_int, b_int);
    cursor.read(parameters_c.offset, c, 2);
    if (d_float.holds(v)) {
        cursor.read(parameters_d.offset, d, 4);
    } else if (int32_t stored; read_value(cursor, parameters_d, stored)) {
        *d = static_cast<float>(stored);
    }
    cursor.read(parameters_e.offset, e, 4);
    cursor.read(parameters_f.offset, f, 4);
    auto *bytes = static_cast<uint8_t *>(block);
    size_t got = cursor.read(parameters_block.offset, bytes, parameters_block.width);
    default_block_float(bytes, got, block_float_20, 20.0f);
    default_block_float(bytes, got, block_float_1, 1.0f);
    if (b_float.holds(v))
        cursor.read(parameters_b_float.offset, b, 4);
    else if (have_b_int)
        *b = static_cast<float>(b_int);
    return FI_OK;
}

template <class A>
fi_status write_parameters(File &file, const void *block, const A *a, const float *b,
                           const int16_t *c, const float *d, const void *e, const void *f) {
    Cursor cursor(file);
    frame::Window window(cursor);
    float v = cursor.version(); // chooses encodings only; never refused
    if constexpr (std::is_same_v<A, int32_t>) {
        write_value(cursor, parameters_a_float, static_cast<float>(*a));
        write_value(cursor, parameters_a_int, *a);
    } else {
        write_value(cursor, parameters_a_float, *a);
        write_value(cursor, parameters_a_int, frame::truncate_i32(*a));
    }
    write_value(cursor, parameters_b_int, frame::truncate_i16(*b));
    write_value(cursor, parameters_c, *c);
    if (d_float.holds(v))
        write_value(cursor, parameters_d, *d);
    else
        write_value(cursor, parameters_d, frame::truncate_i32(*d));
    cursor.write(parameters_e.offset, e, 4);
    cursor.write(parameters_f.offset, f, 4);
    cursor.write(parameters_block.offset, block, parameters_block.width);
    if (b_float.holds(v)) write_value(cursor, parameters_b_float, *b);
    return FI_OK;
}

template fi_status read_parameters(File &, void *, int32_t *, float *, int16_t *, float *, void *,
                                   void *);
template fi_status read_parameters(File &, void *, float *, float *, int16_t *, float *, void *,
                                   void *);
template fi_status write_parameters(File &, const void *, const int32_t *, const float *,
                                    const int16_t *, const float *, const void *, const void *);
template fi_status write_parameters(File &, const void *, const float *, const float *,
                                    const int16_t *, const float *, const void *, const void *);

// Lines are gathered and written a buffer at a time; the text-mode file
// makes each LF a CR LF.
fi_status export_channels(File &text, const int32_t *values, int32_t count) {
    std::string lines;
    for (int32_t i = 0; i < count; ++i) {
        char line[32];
        int n = std::snprintf(line, sizeof line, "%d, %ld\n", i + 1, static_cast<long>(values[i]));
        lines.append(line, static_cast<size_t>(n));
        if (lines.size() >= 1 << 16) {
            text.write(lines.data(), lines.size());
            lines.clear();
        }
    }
    if (!lines.empty()) text.write(lines.data(), lines.size());
    return FI_OK;
}

// ---- names for the vorufi command ----

namespace {

constexpr frame::Section described[] = {
    {"data", "read_spc_data", data_rows},
    {"parameters", "read_spc_parameters", parameters_rows},
    {"parameters2", "read_spc_parameters2", parameters2_rows},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections described_sections() { return described; }

} // namespace vorufi::spc

using vorufi::frame::with_file;
using vorufi::platform::File;
namespace spc = vorufi::spc;

// By hand (= hand in src/exports.list): the header keeps the file's own
// name, so the creator is passed the path besides the file.
extern "C" fi_status VORUFI_CALL create_spc(uint32_t, const char *path, uint32_t header_value,
                                            const void *header_value_b,
                                            const void *header_value_c) {
    return with_file(spc::write_always, path, 0, [&](File &file) {
        return spc::stamp_header(file, path, header_value, header_value_b, header_value_c);
    });
}
