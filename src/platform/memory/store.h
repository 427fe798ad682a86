// The in-process store of named file images that the WebAssembly build's
// files live in: a page has no filesystem of its own and one user, so the
// page puts a file's bytes in under its name, runs calls that open the
// file by that name, and takes the bytes out again. Names are whole names,
// compared as they are; there are no directories (a name may hold '/').
// A page runs one thread: the store takes no locks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorufi::platform::memory {

// Puts `bytes` under `name`, in place of any image there (opens of the
// old image keep it until they close).
void put(const std::string &name, std::vector<uint8_t> bytes);
// A copy of the image under `name`, if there is one.
std::optional<std::vector<uint8_t>> copy_of(const std::string &name);
// Removes the image; false when there was none.
bool remove(const std::string &name);
// Every name in the store, in order.
std::vector<std::string> names();

} // namespace vorufi::platform::memory
