// The store's images, as the memory backend's files and replacements
// share them.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorufi::platform::memory {

struct Image {
    std::vector<uint8_t> bytes;
    struct Open {
        bool reads, writes;
        unsigned share;
    };
    std::list<Open> opens; // of the opens not yet closed
};

std::map<std::string, std::shared_ptr<Image>> &images();
std::shared_ptr<Image> image_named(const char *name); // null when there is none

} // namespace vorufi::platform::memory
