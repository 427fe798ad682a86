// The spectrum file as a kind: see frame/kind.h.
#pragma once

#include "frame/kind.h"
#include "spc/layout.h"

namespace vorufi::spc::kind {

inline constexpr std::string_view extensions[] = {".spc"};
inline constexpr frame::SectionList sections[] = {described_sections, label_sections,
                                                  analysis_sections, project_sections};
// create_spc's header_value and two counts, each a zero that it reads.
inline constexpr frame::Argument creation[] = {
    frame::integer_argument(0), frame::zeros_argument(4), frame::zeros_argument(4)};
inline constexpr frame::Call creator[] = {{"create_spc", creation}};

} // namespace vorufi::spc::kind

namespace vorufi::spc {

inline constexpr frame::KindDescriptor spectrum_kind{
    .name = "spc",
    .title = "spectrum file",
    .extensions = kind::extensions,
    .sections = kind::sections,
    // A spectrum is whole once its file name is stored; the blocks behind
    // it come and go with the writers.
    .size = {.layout = file_name.offset + 1},
    .creator = kind::creator,
    .upgrader = "spc_update",
};

} // namespace vorufi::spc
