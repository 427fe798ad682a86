// The versions at which the readers and writers of the kinds change
// course, taken from the descriptors' rows: what the fuzz target stamps its
// seeds with and picks among.
#pragma once

#include <vector>

namespace vt {

// For every kind of src/families.list: each threshold of its rows' gates
// and its moved places, its oldest and written versions and where its
// content marks begin, each with the float on the other side of its edge;
// then the versions that no gate holds (zero, negative, NaN, infinite, far
// beyond any release). Each once, in ascending order, NaN last.
std::vector<float> gate_versions();

} // namespace vt
