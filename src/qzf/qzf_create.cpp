// The two quantification creators: the bare header, or the header and
// every default of the layout.
#include "qzf/layout.h"
#include "qzf/sections.h"
#include "vorufi/qzf.h"

namespace vorufi::qzf {

static_assert(QZF_DEFAULT_FILE_SIZE == default_file_size);

// Never truncates: an existing file keeps every byte that is not written.
fi_status create(uint32_t binary_mode, const char *path, uint32_t header_value_in,
                 bool with_defaults) {
    return frame::with_file(create_in_place, path, binary_mode, [&](frame::File &file) {
        frame::Cursor cursor(file);
        frame::write_header(cursor, QZF_FORMAT_VERSION, header_value_in);
        if (with_defaults) frame::write_defaults(cursor, defaults);
        return FI_OK;
    });
}

} // namespace vorufi::qzf
