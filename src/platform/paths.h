// Where the library's fixed Windows paths live on this system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorufi::platform {

// Where one of the library's fixed Windows paths ("c:\\xl\\mc\\md.txt")
// lives: under $VORUFI_DRIVE_C when that is set (drive dropped, '\\' made
// '/', case kept); as written on Windows; nowhere (nullopt) elsewhere.
std::optional<std::string> fixed_path(std::string_view windows_path);

// The fixed-path mapping with the drive directory given.
std::string map_fixed_path(std::string_view windows_path, std::string_view drive_c);

} // namespace vorufi::platform
