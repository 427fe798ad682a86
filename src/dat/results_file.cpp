// The results file: open_dat and close_dat, and the block functions, each
// a row table run on the file of a results descriptor. Every block
// function seeks to its block itself, so their order does not matter.
#include "dat/descriptors.h"
#include "dat/layout.h"
#include "vorufi/dat.h"

#include <limits>

namespace vorufi::dat {
namespace {

using frame::File;
using frame::Row;
using frame::Rows;
using platform::DescriptorMode;

// NaN compares unequal to every number, itself included, so no version number can match this one.
constexpr float no_version = std::numeric_limits<float>::quiet_NaN();

// Param 3 is the first value after the descriptor.
constexpr Row type_rows[] = {{version, 0}, {type_a, 1}, {type_b, 2}};
// Each row pairs a place with an index into the argument list its caller builds, counted from 0 at
// the first value after the descriptor. Reordering a list without its table sends values to the
// wrong offsets.
constexpr Row parm_rows[] = {{parm_a, 0}, {parm_b, 1}, {parm_c, 2}, {parm_d, 3},
                             {parm_e, 4}, {parm_f, 5}, {parm_g, 6}};
constexpr Row xrf_parm_rows[] = {{xrf_parm_a, 0}, {xrf_parm_b, 1}, {xrf_parm_c, 2}};
constexpr Row det_type_rows[] = {{det_type_a, 0}, {det_type_b, 1}};
constexpr Row names_rows[] = {{names_a, 0}, {names_b, 1}, {names_c, 2}};
// Shared by write_dat_zlist and read_dat_zlist, so both must list count, a, b, c in this order.
constexpr Row zlist_rows[] = {{zlist_count, 0}, {zlist_a, 1}, {zlist_b, 2}, {zlist_c, 3}};
constexpr Row label_rows[] = {{label_a, 0}, {label_b, 1}};
constexpr Row first_slot_rows[] = {{inten_conc_a, 0}};
constexpr Row second_slot_rows[] = {{inten_conc_b, 1}};
// The indices start at 2 because write_dat_inten_conc passes one list for all its rows, with the
// two slot blocks at 0 and 1.
constexpr Row inten_conc_rows[] = {{inten_conc_c, 2}, {inten_conc_d, 3}, {inten_conc_e, 4}};
constexpr Row oxide_pei_rows[] = {{oxide_pei_a, 0}, {oxide_pei_b, 1}};

// Nothing is reported: a descriptor with no file moves nothing.
fi_status write_block(int32_t descriptor, Rows rows, frame::ConstArgs args) noexcept {
    return frame::guarded([&] {
        // The descriptor's lock is held until the last row is written, so two threads cannot
        // interleave their blocks on one descriptor.
        descriptors().with(descriptor, [&](File &file) {
            frame::Cursor cursor(file);
            frame::write_rows(cursor, no_version, rows, args, false);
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

uint8_t VORUFI_CALL open_dat(uint32_t binary_mode, const char *path, int32_t *descriptor,
                             uint32_t open_existing) {
    // Checked before any open, since the create mode below would truncate a file whose number
    // could not be handed back.
    if (!descriptor) return 0;
    try {
        namespace frame = vorufi::frame;
        std::unique_ptr<frame::File> file;
        // Only the low byte counts: 0x100 reads as zero and goes straight to the truncating
        // create.
        if (open_existing & 0xFFu)
            file = frame::open(frame::descriptor(DescriptorMode::read_write), path, binary_mode);
        // Kept before the second open fills `file`, because the return value tells an existing
        // file from a created one. A return of 0 means either created or failed; the caller tells
        // them apart by the descriptor, which is 0 only on failure.
        const bool existing = file != nullptr;
        if (!existing)
            file = frame::open(frame::descriptor(DescriptorMode::create_truncate_read_write), path,
                               binary_mode);
        if (!file) {
            *descriptor = 0;
            return 0;
        }
        file->seek(0);
        *descriptor = descriptors().add(std::move(file));
        return existing ? 1 : 0;
    } catch (...) {
        *descriptor = 0;
        return 0;
    }
}

void VORUFI_CALL close_dat(int32_t descriptor) {
    // No exception may cross the C boundary. A number that is 0 or already closed finds no entry
    // and does nothing.
    try {
        descriptors().close(descriptor);
    } catch (...) {
    }
}

fi_status VORUFI_CALL write_dat_type(int32_t descriptor, uint32_t type_a_value,
                                     uint32_t type_b_value) {
    // The rows take addresses, so the constant needs a variable. It goes to offset 0 ahead of the
    // caller's two values.
    const float stamp = FORMAT_VERSION;
    return write_block(descriptor, type_rows, {&stamp, &type_a_value, &type_b_value});
}

fi_status VORUFI_CALL write_dat_parm(int32_t descriptor, uint32_t a, uint32_t b, uint32_t c,
                                     uint32_t d, uint32_t e, uint32_t f, uint32_t g) {
    return write_block(descriptor, parm_rows, {&a, &b, &c, &d, &e, &f, &g});
}

fi_status VORUFI_CALL write_dat_xrf_parm(int32_t descriptor, uint32_t a, uint32_t b, uint32_t c) {
    return write_block(descriptor, xrf_parm_rows, {&a, &b, &c});
}

fi_status VORUFI_CALL write_dat_det_type(int32_t descriptor, uint32_t a, uint32_t b) {
    return write_block(descriptor, det_type_rows, {&a, &b});
}

fi_status VORUFI_CALL write_dat_names(int32_t descriptor, const void *a, const void *b,
                                      const void *c) {
    return write_block(descriptor, names_rows, {a, b, c});
}

fi_status VORUFI_CALL write_dat_zlist(int32_t descriptor, uint32_t count, const void *a,
                                      const void *b, const void *c) {
    return write_block(descriptor, zlist_rows, {&count, a, b, c});
}

fi_status VORUFI_CALL read_dat_zlist(int32_t descriptor, int16_t *count, void *a, void *b,
                                     void *c) {
    return vorufi::frame::guarded([&] {
        descriptors().with(descriptor, [&](vorufi::frame::File &file) {
            vorufi::frame::Cursor cursor(file);
            // The buffers must hold 48, 48 and 72 bytes, and count 2. With no file behind the
            // descriptor nothing is filled, yet the result is still FI_OK, so callers should set
            // the count beforehand.
            vorufi::frame::read_rows(cursor, no_version, zlist_rows, {count, a, b, c});
        });
        return FI_OK;
    });
}

fi_status VORUFI_CALL write_dat_label(int32_t descriptor, const void *a, const void *b) {
    return write_block(descriptor, label_rows, {a, b});
}

// The chosen slot, then a seek to 1280 even where the second slot ends
// there: in text mode that is where the next blocks land.
fi_status VORUFI_CALL write_dat_inten_conc(int32_t descriptor, const void *a, const void *b,
                                           const void *c, const void *d, uint32_t e,
                                           uint32_t second_slot) {
    return vorufi::frame::guarded([&] {
        descriptors().with(descriptor, [&](vorufi::frame::File &file) {
            vorufi::frame::Cursor cursor(file);
            vorufi::frame::ConstArgs args = {a, b, c, d, &e};
            // The slots lie at 1088 and 1184, 96 bytes each. Only the chosen one is written; the
            // other keeps its bytes.
            vorufi::frame::write_rows(cursor, no_version,
                                      (second_slot & 0xFFu) ? Rows(second_slot_rows)
                                                            : Rows(first_slot_rows),
                                      args, false);
            cursor.forget_position();
            vorufi::frame::write_rows(cursor, no_version, inten_conc_rows, args, false);
        });
        return FI_OK;
    });
}

fi_status VORUFI_CALL write_dat_oxide_pei(int32_t descriptor, const void *a, const void *b) {
    // The first block ends at 1568 and the second starts at 1570; the two bytes between belong to
    // write_dat_inten_conc and stay untouched here.
    return write_block(descriptor, oxide_pei_rows, {a, b});
}

} // extern "C"
