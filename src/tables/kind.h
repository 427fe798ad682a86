// The table files, one kind each: see frame/kind.h.
#pragma once

#include "frame/kind.h"
#include "tables/layout.h"
#include "vorufi/tables.h"

namespace vorufi::tables::kind {

// No name is given to these files anywhere else: one of the command's own each.
inline constexpr std::string_view energy_extensions[] = {".eng"};
inline constexpr std::string_view oxide_extensions[] = {".oxd"};
inline constexpr std::string_view pei_extensions[] = {".pei"};
inline constexpr std::string_view extscan_extensions[] = {".xsp"};

inline constexpr frame::SectionList energy_sections[] = {tables::energy_sections};
inline constexpr frame::SectionList oxide_sections[] = {tables::oxide_sections};
inline constexpr frame::SectionList pei_sections[] = {tables::pei_sections};
inline constexpr frame::SectionList extscan_sections[] = {tables::extscan_sections};

inline constexpr frame::Argument no_header_value[] = {frame::integer_argument(0)};
inline constexpr frame::Argument empty_oxide_table[] = {frame::zeros_argument(OXIDE_TABLE_SIZE)};
inline constexpr frame::Argument extscan_creation[] = {frame::real_argument(3.2f),
                                                       frame::integer_argument(0)};
// Its creator lays down the header alone; the table written after it
// (all zero) makes the file whole.
inline constexpr frame::Call oxide_creator[] = {{"create_oxide", no_header_value},
                                                {"write_oxide_table", empty_oxide_table}};
inline constexpr frame::Call pei_creator[] = {{"create_pei", no_header_value}};
inline constexpr frame::Call extscan_creator[] = {{"create_def_extscan_prms", extscan_creation}};

constexpr uint32_t end_of(frame::Place p) { return p.offset + p.width; }

} // namespace vorufi::tables::kind

namespace vorufi::tables {

// The tables' files are complete once their last block is there; what lies
// beyond it is not theirs, so size and version tell them from nothing else.
inline constexpr frame::KindDescriptor energy_kind{
    .name = "eng",
    .title = "energy table",
    .extensions = kind::energy_extensions,
    .sections = kind::energy_sections,
    .size = {.layout = kind::end_of(entry_map)},
    .told_by_content = false,
};

inline constexpr frame::KindDescriptor oxide_kind{
    .name = "oxide",
    .title = "oxide table",
    .extensions = kind::oxide_extensions,
    .sections = kind::oxide_sections,
    .size = {.layout = kind::end_of(oxide_table)},
    .told_by_content = false,
    .creator = kind::oxide_creator,
};

inline constexpr frame::KindDescriptor pei_kind{
    .name = "pei",
    .title = "pei table",
    .extensions = kind::pei_extensions,
    .sections = kind::pei_sections,
    .size = {.layout = pei_file_size},
    .told_by_content = false,
    .creator = kind::pei_creator,
};

// The record as read_extscan_params would make it.
inline constexpr frame::KindDescriptor extscan_kind{
    .name = "extscan",
    .title = "extended-scan parameter file",
    .extensions = kind::extscan_extensions,
    .sections = kind::extscan_sections,
    .version_offset = extscan_version.offset,
    .written_version = EXTSCAN_VERSION,
    .size = {.layout = extscan_size, .exact = true},
    .creator = kind::extscan_creator,
};

} // namespace vorufi::tables
