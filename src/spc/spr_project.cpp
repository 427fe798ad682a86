// Project data inside a spectrum file: the project block behind the z-list
// block and the 256-byte result lines appended after it. No project
// function looks at the version; none has a binary_mode parameter.
#include "frame/describe.h"
#include "spc/layout.h"
#include "spc/sections.h"
#include "vorufi/spr.h"

#include <cstring>

namespace vorufi::spc {

static_assert(PROJECT_BLOCK_OFFSET == proj_name.offset &&
              RESULT_LINES_OFFSET == result_lines_offset && RESULT_LINE_SIZE == result_line_size &&
              RESULT_TEXT_MAX == result_text_max);

namespace {

using frame::Reader;
using frame::Row;
using frame::Writer;

// Params count from 0, the first after the path here.
constexpr Row proj_name_rows[] = {{proj_name, 0}};
constexpr Row proj_root_rows[] = {{proj_root, 0}};
constexpr Row esig_rows[] = {{esig, 0}};
constexpr Row quant_flag_rows[] = {{quant_flag, 0}};
// Name and root, then the flag reset to 0.
constexpr Row proj_data_rows[] = {{proj_name, 0}, {proj_root, 1}, {quant_flag, 2}};

constexpr Writer proj_data_writer{write_existing, proj_data_rows};
constexpr Writer quant_flag_writer{write_existing, quant_flag_rows};

// Whole lines behind the project block; a partial line at the end does
// not count.
int32_t result_lines_in(int64_t size) {
    if (size < int64_t{result_lines_offset} + result_line_size) return 0;
    int64_t lines = (size - result_lines_offset) / result_line_size;
    return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}

// The text with CR LF and a NUL behind it, in the caller's buffer. A text
// without a NUL in the buffer, or longer than a line holds, is cut to
// result_text_max characters first.
void end_result_line(char *line) {
    size_t length = strnlen(line, result_line_size);
    if (length > result_text_max) length = result_text_max;
    line[length] = '\r';
    line[length + 1] = '\n';
    line[length + 2] = '\0';
}

// ---- names for the vorufi command ----

// One 256-byte line per call of read_spr_QuantResult, as many as
// read_spr_NumQuantLines counts.
constexpr Row result_line_rows[] = {{result_lines, 0}};

constexpr frame::Section described[] = {
    {"proj_name", "read_spr_ProjName", proj_name_rows},
    {"proj_root", "read_spr_root", proj_root_rows},
    {"esig", "read_spr_esig", esig_rows},
    {"quant_flag", "read_spr_QuantFlag", quant_flag_rows},
    {.name = "result_lines", .reader = "read_spr_QuantResult", .rows = result_line_rows,
     .records_counted_by = "read_spr_NumQuantLines"},
};
static_assert(frame::well_described(described));

} // namespace

frame::Sections project_sections() { return described; }

namespace sections {
constexpr frame::Reader proj_name{read_existing, false, proj_name_rows};
constexpr frame::Reader proj_root{read_existing, false, proj_root_rows};
constexpr frame::Reader quant_flag{read_existing, false, quant_flag_rows};
constexpr frame::ReadWrite esig{{read_existing, false, esig_rows}, {write_existing, esig_rows}};
} // namespace sections

} // namespace vorufi::spc

using vorufi::frame::run;
using vorufi::frame::with_file;
using vorufi::platform::File;
namespace spc = vorufi::spc;

// By hand (= hand in src/exports.list): these pass values of their own
// (the flag) or move lines that no row describes.
extern "C" {

fi_status VORUFI_CALL write_spr_projData(const char *path, const void *name, const void *root) {
    const int16_t reset = 0;
    return run(spc::proj_data_writer, 0, path, {name, root, &reset});
}

fi_status VORUFI_CALL write_spr_QuantFlag(const char *path) {
    const int16_t set = 1;
    return run(spc::quant_flag_writer, 0, path, {&set});
}

fi_status VORUFI_CALL read_spr_NumQuantLines(const char *path, int32_t *count) {
    return with_file(spc::read_existing, path, 0, [&](File &file) {
        auto size = file.size();
        *count = size ? spc::result_lines_in(*size) : 0;
        return size ? FI_OK : FI_SIZE_FAILED;
    });
}

// A negative index names no line: the buffer stays as it was.
fi_status VORUFI_CALL read_spr_QuantResult(const char *path, void *line, int32_t index) {
    return with_file(spc::read_existing, path, 0, [&](File &file) {
        if (index < 0) return FI_OK;
        int64_t at = spc::result_lines_offset + int64_t{index} * spc::result_line_size;
        if (file.seek(at)) file.read(line, spc::result_line_size);
        return FI_OK;
    });
}

// Appended at the file's end, wherever that is. The caller's text is
// ended in its own buffer (once the file is open), and the whole buffer
// is written. A file whose end cannot be found gets nothing, rather than
// a line over its header.
fi_status VORUFI_CALL write_spr_QuantResult(const char *path, void *line) {
    return with_file(spc::write_existing, path, 0, [&](File &file) {
        char *text = static_cast<char *>(line);
        spc::end_result_line(text);
        if (file.seek_end(0) >= 0) file.write(text, spc::result_line_size);
        return FI_OK;
    });
}

} // extern "C"
