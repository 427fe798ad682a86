// The spectrum file's small sections: labels, XRF and MDX words, the z
// list, the analyzer type, the escape-removed word and the stored name.
// Row tables for the engine; the display labels, the z list and the
// analyzer type judge what they read and are written out here.
#include "frame/describe.h"
#include "spc/layout.h"
#include "spc/sections.h"
#include "vorufi/spc.h"

#include <cstring>

namespace vorufi::spc {
namespace {

using frame::Cursor;
using frame::Reader;
using frame::Row;
using frame::since;
using frame::Writer;

constexpr Row spect_label_rows[] = {{spect_label, 0}};

// Files before 0.11 have no labels (read_disp_labels); the writer writes
// them whatever the version.
constexpr Row disp_label_rows[] = {
    {disp_label_count, 0, since(disp_labels_since)},
    {disp_label_text, 1, since(disp_labels_since)},
    {disp_label_a, 2, since(disp_labels_since)},
    {disp_label_b, 3, since(disp_labels_since)},
};

constexpr Row xrf_rows[] = {
    {xrf_a, 0, since(xrf_since), frame::i16(45)},
    {xrf_b, 1, since(xrf_since), frame::i16(45)},
    {xrf_c, 2, since(xrf_since), frame::f32(10.0f)},
    {xrf_d, 3, since(xrf_since), frame::i16(0)},
};

constexpr Row mdx_rows[] = {
    {mdx_a, 0, since(mdx_since), frame::i32(0)},
    {mdx_b, 1, since(mdx_since), frame::i32(0)},
};

// The flag, then the list: written by write_spc_zlist in this order.
constexpr Row z_list_rows[] = {
    {z_list_flag, 0}, {z_list_count, 1}, {z_list_a, 2}, {z_list_b, 3},
};
// The list as read_spc_zlist delivers it, without the flag.
constexpr Row z_list_read_rows[] = {
    {z_list_count, 0, since(z_list_since)},
    {z_list_a, 1, since(z_list_since)},
    {z_list_b, 2, since(z_list_since)},
};

// Before 0.56 the reader gives a default of its own (read_analyzer).
constexpr Row analyzer_type_rows[] = {{analyzer_type, 0, since(analyzer_type_since)}};

// No header check: NaN and versions below 0.02 count as old and give 0.
constexpr Row escape_removed_rows[] = {
    {escape_removed, 0, since(escape_removed_since), frame::i16(0)},
};

// read_spc_filename has no binary_mode: the buffer follows the path.
constexpr Row file_name_rows[] = {{file_name, 0}};

// A count that the file may hold only in part: what it holds replaces the
// leading bytes of the caller's value, as any other field read.
int16_t read_count(Cursor &cursor, const Place &at, const int16_t *caller) {
    int16_t count;
    std::memcpy(&count, caller, sizeof count);
    cursor.read(at.offset, &count, sizeof count);
    return count;
}

} // namespace

namespace sections {
constexpr frame::ReadWrite spect_label{{read_existing, true, spect_label_rows},
                                       {write_existing, spect_label_rows}};
constexpr frame::ReadWrite xrf{{read_existing, true, xrf_rows}, {write_existing, xrf_rows}};
constexpr frame::ReadWrite mdx{{read_existing, true, mdx_rows}, {write_existing, mdx_rows}};
constexpr Reader escape_removed{read_existing, false, escape_removed_rows};
constexpr Reader file_name{read_existing, false, file_name_rows};
} // namespace sections

fi_status read_spect_label(File &file, void *label) {
    return frame::read_section(file, sections::spect_label.read, {label});
}
fi_status write_spect_label(File &file, const void *label) {
    return frame::write_section(file, sections::spect_label.write, {label});
}

// Below 0.11, or with a count outside 1..10, there are no labels: the
// count becomes 0 and the arrays stay as they were.
fi_status read_disp_labels(File &file, int16_t *count_out, void *texts, int16_t *a, void *b) {
    Cursor cursor(file);
    float v = cursor.version();
    if (!frame::passes_header_check(v)) return FI_BAD_VERSION;
    int16_t count = 0;
    if (disp_label_rows[0].gate.holds(v)) {
        count = read_count(cursor, disp_label_count, count_out);
        if (count >= 1 && count <= max_disp_labels)
            frame::read_rows(cursor, v, std::span(disp_label_rows).subspan(1),
                             {count_out, texts, a, b});
        else
            count = 0;
    }
    std::memcpy(count_out, &count, sizeof count);
    return FI_OK;
}
// The count, then all three arrays whatever it is.
fi_status write_disp_labels(File &file, const int16_t *count, const void *texts, const int16_t *a,
                            const void *b) {
    return frame::write_section(file, Writer{write_existing, disp_label_rows}, {count, texts, a, b});
}

fi_status read_xrf(File &file, int16_t *a, int16_t *b, float *c, int16_t *d) {
    return frame::read_section(file, sections::xrf.read, {a, b, c, d});
}
fi_status write_xrf(File &file, const int16_t *a, const int16_t *b, const float *c,
                    const int16_t *d) {
    return frame::write_section(file, sections::xrf.write, {a, b, c, d});
}

fi_status read_mdx(File &file, void *a, void *b) {
    return frame::read_section(file, sections::mdx.read, {a, b});
}
fi_status write_mdx(File &file, const void *a, const void *b) {
    return frame::write_section(file, sections::mdx.write, {a, b});
}

// Three steps in turn, so a version strictly between 0.55 and 0.56 leaves
// the caller's value as it was.
fi_status read_analyzer(File &file, int32_t *type) {
    Cursor cursor(file);
    float v = cursor.version();
    if (!frame::passes_header_check(v)) return FI_BAD_VERSION;
    if (v <= analyzer_type_default_1_up_to) *type = 1;
    if (v < analyzer_type_default_0_below) *type = 0;
    frame::read_rows(cursor, v, analyzer_type_rows, {type});
    return FI_OK;
}
fi_status write_analyzer(File &file, const int32_t *type) {
    return frame::write_section(file, Writer{write_existing, analyzer_type_rows}, {type});
}

// The list counts only from 0.58 and with the flag at 1. Entries from the
// count to 47 read as zero. A negative count (a damaged file) means no
// list: the count becomes 0 and the arrays stay as they were.
fi_status read_z_list(File &file, int16_t *count_out, int16_t *a, int16_t *b) {
    Cursor cursor(file);
    float v = cursor.version();
    int16_t count = 0;
    if (z_list_read_rows[0].gate.holds(v)) {
        int32_t flag = 0;
        cursor.read(z_list_flag.offset, &flag, sizeof flag);
        if (flag == 1) {
            count = read_count(cursor, z_list_count, count_out);
            if (count >= 0) {
                frame::read_rows(cursor, v, std::span(z_list_read_rows).subspan(1),
                                 {count_out, a, b});
                for (int16_t i = count; i < z_list_entries; ++i) a[i] = b[i] = 0;
            } else {
                count = 0;
            }
        }
    }
    std::memcpy(count_out, &count, sizeof count);
    return FI_OK;
}

// ---- names for the vorufi command ----

namespace {

constexpr frame::Section described[] = {
    {"spect_label", "read_spc_spect_label", spect_label_rows},
    {"xrf", "read_spc_xrf_parm", xrf_rows},
    {"escape_removed", "read_escape_removed", escape_removed_rows},
    {"analyzer_type", "read_analyzer_type", analyzer_type_rows},
    {"mdx", "read_spc_mdx_parm", mdx_rows},
    {"disp_labels", "read_spc_disp_labels", disp_label_rows},
    {"file_name", "read_spc_filename", file_name_rows},
    {"z_list", "read_spc_zlist", z_list_read_rows},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections label_sections() { return described; }

} // namespace vorufi::spc

namespace spc = vorufi::spc;

// By hand (= hand in src/exports.list): each passes a value of its own
// in place of, or beside, the caller's.
extern "C" {

// The count comes by value (its low 16 bits); the flag is always set.
fi_status VORUFI_CALL write_spc_zlist(uint32_t, const char *path, int32_t count, const int16_t *a,
                                      const int16_t *b) {
    const int32_t flag = 1;
    const auto count16 = static_cast<int16_t>(count);
    return vorufi::frame::run(vorufi::frame::Writer{spc::update_existing, spc::z_list_rows}, 0,
                              path, {&flag, &count16, a, b});
}

// The flag comes by value; its low 16 bits are stored.
fi_status VORUFI_CALL write_escape_removed(uint32_t, const char *path, int32_t flag) {
    const auto flag16 = static_cast<int16_t>(flag);
    return vorufi::frame::run(vorufi::frame::Writer{spc::write_existing, spc::escape_removed_rows},
                              0, path, {&flag16});
}

} // extern "C"
