// The SEM parameter file as a kind: see frame/kind.h.
#pragma once

#include "frame/kind.h"
#include "sem/layout.h"
#include "vorufi/sem.h"

#include <bit>

namespace vorufi::sem::kind {

// No name is given to these files anywhere else: the command's own.
inline constexpr std::string_view extensions[] = {".sem"};
inline constexpr frame::SectionList sections[] = {described_sections};
inline constexpr frame::Argument creation[] = {
    frame::integer_argument(std::bit_cast<uint32_t>(3.2f)), frame::integer_argument(0)};
inline constexpr frame::Call creator[] = {{"create_def_sem", creation}};

} // namespace vorufi::sem::kind

namespace vorufi::sem {

// The record as read_sem_params would make it.
inline constexpr frame::KindDescriptor sem_kind{
    .name = "sem",
    .title = "SEM parameter file",
    .extensions = kind::extensions,
    .sections = kind::sections,
    .version_offset = sem_version.offset,
    .written_version = SEM_RECORD_VERSION,
    .oldest_version = SEM_MIN_VERSION,
    .size = {.layout = record_size, .exact = true},
    .creator = kind::creator,
};

} // namespace vorufi::sem
