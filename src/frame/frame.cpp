#include "frame/frame.h"

#include <cstring>
#include <limits>

namespace vorufi::frame {

void Fill::render(void *out) const {
    auto *dst = static_cast<uint8_t *>(out);
    if (literal) {
        std::memcpy(dst, literal, bytes);
        return;
    }
    for (uint16_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>(pattern >> (8 * (i % unit)));
}

namespace {
thread_local FileWrapper file_wrapper;
} // namespace

void set_file_wrapper(FileWrapper wrapper) { file_wrapper = wrapper; }

std::unique_ptr<File> open(const Opening &how, const char *path, uint32_t binary_mode) {
    std::unique_ptr<File> file =
        how.descriptor ? platform::open_descriptor(path, how.mode, (binary_mode & 0xFFu) != 0)
                       : platform::open_handle(path, how.access, how.share, how.disposition);
    if (file && file_wrapper.wrap) file = file_wrapper.wrap(std::move(file), file_wrapper.context);
    return file;
}

bool Cursor::place(uint32_t offset) {
    if (next_ != offset && !file_.seek(offset)) {
        next_ = -1;
        return false;
    }
    next_ = offset;
    return true;
}

float Cursor::version() {
    uint8_t bytes[4];
    size_t got = read(0, bytes, sizeof bytes);
    if (got < sizeof bytes) return std::numeric_limits<float>::quiet_NaN();
    float v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

size_t Cursor::read(uint32_t offset, void *into, size_t n) {
    if (!place(offset)) return 0;
    size_t got = file_.read(into, n);
    next_ = offset + n;
    return got;
}

size_t Cursor::write(uint32_t offset, const void *from, size_t n) {
    if (!place(offset)) return 0;
    size_t put = file_.write(from, n);
    // After a short write the file stands short of the next field: that
    // one seeks to its own place rather than land early.
    next_ = put == n ? int64_t{offset} + int64_t(n) : -1;
    return put;
}

void write_header(Cursor &cursor, float version, uint32_t header_value) {
    cursor.write(0, &version, 4);
    cursor.write(4, &header_value, 4);
}

void write_defaults(Cursor &cursor, std::span<const Default> defaults) {
    uint8_t bytes[kWidestDefault];
    for (const Default &d : defaults) {
        d.value.render(bytes);
        cursor.write(d.place.offset, bytes, d.place.width);
    }
}

fi_status read_rows(Cursor &cursor, float version, Rows rows, Args args) {
    for (const Row &row : rows) {
        void *target = args.begin()[row.param - 3];
        if (row.gate.holds(version)) {
            cursor.read(row.place.offset_for(version), target, row.place.width);
        } else {
            row.substitute.render(target);
            cursor.forget_position();
        }
    }
    return FI_OK;
}

fi_status write_rows(Cursor &cursor, float version, Rows rows, ConstArgs args,
                     bool honours_gates) {
    for (const Row &row : rows) {
        if (!honours_gates || row.gate.holds(version))
            cursor.write(row.place.offset, args.begin()[row.param - 3], row.place.width);
        else
            cursor.forget_position();
    }
    return FI_OK;
}

namespace {
bool consults_version(Rows rows) {
    for (const Row &row : rows)
        if (row.gate.consults_version() || row.place.old_offset) return true;
    return false;
}
} // namespace

fi_status read_section(File &file, const Reader &reader, Args args) {
    Cursor cursor(file);
    float version = std::numeric_limits<float>::quiet_NaN();
    if (reader.checks_header || consults_version(reader.rows)) version = cursor.version();
    if (reader.checks_header && !passes_header_check(version)) return FI_BAD_VERSION;
    return read_rows(cursor, version, reader.rows, args);
}

fi_status write_section(File &file, const Writer &writer, ConstArgs args) {
    Cursor cursor(file);
    float version = std::numeric_limits<float>::quiet_NaN();
    if (writer.honours_gates) version = cursor.version();
    return write_rows(cursor, version, writer.rows, args, writer.honours_gates);
}

} // namespace vorufi::frame
