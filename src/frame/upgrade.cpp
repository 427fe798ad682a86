#include "frame/upgrade.h"
#include "platform/replace.h"

#include <limits>
#include <vector>

namespace vorufi::frame {

namespace {
// What a 32-bit process can hold as one image, with room to grow.
constexpr uint64_t kLargestImage = std::numeric_limits<size_t>::max() / 4;
} // namespace

fi_status upgrade_in_place(const char *path, const Composition &compose,
                           platform::ReplaceSeam *seam) noexcept {
    return guarded([&] {
        constexpr Opening held_for_upgrade =
            handle(platform::Access::read_write, platform::Disposition::open_existing);
        auto held = open(held_for_upgrade, path, 0);
        if (!held) return FI_OPEN_FAILED;
        // Held exclusively: no replacement of this file is under way, so
        // what dead processes' replacements left beside it can go.
        platform::remove_stale_temporaries(path, *held);
        // A file that cannot be read whole is not rewritten from a part.
        auto size = held->size();
        if (!size || *size < 0 || static_cast<uint64_t>(*size) > kLargestImage || !held->seek(0))
            return FI_OPEN_FAILED;
        std::vector<uint8_t> image(static_cast<size_t>(*size));
        if (held->read(image.data(), image.size()) != image.size()) return FI_OPEN_FAILED;
        Composed result = compose(image);
        if (!result.replace) return result.status;
        if (!platform::replace_file(path, std::move(held), image, seam ? seam : replace_seam()))
            return FI_OPEN_FAILED;
        return result.status;
    });
}

} // namespace vorufi::frame
