// Comma-separated result rows: cells of fixed-width slots joined by ", "
// into one text, written with one write call however long it is.
#include "dat/descriptors.h"
#include "dat/layout.h"
#include "vorufi/dat.h"

#include <cstring>
#include <string>

namespace vorufi::dat {
namespace {

enum class Ending { row_end, separator_after_last };

// A cell ends at its NUL, or with its slot when it has none.
size_t cell_length(const char *cell, size_t width) {
    const void *nul = std::memchr(cell, 0, width);
    return nul ? static_cast<size_t>(static_cast<const char *>(nul) - cell) : width;
}

std::string assemble(int32_t count_slot, const void *cells, size_t width, Ending ending) {
    const auto count = static_cast<int16_t>(static_cast<uint32_t>(count_slot) & 0xFFFFu);
    const auto *slot = static_cast<const char *>(cells);
    constexpr size_t separator_length = sizeof separator - 1;
    std::string row;
    size_t length = 1;
    for (int16_t i = 0; i < count; ++i)
        length += cell_length(slot + i * width, width) + separator_length;
    row.reserve(length);
    for (int16_t i = 0; i < count; ++i) {
        const char *cell = slot + i * width;
        row.append(cell, cell_length(cell, width));
        if (ending == Ending::separator_after_last || i + 1 < count)
            row.append(separator, separator_length);
    }
    if (ending == Ending::row_end) row.push_back(row_end);
    return row;
}

fi_status write_row(int32_t descriptor, int32_t count, const void *cells, Ending ending) noexcept {
    return frame::guarded([&] {
        descriptors().with(descriptor, [&](frame::File &file) {
            std::string row = assemble(count, cells, cell_width, ending);
            if (!row.empty()) file.write(row.data(), row.size());
        });
        return FI_OK;
    });
}

} // namespace
} // namespace vorufi::dat

using namespace vorufi::dat;

// By hand (= hand in src/exports.list): these work on an open results
// descriptor, not on a file named by a path.
extern "C" {

fi_status VORUFI_CALL write_results_data(int32_t descriptor, int32_t count, const void *cells) {
    return write_row(descriptor, count, cells, Ending::row_end);
}

fi_status VORUFI_CALL write_results_nocr(int32_t descriptor, int32_t count, const void *cells) {
    return write_row(descriptor, count, cells, Ending::separator_after_last);
}

fi_status VORUFI_CALL write_xrf_csv_data(const char *path, uint32_t create_new, int32_t count,
                                         const void *cells) {
    const bool fresh = (create_new & 0xFFu) != 0;
    const auto how = vorufi::frame::handle(
        vorufi::platform::Access::write,
        fresh ? vorufi::platform::Disposition::create_always
              : vorufi::platform::Disposition::open_existing);
    return vorufi::frame::with_file(how, path, 0, [&](vorufi::frame::File &file) {
        // Where the end cannot be found, the row is not written at all
        // rather than over the file's first bytes.
        if (!fresh && file.seek_end(0) < 0) return FI_OK;
        std::string row = assemble(count, cells, xrf_cell_width, Ending::row_end);
        file.write(row.data(), row.size());
        return FI_OK;
    });
}

} // extern "C"
