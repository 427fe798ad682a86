// The process environment.
#pragma once

#include <optional>
#include <string>

namespace vorufi::platform {

// Environment lookup, made at every call (nothing is cached).
std::optional<std::string> environment(const char *name);

} // namespace vorufi::platform
