// Every writer of the library (creators and section writers) for the
// fault-injection tests and the fuzz target, with the bytes of the file
// that each may write. The spans come from the families' own rows and
// layout headers, so a writer that strays from its layout is caught
// without a second copy of it. The upgrades have a list of their own
// beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/frame.h"
#include "support/test_support.h"

namespace vt {

using Span = vorufi::frame::Place;

enum class Reach : uint8_t {
    spans,   // only the bytes of `spans` (in text mode each may slip later by
             // one byte for every byte the call writes, a CR before each LF)
    appends, // only past the end: every byte the file held stays
    anywhere // text at the file's position, or a file made anew
};

// Every caller buffer of a writer is an input, scalars included (4 bytes
// each, read by the call as the value it passes). The call holds counts
// to what the buffers were made for, as a caller must.
struct WriterCall {
    const char *name;
    std::vector<size_t> widths;
    Call call;
    std::vector<Span> spans;
    Reach reach = Reach::spans;
    bool creates_missing = false; // a missing file is made; other writers fail on one
};
const std::vector<WriterCall> &all_writers();

// An upgrade rewrites the whole file, or leaves it byte for byte as it was
// when it does not return FI_OK. Each upgrader adds a row here, with an
// image of a file from an older release for the fault tests to upgrade.
struct UpgradeCall {
    const char *name;
    fi_status (*call)(uint32_t binary_mode, const char *path, uint32_t header_value);
    Bytes (*older_file)();
};
const std::vector<UpgradeCall> &all_upgrades();

// Whether every byte of `after` outside the writer's spans is the byte of
// `before` (zero where `before` had ended), and the file grew no further
// than its spans reach. The offset of the first stray byte, or -1.
int64_t first_stray_byte(const WriterCall &writer, const Bytes &before, const Bytes &after,
                         bool text_mode);

} // namespace vt
