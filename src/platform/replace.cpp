// The part of a replacement that is the same on every platform.
#include "platform/replace.h"

namespace vorufi::platform {

bool write_replacement(ReplaceSeam &steps, File &temporary, std::span<const uint8_t> bytes) {
    if (!steps.proceed(ReplaceStep::write)) return false;
    File &out = steps.writes_through(temporary);
    return out.seek(0) && out.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace vorufi::platform
