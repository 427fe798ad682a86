// The standards file as a kind: see frame/kind.h.
#pragma once

#include "frame/kind.h"
#include "std/layout.h"

namespace vorufi::standards::kind {

// Describes a standards file by constants that one descriptor gathers: the extension, the
// sections, the exact size and a creator call whose header value is 0.
inline constexpr std::string_view extensions[] = {".std"};
inline constexpr frame::SectionList sections[] = {described_sections};
inline constexpr frame::Argument no_header_value[] = {frame::integer_argument(0)};
inline constexpr frame::Call creator[] = {{"create_def_std", no_header_value}};

} // namespace vorufi::standards::kind

namespace vorufi::standards {

// The layout fixes the size: std_values ends at 128 + 960 = 1088 bytes.
inline constexpr frame::KindDescriptor standards_kind{
    .name = "std",
    .title = "standards file",
    .extensions = kind::extensions,
    .sections = kind::sections,
    .size = {.layout = default_file_size, .exact = true},
    .creator = kind::creator,
};

} // namespace vorufi::standards
