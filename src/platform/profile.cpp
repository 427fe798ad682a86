// The profile-integer rules, the same on every platform.
#include "platform/profile.h"

#include <cctype>

namespace vorufi::platform {

namespace {

// The result views the same characters as `s`, so it lives no longer than they do; an all-blank
// `s` gives an empty view. The casts are needed because isspace is undefined for a negative char.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool same_name(std::string_view a, std::string_view b) {
    // Equal lengths let the loop index `b` by the size of `a`.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An optional sign and the leading decimal digits; 0 when there are none.
int32_t leading_integer(std::string_view v) {
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    uint32_t value = 0; // wraps like a 32-bit register on overlong input
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(v[i] - '0');
    // Negating while still unsigned avoids signed overflow: "-2147483648" comes out as the lowest
    // int32_t.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

} // namespace

// One pass from the top, and the first matching key wins. A section that appears twice is searched
// in both places.
int32_t profile_int_in_text(std::string_view text, std::string_view section,
                            std::string_view key, int32_t fallback) {
    bool in_section = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end)); // trim drops a CR too
        // `text` moves on before any `continue` below, or a skipped line would be read forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // A header without ']' matches no section, so the keys under it are passed over.
            in_section = close != std::string_view::npos &&
                         same_name(trim(line.substr(1, close - 1)), section);
            continue;
        }
        size_t eq = line.find('=');
        if (!in_section || eq == std::string_view::npos) continue;
        // Once the key is found the fallback is out of play: "Key=" gives 0, "Key = 12abc" gives
        // 12.
        if (same_name(trim(line.substr(0, eq)), key))
            return leading_integer(trim(line.substr(eq + 1)));
    }
    return fallback;
}

} // namespace vorufi::platform
