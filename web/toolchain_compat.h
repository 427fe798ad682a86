// Debian's emscripten ships libc++ 13, which lacks std::bit_cast (the
// compiler has it built in) and from_chars for floats (musl's strtof
// rounds correctly too). Included before every source of the
// WebAssembly build.
#pragma once

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From> constexpr To bit_cast(const From &from) noexcept {
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
// The fixed form only: an optional '-', digits with at most one '.', and
// at least one digit; the longest such prefix is taken.
inline from_chars_result from_chars(const char *first, const char *last, float &value,
                                    chars_format format) {
    if (format != chars_format::fixed) return {first, errc::invalid_argument};
    const char *at = first;
    if (at != last && *at == '-') ++at;
    bool digits = false, point = false;
    for (; at != last; ++at) {
        if (*at >= '0' && *at <= '9') digits = true;
        else if (*at == '.' && !point) point = true;
        else break;
    }
    if (!digits) return {first, errc::invalid_argument};
    const std::string text(first, at);
    errno = 0;
    const float parsed = std::strtof(text.c_str(), nullptr);
    if (errno == ERANGE) return {at, errc::result_out_of_range};
    value = parsed;
    return {at, errc{}};
}
} // namespace std
#endif
