/*
 * Turns the generated list of export calls into callables that tests drive with plain buffers.
 * by_value_parameters reduces an export's listed kinds to a shape of values and pointers;
 * value_buffers and call_with both walk that shape with the fixed values, so the buffers one
 * reports are those the other consumes. An unknown export name ends the program.
 */
#include "support/export_calls.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/listed_exports.h"
#include "vorufi/vorufi.h"

namespace vt {

// Built on the first call and kept until exit, so references into it stay valid.
const std::vector<ExportCall> &export_calls() {
    static const std::vector<ExportCall> all = {
#define VORUFI_CALL_OF(name, values, pointers, ...) {#name, values, pointers, __VA_ARGS__},
#include "export_calls.inc"
#undef VORUFI_CALL_OF
    };
    return all;
}

const ExportCall &export_call(std::string_view name) {
    for (const ExportCall &e : export_calls())
        if (e.name == name) return e;
    std::fprintf(stderr, "no call of %.*s in the export list\n", static_cast<int>(name.size()),
                 name.data());
    std::abort();
}

namespace {

// For each parameter other than binary_mode (a flag among the first two)
// and the path: whether it is passed by value, as export_calls.inc counts.
std::vector<bool> by_value_parameters(std::string_view name) {
    for (const ListedExport &e : listed_exports()) {
        if (e.name != name) continue;
        std::vector<bool> by_value;
        for (size_t i = 0; i < e.kinds.size(); ++i) {
            if (e.kinds[i] == "path" || (e.kinds[i] == "flag" && i < 2)) continue;
            // A kind with a colon counts as a pointer, one without as a value.
            by_value.push_back(e.kinds[i].find(':') == std::string_view::npos);
        }
        return by_value;
    }
    std::abort();
}

} // namespace

std::vector<bool> value_buffers(std::string_view name, const Fixed &fixed) {
    std::vector<bool> buffers;
    size_t value = 0;
    for (bool by_value : by_value_parameters(name)) {
        // Only by-value parameters advance the index into fixed. With shape {true, false, true}
        // and fixed {nullopt, 7} the result is {true, false}: the last value needs no buffer.
        if (by_value) {
            const bool is_fixed = value < fixed.size() && fixed[value].has_value();
            ++value;
            if (is_fixed) continue;
        }
        buffers.push_back(by_value);
    }
    return buffers;
}

size_t buffers_of(std::string_view name, const Fixed &fixed) {
    return value_buffers(name, fixed).size();
}

Call call_with(std::string_view name, Fixed fixed) {
    const ExportCall &e = export_call(name);
    return [call = e.call, shape = by_value_parameters(name),
            fixed = std::move(fixed)](uint32_t m, const char *p, void *const *b) {
        // These sizes cap an export at 16 values and 32 pointers; the loop relies on the list
        // staying within them.
        std::array<uint32_t, 16> v{};
        std::array<void *, 32> pointers{};
        size_t values = 0, taken = 0, next = 0;
        for (bool by_value : shape) {
            if (!by_value) {
                pointers[taken++] = b[next++];
            } else if (values < fixed.size() && fixed[values]) {
                v[values] = *fixed[values];
                ++values;
            } else {
                // Read at each call, so a test may change the buffer between calls; memcpy asks no
                // alignment of it.
                std::memcpy(&v[values++], b[next++], sizeof(uint32_t));
            }
        }
        return call(m, p, v.data(), pointers.data());
    };
}

std::vector<size_t> described_widths(std::string_view reader) {
    struct Described {
        std::string_view reader;
        std::vector<size_t> widths;
    };
    static const std::vector<Described> all = {
#include "call_lists_described.inc"
    };
    for (const Described &d : all)
        if (d.reader == reader) return d.widths;
    return {};
}

// Without a space, find gives npos and substr keeps the whole row.
std::string_view export_of(std::string_view row) { return row.substr(0, row.find(' ')); }

} // namespace vt
