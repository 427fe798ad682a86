// Replacing an image in one step: the new bytes go into a temporary image
// under a name of this process's own, which then takes the file's name in
// place of the old image (a swap, so nothing sees half of it).
#include "platform/memory/images.h"
#include "platform/replace.h"

#include <cerrno>
#include <cstring>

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

namespace {

// A staged image: under its temporary name until placed, when it takes the
// file's name; removed again if it never is.
class MemoryStaged final : public StagedReplacement {
public:
    MemoryStaged(std::string target, std::string temporary, std::unique_ptr<File> held)
        : target_(std::move(target)), temporary_(std::move(temporary)), held_(std::move(held)) {}
    ~MemoryStaged() override {
        if (!placed_) memory::images().erase(temporary_);
    }
    const std::string &directory() const override { return directory_; }
    uint64_t filesystem() const override { return 0; }
    int place(ReplaceSeam &steps) override {
        if (!steps.proceed(ReplaceStep::rename)) return EIO;
        auto &all = memory::images();
        auto it = all.find(temporary_);
        if (it == all.end()) return ENOENT;
        all[target_] = it->second;
        all.erase(temporary_);
        placed_ = true;
        held_.reset();
        return 0;
    }

private:
    std::string target_, temporary_, directory_;
    std::unique_ptr<File> held_;
    bool placed_ = false;
};

} // namespace

std::unique_ptr<StagedReplacement> stage_replacement(const char *path, std::unique_ptr<File> held,
                                                     std::span<const uint8_t> bytes,
                                                     ReplaceSeam &steps) {
    if (!path || !held || !memory::image_named(path)) return nullptr;
    if (!steps.proceed(ReplaceStep::create)) return nullptr;
    auto &all = memory::images();
    auto temporary = std::make_shared<memory::Image>();
    auto name = create_under_own_name(path, kThisProcess, [&](const std::string &candidate) {
        return all.emplace(candidate, temporary).second ? Creation::made : Creation::name_taken;
    });
    if (!name) return nullptr;
    auto staged = std::make_unique<MemoryStaged>(path, *name, std::move(held));
    MemoryFile out(temporary->bytes);
    if (!write_replacement(steps, out, bytes) || !steps.proceed(ReplaceStep::keep_permissions))
        return nullptr; // the staged image goes with it
    return staged;
}

// One replacement is a batch of one: staged, then placed.
bool replace_file(const char *path, std::unique_ptr<File> held, std::span<const uint8_t> bytes,
                  ReplaceSeam *seam) {
    ReplaceSeam no_seam;
    ReplaceSeam &steps = seam ? *seam : no_seam;
    auto staged = stage_replacement(path, std::move(held), bytes, steps);
    return staged && steps.proceed(ReplaceStep::flush) && staged->place(steps) == 0;
}

// An image is as durable as it will ever be once written.
std::vector<int> make_durable(std::span<StagedReplacement *const> staged, ReplaceSeam &) {
    return std::vector<int>(staged.size(), 0);
}

void sync_directory(const std::string &, ReplaceSeam &) {}

std::string system_error_text(int error) { return std::strerror(error); }

} // namespace vorufi::platform
