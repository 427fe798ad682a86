#include "platform/file.h"

#include <algorithm>

namespace vorufi::platform {

// Directory names end at the last '/' (or '\\' on Windows, where both
// separate). The name is cut so that the whole stays within the 255 bytes
// that a file name may have.
std::string temporary_name(std::string_view path, unsigned long pid, unsigned n) {
#ifdef _WIN32
    size_t cut = path.find_last_of("/\\:");
#else
    size_t cut = path.find_last_of('/');
#endif
    size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
    constexpr size_t kNameKept = 200;
    std::string name(path.substr(0, name_start + std::min(path.size() - name_start, kNameKept)));
    name += ".vorufi-tmp-" + std::to_string(pid) + "-" + std::to_string(n);
    return name;
}

} // namespace vorufi::platform
