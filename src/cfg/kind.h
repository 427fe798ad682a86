// The two configuration kinds: see frame/kind.h.
#pragma once

#include "cfg/layout.h"
#include "frame/kind.h"

namespace vorufi::cfg::kind {

// Both are named .cfg (the CSP creator's own name is "Vev100.cfg").
inline constexpr std::string_view extensions[] = {".cfg"};
inline constexpr frame::SectionList sections[] = {described_sections};
inline constexpr frame::SectionList csp_sections[] = {cfg::csp_sections, described_sections};

// A CSP file holds evch in bytes 10..13, which a standard file from 0.5 on
// leaves zero; before 0.5 those bytes start the standard file's old name
// slot, and a CSP file is told by the name its creator writes at 3929,
// which upgrades carry.
inline constexpr frame::ContentMarks csp_marks{evch, 0.5f, cfg_name.offset, csp_cfg_name};

inline constexpr frame::Argument no_header_value[] = {frame::integer_argument(0)};
inline constexpr frame::Call creator[] = {{"create_def_cfg", no_header_value}};
inline constexpr frame::Call csp_creator[] = {{"csp_create_def_cfg", no_header_value}};

} // namespace vorufi::cfg::kind

namespace vorufi::cfg {

inline constexpr frame::KindDescriptor configuration_kind{
    .name = "cfg",
    .title = "configuration file",
    .extensions = kind::extensions,
    .sections = kind::sections,
    .version_offset = version.offset,
    .size = {.layout = default_file_size, .older_files_end_at_their_fields = true},
    .marks = {.by = &kind::csp_marks, .borne = false},
    .creator = kind::creator,
    .upgrader = "cfg_update",
};

// The CSP creator stops at 5209 bytes; an upgrade gives the standard length.
inline constexpr frame::KindDescriptor csp_kind{
    .name = "csp",
    .title = "CSP configuration file",
    .extensions = kind::extensions,
    .sections = kind::csp_sections,
    .version_offset = version.offset,
    .size = {.layout = csp_default_file_size, .older_files_end_at_their_fields = true},
    .marks = {.by = &kind::csp_marks, .borne = true},
    .creator = kind::csp_creator,
    .upgrader = "csp_cfg_update",
};

} // namespace vorufi::cfg
