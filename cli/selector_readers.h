// Readers that take a selector by value before the variables they fill
// (a detector number, a preset index): the family describes one section
// per selector value, and the command calls the reader with that value.
#pragma once

#include "frame/describe.h"
#include "readers.h"

#include <cstddef>

namespace vorufi::cli {

// The reader that delivers `section`, its selector (if it takes one)
// applied; null when the export is no reader of a file by its name.
const ReaderExport *reader_for(const frame::Section &section);

// The parameters after binary_mode and path that reader_for() fills in
// itself (0 for a reader without a selector).
size_t selector_count(const frame::Section &section);

} // namespace vorufi::cli
