// The quantification settings file as a kind: see frame/kind.h.
#pragma once

#include "frame/kind.h"
#include "qzf/layout.h"

namespace vorufi::qzf::kind {

// Describes the settings file as compile-time data: the small arrays here feed settings_kind,
// which adds the version and the exact layout size.
inline constexpr std::string_view extensions[] = {".qzf"};
// Names the function, not its result: the table itself is defined in qzf_sections.cpp, so its
// contents are not available to a constant here.
inline constexpr frame::SectionList sections[] = {described_sections};
inline constexpr frame::Argument no_header_value[] = {frame::integer_argument(0)};
inline constexpr frame::Call creator[] = {{"create_def_qzf", no_header_value}};

} // namespace vorufi::qzf::kind

namespace vorufi::qzf {

inline constexpr frame::KindDescriptor settings_kind{
    .name = "qzf",
    .title = "quantification settings file",
    .extensions = kind::extensions,
    .sections = kind::sections,
    .written_version = QZF_FORMAT_VERSION,
    .size = {.layout = default_file_size, .exact = true},
    .creator = kind::creator,
};

} // namespace vorufi::qzf
