/*
 * Gathers the float versions on both sides of each threshold that a kind's descriptor holds.
 * gate_versions passes one vector through add_kind for every descriptor, which appends edges
 * freely, repeats included. ordered then adds the odd values, sorts, and drops the repeats, so it
 * has to run last.
 */
#include "support/kind_versions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "all_kinds.h"

namespace vt {

namespace {

using vorufi::frame::Gate;
using vorufi::frame::KindDescriptor;

// A test `version >= t` (or `> t`, for `above`) changes its answer between
// t and the float on its other side.
void add_edge(std::vector<float> &versions, float t, bool above = false) {
    versions.push_back(t);
    // For t = 1.0 this adds about 0.99999994, or about 1.0000001 with `above`; no float lies
    // between the pair.
    versions.push_back(std::nextafter(t, above ? std::numeric_limits<float>::infinity()
                                               : -std::numeric_limits<float>::infinity()));
}

void add_kind(std::vector<float> &versions, const KindDescriptor &kind) {
    add_edge(versions, MIN_FORMAT_VERSION); // every header check
    add_edge(versions, kind.oldest_version);
    add_edge(versions, kind.written_version);
    add_edge(versions, kind.written_version, true); // newer than this release writes
    if (kind.marks.by) add_edge(versions, kind.marks.by->nonzero_since);
    for (auto sections : kind.sections)
        for (const auto &section : sections())
            for (const auto &row : section.rows) {
                if (row.gate.consults_version())
                    add_edge(versions, row.gate.threshold, row.gate.kind == Gate::above);
                if (row.place.old_offset) add_edge(versions, row.place.moved_in);
            }
}

std::vector<float> ordered(std::vector<float> versions) {
    // The versions no gate holds.
    for (float v : {0.0f, -1.0f, 5.0f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()})
        versions.push_back(v);
    auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    std::sort(versions.begin(), versions.end(), [&](float a, float b) {
        // NaN compares false with every number, which would break the strict weak ordering
        // std::sort requires, so it ranks after them all.
        if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
        // 0.0 and -0.0 compare equal; their bits put 0.0 first and keep equal patterns adjacent,
        // as std::unique needs.
        return a < b || (a == b && bits(a) < bits(b));
    });
    versions.erase(std::unique(versions.begin(), versions.end(),
                               [&](float a, float b) { return bits(a) == bits(b); }),
                   versions.end());
    return versions;
}

} // namespace

std::vector<float> gate_versions() {
    std::vector<float> versions;
    for (const KindDescriptor *kind : vorufi::frame::all_kinds) add_kind(versions, *kind);
    return ordered(versions);
}

} // namespace vt
