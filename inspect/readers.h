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
    // The variables it fills, in order (a row's param indexes them).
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

// A value for a parameter of an export that is neither binary_mode nor
// the path: an integer, a float, or a buffer of `zeros` zero bytes.
struct Argument {
    enum class Is : uint8_t { integer, real, zeros } is;
    uint32_t integer = 0;
    float real = 0;
    uint32_t zeros = 0;
};
constexpr Argument integer_argument(uint32_t v) { return {Argument::Is::integer, v, 0, 0}; }
constexpr Argument real_argument(float v) { return {Argument::Is::real, 0, v, 0}; }
constexpr Argument zeros_argument(uint32_t bytes) { return {Argument::Is::zeros, 0, 0, bytes}; }

// One call of an export on a file: binary_mode 1 (where it takes one), the
// path, and `arguments` for its other parameters in order.
struct Call {
    std::string_view export_name;
    std::span<const Argument> arguments;
};

// Runs the call; std::logic_error when the export does not exist, returns
// no status or takes other arguments than those given.
fi_status run_call(const Call &call, const char *path);

} // namespace vorufi::cli
