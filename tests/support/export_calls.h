// A call of every export that returns fi_status (no-ops aside), made by
// the build from src/exports.list (export_calls.inc): the sweeps give it
// binary_mode and the path, every other value in a 4-byte slot of v and
// every pointer in b, both in the export's order. No test restates an
// export's signature.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/test_support.h"
#include "vorufi/status.h"

namespace vt {

// A value passed by value, from the 4 bytes of its slot.
template <class T> T from_slot(uint32_t slot) {
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(slot);
    else
        return static_cast<T>(slot);
}

using ExportThunk = fi_status (*)(uint32_t binary_mode, const char *path, const uint32_t *v,
                                  void *const *b);

struct ExportCall {
    std::string_view name;
    size_t values;   // slots of v the export takes
    size_t pointers; // buffers of b the export takes
    ExportThunk call;
};
const std::vector<ExportCall> &export_calls();
// The call of the export named `name`; the program stops on a name that the
// list lacks.
const ExportCall &export_call(std::string_view name);

// Fixed values for an export's by-value parameters, in order: nullopt
// takes the value from the next buffer (its first 4 bytes, as a caller's
// variable would be), as do the parameters past the end of the list.
using Fixed = std::vector<std::optional<uint32_t>>;
// The export called from one buffer for each pointer parameter and for
// each by-value parameter that is not fixed, in the export's order.
Call call_with(std::string_view name, Fixed fixed = {});
// How many buffers call_with(name, fixed) takes, and which of them hold a
// value passed by value.
size_t buffers_of(std::string_view name, const Fixed &fixed = {});
std::vector<bool> value_buffers(std::string_view name, const Fixed &fixed = {});

// The widths of the variables of a reader that a section describes (its
// first), made by make_call_lists; none for any other reader.
std::vector<size_t> described_widths(std::string_view reader);

// A list row's export: the name before any " (variant)".
std::string_view export_of(std::string_view row);

} // namespace vt
