// The profile-integer lookup of INI files (the hardware settings).
#pragma once

#include <cstdint>
#include <string_view>

namespace vorufi::platform {

// The profile-integer lookup of an INI file: section and key compared
// without regard to case; the default when the file, section or key is
// missing; otherwise the leading decimal number of the value (0 if none).
int32_t profile_int(const char *ini_path, const char *section, const char *key,
                    int32_t fallback);

// The same rules applied to the text of an INI file (portable, and tested
// on its own).
int32_t profile_int_in_text(std::string_view text, std::string_view section,
                            std::string_view key, int32_t fallback);

} // namespace vorufi::platform
