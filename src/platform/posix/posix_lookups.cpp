// The environment and the INI lookup on POSIX, where no system service
// reads INI files: the portable rules read the file's text.
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/profile.h"

#include <cstdlib>
#include <string>

namespace vorufi::platform {

std::optional<std::string> environment(const char *name) {
    const char *value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

int32_t profile_int(const char *ini_path, const char *section, const char *key,
                    int32_t fallback) {
    auto file = open_descriptor(ini_path, DescriptorMode::read, true);
    if (!file) return fallback;
    std::string text;
    char chunk[4096];
    while (size_t got = file->read(chunk, sizeof chunk)) text.append(chunk, got);
    return profile_int_in_text(text, section, key, fallback);
}

} // namespace vorufi::platform
