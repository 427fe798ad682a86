// The extended-scan parameter file: one record, its version at 12, made
// with defaults when a reader finds no file.
#include "frame/describe.h"
#include "tables/layout.h"
#include "vorufi/tables.h"

#include <cstring>
#include <vector>

namespace vorufi::tables {
namespace {

using frame::File;

static_assert(EXTSCAN_RECORD_SIZE == extscan_size);

constexpr frame::Row record_rows[] = {{extscan_record, 0}};
constexpr frame::Writer record_writer{read_write, record_rows};

fi_status create(uint32_t binary_mode, const char *path, float a, uint32_t b) {
    return frame::with_file(create_in_place, path, binary_mode, [&](File &file) {
        std::vector<uint8_t> image(extscan_size, 0);
        platform::MemoryFile memory(image);
        frame::Cursor record_cursor(memory);
        frame::write_defaults(record_cursor, extscan_defaults);
        record_cursor.write(extscan_a.offset, &a, extscan_a.width);
        record_cursor.write(extscan_b.offset, &b, extscan_b.width);
        frame::Cursor cursor(file);
        cursor.write(extscan_record.offset, image.data(), image.size());
        return FI_OK;
    });
}

// Bytes that a short file lacks arrive as zero.
fi_status read_record(File &file, void *out) {
    uint8_t work[extscan_size] = {};
    frame::Cursor cursor(file);
    cursor.read(extscan_record.offset, work, sizeof work);
    float version;
    std::memcpy(&version, work + extscan_version.offset, sizeof version);
    if (!frame::passes_header_check(version)) return FI_BAD_VERSION;
    std::memcpy(out, work, sizeof work);
    return FI_OK;
}

fi_status read_params(uint32_t binary_mode, const char *path, void *out) {
    return frame::guarded([&] {
        auto file = frame::open(read_only, path, binary_mode);
        if (!file) {
            create(binary_mode, path, 3.2f, 0);
            file = frame::open(read_only, path, binary_mode);
            if (!file) return FI_OPEN_FAILED;
        }
        return read_record(*file, out);
    });
}

// ---- names for the vorufi command ----

// The reader's delivery from a file that is there; a missing file stays missing.
fi_status read_existing(const char *path, void *const *buffers) {
    return frame::guarded([&] {
        auto file = frame::open(read_only, path, 1);
        if (!file) return FI_OPEN_FAILED;
        return read_record(*file, buffers[0]);
    });
}

constexpr frame::Section sections[] = {
    {"record", "read_extscan_params", record_rows, read_existing},
};
static_assert(frame::well_described(sections));

} // namespace

frame::Sections extscan_sections() { return sections; }

} // namespace vorufi::tables

// By hand (= hand in src/exports.list): the reader lays down a missing
// file first, and the writer has no reader of the same rows.
extern "C" {

fi_status VORUFI_CALL create_def_extscan_prms(uint32_t binary_mode, const char *path,
                                              float extscan_a, uint32_t extscan_b) {
    return vorufi::tables::create(binary_mode, path, extscan_a, extscan_b);
}

fi_status VORUFI_CALL read_extscan_params(uint32_t binary_mode, const char *path, void *record) {
    return vorufi::tables::read_params(binary_mode, path, record);
}

fi_status VORUFI_CALL write_extscan_params(uint32_t binary_mode, const char *path,
                                           const void *record) {
    return vorufi::frame::run(vorufi::tables::record_writer, binary_mode, path, {record});
}

} // extern "C"
