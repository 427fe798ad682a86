// Replacing an image in one step: the new bytes go into a temporary image
// under a name of this process's own, which then takes the file's name in
// place of the old image (a swap, so nothing sees half of it).
#include "platform/memory/images.h"
#include "platform/replace.h"

namespace vorufi::platform {

namespace {

// The page is the only process that names files in the store.
constexpr unsigned long kThisProcess = 1;

bool process_alive(unsigned long pid) { return pid == kThisProcess; }

} // namespace

void remove_dead_temporaries(const std::string &target, bool (*alive)(unsigned long pid)) {
    const TemporaryPattern pattern = temporary_pattern(target);
    const size_t name_start = target.find_last_of('/') + 1; // 0 without a directory
    const std::string prefix = target.substr(0, name_start) + pattern.name_prefix;
    auto &all = memory::images();
    for (auto it = all.lower_bound(prefix); it != all.end() && it->first.starts_with(prefix);) {
        auto owner = temporary_owner(target, std::string_view(it->first).substr(name_start));
        it = owner && !alive(*owner) ? all.erase(it) : std::next(it);
    }
}

void remove_stale_temporaries(const char *path, const File &) {
    if (path) remove_dead_temporaries(path, process_alive);
}

bool replace_file(const char *path, std::unique_ptr<File> held, std::span<const uint8_t> bytes,
                  ReplaceSeam *seam) {
    ReplaceSeam no_seam;
    ReplaceSeam &steps = seam ? *seam : no_seam;
    if (!path || !held || !memory::image_named(path)) return false;

    if (!steps.proceed(ReplaceStep::create)) return false;
    auto &all = memory::images();
    auto temporary = std::make_shared<memory::Image>();
    auto name = create_under_own_name(path, kThisProcess, [&](const std::string &candidate) {
        return all.emplace(candidate, temporary).second ? Creation::made : Creation::name_taken;
    });
    if (!name) return false;
    // The temporary image goes unless it took the file's name.
    struct Unplaced {
        std::string name;
        bool placed = false;
        ~Unplaced() {
            if (!placed) memory::images().erase(name);
        }
    } unplaced{*name};
    MemoryFile out(temporary->bytes);
    if (!write_replacement(steps, out, bytes)) return false;
    if (!steps.proceed(ReplaceStep::keep_permissions) || !steps.proceed(ReplaceStep::flush) ||
        !steps.proceed(ReplaceStep::rename))
        return false;
    all[path] = temporary;
    all.erase(*name);
    unplaced.placed = true;
    held.reset();
    return true;
}

} // namespace vorufi::platform
