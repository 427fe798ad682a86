// Every reader export, callable by name with one buffer per parameter.
// The element type of each parameter comes from the export's prototype,
// which the export test holds to src/exports.list.
#pragma once

#include "frame/kind.h"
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

// The creators' arguments and calls, as the kinds' descriptors give them.
using frame::Argument;
using frame::Call;
using frame::integer_argument;
using frame::real_argument;
using frame::zeros_argument;

// Runs the call; std::logic_error when the export does not exist, returns
// no status or takes other arguments than those given.
fi_status run_call(const Call &call, const char *path);
// The export that run_call would run for `name`, to be called many times.
using CallExport = fi_status (*)(const char *path, std::span<const Argument> arguments);
CallExport find_call(std::string_view name);

} // namespace vorufi::cli
