// Every reader export, callable by name with one buffer per parameter.
// The element type of each parameter comes from the export's prototype,
// which the export test holds to src/exports.list.
#pragma once

#include "vorufi/status.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorufi::cli {

enum class Element : uint8_t { i16, i32, f32, u8, raw };

constexpr size_t element_size(Element e) {
    switch (e) {
    case Element::i16: return 2;
    case Element::i32:
    case Element::f32: return 4;
    default: return 1;
    }
}

struct ReaderExport {
    std::string_view name;
    // Parameters 3 onward, in order.
    std::span<const Element> params;
    fi_status (*call)(const char *path, void *const *buffers);
};

// Null when `name` is no export of the form (binary_mode, path, T *...).
const ReaderExport *find_reader(std::string_view name);

} // namespace vorufi::cli
