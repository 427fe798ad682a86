#include "platform/file.h"

#include <algorithm>
#include <climits>
#include <filesystem>

namespace vorufi::platform {

// Directory names end at the last '/' (or '\\' on Windows, where both
// separate). The name is cut so that the whole stays within the 255 bytes
// that a file name may have.
namespace {
#ifdef _WIN32
constexpr const char *kSeparators = "/\\:";
#else
constexpr const char *kSeparators = "/";
#endif
} // namespace

std::string temporary_name(std::string_view path, unsigned long pid, unsigned n) {
    size_t cut = path.find_last_of(kSeparators);
    size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
    constexpr size_t kNameKept = 200;
    std::string name(path.substr(0, name_start + std::min(path.size() - name_start, kNameKept)));
    name += ".vorufi-tmp-" + std::to_string(pid) + "-" + std::to_string(n);
    return name;
}

std::optional<unsigned long> temporary_owner(std::string_view path, std::string_view entry) {
    std::string prefix = temporary_name(path, 0, 0);
    prefix.resize(prefix.size() - 3); // without "0-0"
    size_t cut = prefix.find_last_of(kSeparators);
    std::string_view name_prefix(prefix);
    if (cut != std::string::npos) name_prefix.remove_prefix(cut + 1);
    if (entry.substr(0, name_prefix.size()) != name_prefix) return std::nullopt;
    std::string_view rest = entry.substr(name_prefix.size());
    size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto all_digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 10 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string_view pid = rest.substr(0, dash), counter = rest.substr(dash + 1);
    if (!all_digits(pid) || !all_digits(counter)) return std::nullopt;
    unsigned long long value = 0;
    for (char c : pid) value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > ULONG_MAX) return std::nullopt;
    return static_cast<unsigned long>(value);
}

void remove_dead_temporaries(const std::string &target, bool (*alive)(unsigned long pid)) {
    namespace fs = std::filesystem;
    size_t cut = target.find_last_of(kSeparators);
    // With its separator: "/" and "C:\\" stay the directories they name.
    std::string dir = cut == std::string::npos ? "." : target.substr(0, cut + 1);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code status_ec;
        if (it->symlink_status(status_ec).type() != fs::file_type::regular) continue;
        auto owner = temporary_owner(target, it->path().filename().string());
        if (!owner || alive(*owner)) continue;
        std::error_code remove_ec;
        fs::remove(it->path(), remove_ec); // another upgrade may have removed it first
    }
}

} // namespace vorufi::platform
