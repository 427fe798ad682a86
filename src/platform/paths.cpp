// The mapping of the library's fixed Windows paths onto this system.
#include "platform/paths.h"

#include "platform/environment.h"

namespace vorufi::platform {

std::string map_fixed_path(std::string_view windows_path, std::string_view drive_c) {
    if (windows_path.size() >= 2 && windows_path[1] == ':') windows_path.remove_prefix(2);
    while (!drive_c.empty() && (drive_c.back() == '/' || drive_c.back() == '\\'))
        drive_c.remove_suffix(1);
    std::string mapped(drive_c);
    for (char c : windows_path) mapped.push_back(c == '\\' ? '/' : c);
    return mapped;
}

std::optional<std::string> fixed_path(std::string_view windows_path) {
    auto drive = environment("VORUFI_DRIVE_C");
    if (drive && !drive->empty()) return map_fixed_path(windows_path, *drive);
#ifdef _WIN32
    return std::string(windows_path);
#else
    return std::nullopt; // no drive C: the library's fixed files count as absent
#endif
}

} // namespace vorufi::platform
