// The SEM parameter file: the default creator, the reader that lays down a
// missing or short file and brings older records up to date in memory,
// and the writer. The record moves whole, in one transfer.
#include "frame/describe.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "sem/layout.h"
#include "sem/params.h"
#include "vorufi/sem.h"

#include <bit>
#include <cstring>
#include <vector>

namespace vorufi::sem {
namespace {

using frame::File;
using platform::DescriptorMode;

static_assert(SEM_RECORD_SIZE == record_size);

using frame::create_in_place;
using frame::read_only;
constexpr frame::Opening store =
    frame::handle(platform::Access::write, platform::Disposition::open_always);

// The values read_sem_params gives a file that it has to make.
constexpr uint32_t recreated_value_a = std::bit_cast<uint32_t>(3.2f);
constexpr uint32_t recreated_value_b = 0;

bool analyzer_type_is_1() {
    auto ini = platform::fixed_path("c:\\voru32\\sys\\tnhw32.ini");
    int32_t type = ini ? platform::profile_int(ini->c_str(), "Analyzer 1", "AnalyzerType", 1) : 1;
    return type == 1;
}

// Only whether the file can be opened matters; it is not read.
bool microscope_data_file_exists() {
    auto path = platform::fixed_path("C:\\XL\\MC\\MD.TXT");
    return path && platform::open_handle(path->c_str(), platform::Access::read,
                                         platform::share_none,
                                         platform::Disposition::open_existing) != nullptr;
}

fi_status lay_down_default(uint32_t binary_mode, const char *path, uint32_t value_a,
                          uint32_t value_b) {
    bool type_1 = analyzer_type_is_1();
    return frame::with_file(create_in_place, path, binary_mode, [&](File &file) {
        std::vector<uint8_t> image(record_size, 0);
        platform::MemoryFile memory(image);
        frame::Cursor record_cursor(memory);
        frame::write_defaults(record_cursor, common_defaults);
        record_cursor.write(creator_value_a.offset, &value_a, creator_value_a.width);
        record_cursor.write(creator_value_b.offset, &value_b, creator_value_b.width);
        frame::write_defaults(record_cursor,
                              case_defaults(cases[type_1][microscope_data_file_exists()]));
        frame::Cursor cursor(file);
        cursor.write(record.offset, image.data(), record.width);
        return FI_OK;
    });
}

enum class Found { no_file, short_file, record };

// Reads the record into `work`, zero where nothing arrived.
Found read_record(uint32_t binary_mode, const char *path, uint8_t *work) {
    auto file = frame::open(read_only, path, binary_mode);
    if (!file) return Found::no_file;
    std::memset(work, 0, record_size);
    frame::Cursor cursor(*file);
    if (cursor.read(record.offset, work, record.width) == record.width) return Found::record;
    // In text mode a full record can arrive short (a CR LF pair or a Ctrl-Z
    // inside it): that record is read as it came, never replaced.
    auto size = file->size();
    return size && *size < record_size ? Found::short_file : Found::record;
}

template <class T> void put(uint8_t *work, Place at, T value) {
    std::memcpy(work + at.offset, &value, sizeof value);
}
void copy(uint8_t *work, Place to, Place from) {
    std::memcpy(work + to.offset, work + from.offset, to.width);
}

// The record as read_params hands it on: older records brought up to date
// in `work`, the file itself left as it is.
fi_status deliver(uint8_t *work, void *out) {
    float version;
    std::memcpy(&version, work + sem_version.offset, sizeof version);
    if (!(version >= SEM_MIN_VERSION)) return FI_BAD_VERSION; // also NaN, and below 0.02
    if (!(version >= fourth_pair_since)) {
        put<int32_t>(work, sem_int_i, 1);
        copy(work, pair4_low, pair3_low);
        copy(work, pair4_high, pair3_high);
    }
    if (!(version >= floats_since)) {
        put(work, sem_float_a, 128.0f);
        put(work, sem_float_b, 100.0f);
        put(work, sem_version, SEM_RECORD_VERSION);
    }
    std::memcpy(out, work, record_size);
    return FI_OK;
}

fi_status read_or_lay_down(uint32_t binary_mode, const char *path, void *out) {
    uint8_t work[record_size];
    if (read_record(binary_mode, path, work) != Found::record) {
        // Made once; a file that still holds no full record is a failure.
        lay_down_default(binary_mode, path, recreated_value_a, recreated_value_b);
        if (read_record(binary_mode, path, work) != Found::record) return FI_OPEN_FAILED;
    }
    return deliver(work, out);
}

// ---- names for the vorufi command ----

// The reader's delivery from a whole record that is there; a missing or
// short file stays missing or short.
fi_status read_existing(const char *path, void *const *buffers) {
    return frame::guarded([&] {
        uint8_t work[record_size];
        if (read_record(1, path, work) != Found::record) return FI_OPEN_FAILED;
        return deliver(work, buffers[0]);
    });
}

constexpr frame::Row record_rows[] = {{record, 0}};
constexpr frame::Section described[] = {
    {"record", "read_sem_params", record_rows, read_existing},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections described_sections() { return described; }

fi_status create_default(uint32_t binary_mode, const char *path, uint32_t value_a,
                         uint32_t value_b) noexcept {
    return frame::guarded([&] { return lay_down_default(binary_mode, path, value_a, value_b); });
}

fi_status read_params(uint32_t binary_mode, const char *path, void *out) noexcept {
    return frame::guarded([&] { return read_or_lay_down(binary_mode, path, out); });
}

// Positioning and writing are checked here, unlike elsewhere.
fi_status write_params(uint32_t binary_mode, const char *path, const void *in) noexcept {
    return frame::with_file(store, path, binary_mode, [&](File &file) {
        if (!file.seek(record.offset)) return FI_OPEN_FAILED;
        if (file.write(in, record.width) == 0) return FI_OPEN_FAILED;
        return FI_OK;
    });
}

} // namespace vorufi::sem
