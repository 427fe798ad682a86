#include "frame/upgrade.h"

#include <vector>

namespace vorufi::frame {

fi_status upgrade_in_place(const char *path, const Composition &compose,
                           platform::ReplaceSeam *seam) noexcept {
    return guarded([&] {
        constexpr Opening held_for_upgrade =
            handle(platform::Access::read_write, platform::Disposition::open_existing);
        auto held = open(held_for_upgrade, path, 0);
        if (!held) return FI_OPEN_FAILED;
        auto size = held->size();
        if (!size || !held->seek(0)) return FI_OPEN_FAILED;
        std::vector<uint8_t> image(static_cast<size_t>(*size));
        // A file that cannot be read whole is not rewritten from a part.
        if (held->read(image.data(), image.size()) != image.size()) return FI_OPEN_FAILED;
        platform::MemoryFile file(image);
        Composed result = compose(file);
        if (!result.replace) return result.status;
        if (!platform::replace_file(path, std::move(held), image, seam)) return FI_OPEN_FAILED;
        return result.status;
    });
}

} // namespace vorufi::frame
