// The frame of an upgrade: the file is held exclusively for the whole
// call, a composition of section reads and writes runs on an image of it
// in memory, and the result replaces the file in one step. So an upgrade
// either completes or leaves the file exactly as it was.
#pragma once

#include "frame/frame.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorufi::frame {

// What a composition decided: the status to return, and whether the image
// it left is to replace the file.
struct Composed {
    fi_status status;
    bool replace;
};
// The composition gets the file's bytes; it runs its sections through a
// platform::MemoryFile over them (or a TextModeFile over one, for text-mode
// descriptor sections).
using Composition = std::function<Composed(std::vector<uint8_t> &image)>;

// FI_OPEN_FAILED when the file is missing (nothing is created), is held by
// another open, cannot be read whole, or when its replacement fails; the
// file is then unchanged. Otherwise the composition's status. `seam` lets
// tests fail the replacement's steps.
fi_status upgrade_in_place(const char *path, const Composition &compose,
                           platform::ReplaceSeam *seam = nullptr) noexcept;

} // namespace vorufi::frame
