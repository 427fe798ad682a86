// The environment and the INI lookup on Windows: the system's own.
#include "platform/environment.h"
#include "platform/profile.h"

#include <windows.h>

#include <string>

namespace vorufi::platform {

// Answers environment and INI lookups through the system's ANSI calls, trying the environment
// value in a stack buffer before allocating.
std::optional<std::string> environment(const char *name) {
    char small[512];
    DWORD n = ::GetEnvironmentVariableA(name, small, sizeof small);
    if (n == 0) return std::nullopt;
    if (n < sizeof small) return std::string(small, n);
    // Here n counts the terminator: 600 for a value of 599 characters. The second call returns
    // 599, and resize drops the spare byte.
    std::string value(n, '\0');
    n = ::GetEnvironmentVariableA(name, value.data(), n);
    value.resize(n);
    return value;
}

int32_t profile_int(const char *ini_path, const char *section, const char *key,
                    int32_t fallback) {
    return static_cast<int32_t>(
        ::GetPrivateProfileIntA(section, key, fallback, ini_path ? ini_path : ""));
}

} // namespace vorufi::platform
