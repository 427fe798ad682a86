// The extended-scan parameter file: one record, its version at 12, made
// with defaults when a reader finds no file.
#include "frame/describe.h"
#include "tables/layout.h"
#include "tables/sections.h"
#include "vorufi/tables.h"

#include <cstring>
#include <vector>

namespace vorufi::tables {
namespace {

using frame::File;

static_assert(EXTSCAN_RECORD_SIZE == extscan_size);

constexpr frame::Row record_rows[] = {{extscan_record, 0}};

} // namespace

fi_status create_extscan(uint32_t binary_mode, const char *path, float a, uint32_t b) noexcept {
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

namespace {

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

// ---- names for the vorufi command ----

// The reader's delivery from a file that is there; a missing file stays missing.
fi_status read_existing(const char *path, void *const *buffers) {
    return frame::guarded([&] {
        auto file = frame::open(read_only, path, 1);
        if (!file) return FI_OPEN_FAILED;
        return read_record(*file, buffers[0]);
    });
}

constexpr frame::Section described[] = {
    {"record", "read_extscan_params", record_rows, read_existing},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections extscan_sections() { return described; }

fi_status read_extscan(uint32_t binary_mode, const char *path, void *out) noexcept {
    return frame::guarded([&] {
        auto file = frame::open(read_only, path, binary_mode);
        if (!file) {
            create_extscan(binary_mode, path, 3.2f, 0);
            file = frame::open(read_only, path, binary_mode);
            if (!file) return FI_OPEN_FAILED;
        }
        return read_record(*file, out);
    });
}

namespace sections {
constexpr frame::Writer extscan{read_write, record_rows};
} // namespace sections

} // namespace vorufi::tables
