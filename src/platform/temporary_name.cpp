/*
 * Builds the names of the temporary files that stand beside a target, and recognises them again in
 * a directory listing. The numbered form is spelled out once, in temporary_name; temporary_pattern
 * cuts its numbers off, and temporary_owner matches entries against what remains, so writer and
 * reader cannot drift apart. The state kept between calls is the counter from which
 * create_under_own_name draws its numbers.
 */
#include "platform/replace.h"

#include <algorithm>
#include <atomic>
#include <climits>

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
constexpr size_t kNameKept = 200;
} // namespace

// "dir/a.ini" with pid 12 and n 3 gives "dir/a.ini.vorufi-tmp-12-3". Only the name is cut to 200
// bytes, never the directory.
std::string temporary_name(std::string_view path, unsigned long pid, unsigned n) {
    size_t cut = path.find_last_of(kSeparators);
    size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
    std::string name(path.substr(0, name_start + std::min(path.size() - name_start, kNameKept)));
    name += ".vorufi-tmp-" + std::to_string(pid) + "-" + std::to_string(n);
    return name;
}

TemporaryPattern temporary_pattern(const std::string &target) {
    std::string prefix = temporary_name(target, 0, 0);
    // Zero prints as one digit, so the tail to drop is exactly three characters.
    prefix.resize(prefix.size() - 3); // without "0-0"
    size_t cut = target.find_last_of(kSeparators);
    // With its separator: "/" and "C:\\" stay the directories they name.
    if (cut == std::string::npos) return {"./", prefix};
    // `cut` found in `target` also fits `prefix`, since both begin with the same uncut directory.
    return {target.substr(0, cut + 1), prefix.substr(cut + 1)};
}

std::optional<std::string> lone_temporary_name(std::string_view path) {
    size_t cut = path.find_last_of(kSeparators);
    size_t name_start = cut == std::string_view::npos ? 0 : cut + 1;
    // A name cut short could be another file's too.
    if (path.size() - name_start > kNameKept) return std::nullopt;
    return std::string(path) + ".vorufi-tmp";
}

bool is_temporary_name(std::string_view path, std::string_view entry) {
    // The lone name has no "-<pid>-<n>" after it, so temporary_owner would refuse it and it is
    // compared here first.
    if (auto lone = lone_temporary_name(path)) {
        std::string_view lone_name(*lone);
        size_t cut = lone_name.find_last_of(kSeparators);
        if (cut != std::string_view::npos) lone_name.remove_prefix(cut + 1);
        if (entry == lone_name) return true;
    }
    return temporary_owner(path, entry).has_value();
}

std::optional<unsigned long> temporary_owner(std::string_view path, std::string_view entry) {
    const std::string name_prefix = temporary_pattern(std::string(path)).name_prefix;
    if (!entry.starts_with(name_prefix)) return std::nullopt;
    std::string_view rest = entry.substr(name_prefix.size());
    size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    // Ten digits at most keep the sum below from overflowing. "12-3-4" fails too, as its second
    // piece, "3-4", holds a dash.
    auto all_digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 10 &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    std::string_view pid = rest.substr(0, dash), counter = rest.substr(dash + 1);
    if (!all_digits(pid) || !all_digits(counter)) return std::nullopt;
    unsigned long long value = 0;
    for (char c : pid) value = value * 10 + static_cast<unsigned>(c - '0');
    // Where unsigned long has 32 bits, 4294967296 would otherwise be cut to pid 0.
    if (value > ULONG_MAX) return std::nullopt;
    return static_cast<unsigned long>(value);
}

std::optional<std::string> create_under_own_name(
    std::string_view target, unsigned long pid,
    const std::function<Creation(const std::string &name)> &create) {
    // Shared by all targets and threads; being atomic, it hands two simultaneous calls different
    // numbers.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The number is used up even when the name is taken, so the next attempt tries another.
        std::string name = temporary_name(target, pid, counter++);
        Creation made = create(name);
        if (made == Creation::made) return name;
        if (made == Creation::failed) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vorufi::platform
