// The header-only creator and the exports that do nothing.
#include "frame/frame.h"
#include "vorufi/frame.h"

namespace vorufi::frame {
namespace {

// Three exports share one helper that opens a file, stamps a version and the caller's value into
// its header, and stops there. The create mode makes a missing file but never truncates one that
// exists, so calling a creator on a full file rewrites its header and leaves the later bytes in
// place. The remaining exports touch no file at all.
fi_status create_header(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return with_file(descriptor(platform::DescriptorMode::create), path, binary_mode,
                     [&](File &file) {
                         Cursor cursor(file);
                         // The version is the constant that KindDescriptor uses as its default
                         // written_version, so the two stay in step. No result of the write is
                         // looked at: once this lambda runs, it returns FI_OK.
                         write_header(cursor, FORMAT_VERSION, header_value);
                         return FI_OK;
                     });
}

} // namespace
} // namespace vorufi::frame

using vorufi::frame::create_header;

extern "C" {

// This and the next two exports differ only in name; a change to create_header reaches all three.
fi_status VORUFI_CALL create_cfg(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return create_header(binary_mode, path, header_value);
}
fi_status VORUFI_CALL create_oxide(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return create_header(binary_mode, path, header_value);
}
fi_status VORUFI_CALL create_std(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return create_header(binary_mode, path, header_value);
}

// The CSP analyzer keeps its spectra elsewhere, and the spectrum file has
// no peak-to-background section: these accept anything and do nothing.
#define VORUFI_NOOP(name, ...)                                                                  \
    fi_status VORUFI_CALL name(__VA_ARGS__) { return FI_OK; }

// The parameters are unnamed, so no pointer is read or written: a null or missing path still gives
// FI_OK, and output buffers keep what the caller had in them.
VORUFI_NOOP(create_csp, uint32_t, const char *, void *, void *, void *)
VORUFI_NOOP(csp2csv, const char *, void *, int32_t)
VORUFI_NOOP(csp_update, uint32_t, const char *, void *)
VORUFI_NOOP(read_csp_data, uint32_t, const char *, void *, void *)
VORUFI_NOOP(read_csp_disp_labels, uint32_t, const char *, void *, void *, void *, void *)
VORUFI_NOOP(read_csp_mdx_parm, uint32_t, const char *, void *, void *)
VORUFI_NOOP(read_csp_parameters, uint32_t, const char *, void *, void *, void *, void *, void *,
            void *, void *)
VORUFI_NOOP(read_csp_peak_to_back, uint32_t, const char *, void *, void *)
VORUFI_NOOP(read_csp_spect_label, uint32_t, const char *, void *)
VORUFI_NOOP(read_csp_xrf_parm, uint32_t, const char *, void *, void *, void *, void *)
VORUFI_NOOP(read_spc_peak_to_back, uint32_t, const char *, void *, void *)
VORUFI_NOOP(write_csp_data, uint32_t, const char *, void *, void *)
VORUFI_NOOP(write_csp_disp_labels, uint32_t, const char *, void *, void *, void *, void *)
VORUFI_NOOP(write_csp_mdx_parm, uint32_t, const char *, void *, void *)
VORUFI_NOOP(write_csp_parameters, uint32_t, const char *, void *, void *, void *, void *, void *,
            void *, void *)
VORUFI_NOOP(write_csp_peak_to_back, uint32_t, const char *, void *, void *)
VORUFI_NOOP(write_csp_spect_label, uint32_t, const char *, void *)
VORUFI_NOOP(write_csp_xrf_parm, uint32_t, const char *, void *, void *, void *, void *)
VORUFI_NOOP(write_spc_peak_to_back, uint32_t, const char *, void *, void *)

} // extern "C"
