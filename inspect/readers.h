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
    // The variables it fills, in order (numbered from 3 in the rows).
    std::span<const Element> params;
    // Integers it takes by value besides binary_mode, in order.
    size_t arguments;
    // binary_mode (where it has one) is 1; `arguments` holds as many values
    // as it takes.
    fi_status (*call)(const char *path, const uint32_t *arguments, void *const *buffers);
};

// Null when `name` is no export that takes a path, fills variables and
// otherwise takes only integers (binary_mode first, where it has one).
const ReaderExport *find_reader(std::string_view name);

} // namespace vorufi::cli
