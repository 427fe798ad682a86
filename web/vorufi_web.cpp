// What the page's module adds to the inspector's C interface: the store
// that its files live in, the upgrade as `vorufi upgrade` makes it, and a
// spectrum's channels and label for plotting. Documents are JSON as the
// inspector's are, freed with vorufi_inspect_free.
#include "vorufi_inspect.h"

#include "answers.h"
#include "platform/memory/store.h"
#include "report.h"
#include "vorufi/vorufi.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace vorufi::cli;
namespace store = vorufi::platform::memory;

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void vorufi_web_put(const char *name, const uint8_t *bytes, size_t n) {
    store::put(name, std::vector<uint8_t>(bytes, bytes + n));
}

// A copy of the image (malloc'd, *n its size), or NULL when there is none.
EMSCRIPTEN_KEEPALIVE uint8_t *vorufi_web_take(const char *name, size_t *n) {
    auto image = store::copy_of(name);
    if (!image) return nullptr;
    *n = image->size();
    auto *out = static_cast<uint8_t *>(std::malloc(image->empty() ? 1 : image->size()));
    if (out && !image->empty()) std::memcpy(out, image->data(), image->size());
    return out;
}

EMSCRIPTEN_KEEPALIVE void vorufi_web_remove(const char *name) { store::remove(name); }

// The file upgraded as `vorufi upgrade` upgrades it, the name being its
// full path: {"upgraded": "0.5 to 0.61", "warning"?}; a file that is not
// upgraded is an error in the command's words ("already current", a kind
// without upgrade, damage).
EMSCRIPTEN_KEEPALIVE char *vorufi_web_upgrade(const char *name) {
    return answer(name, [&] {
        FileUpgrade upgrade = upgrade_file(name);
        if (upgrade.outcome == FileUpgrade::Outcome::current)
            throw FileError(std::string(name) + ": already current");
        if (upgrade.outcome != FileUpgrade::Outcome::upgraded)
            throw FileError(std::string(name) + ": " + upgrade.note);
        Json j{{"upgraded", upgrade.note}};
        if (!upgrade.warning.empty()) j["warning"] = upgrade.warning;
        return j;
    });
}

// A whole spectrum's channels as read_spc_data delivers them and its label
// as `show` gives it: {"label", "version", "channels": [...]}. `encoding`
// as vorufi_inspect_read takes it.
EMSCRIPTEN_KEEPALIVE char *vorufi_web_spectrum(const char *name, const char *encoding) {
    return answer(name, [&] {
        const Kind *spectrum = kind_named("spc");
        ReadOptions options{encoding ? encoding_named(encoding) : default_encoding};
        Reading reading = read_file(name, spectrum, {"spect_label"}, options);
        Json shown = show_json(name, reading, false);
        int16_t count = 0;
        std::vector<int32_t> channels(MAX_CHANNELS);
        if (fi_status s = read_spc_data(1, name, &count, channels.data()); s != FI_OK)
            throw export_failure(name, "read_spc_data", s);
        channels.resize(static_cast<size_t>(std::clamp<int16_t>(count, 0, MAX_CHANNELS)));
        return Json{{"label", shown["sections"]["spect_label"]["fields"]["spect_label"]["value"]},
                    {"version", shown["version"]},
                    {"channels", channels}};
    });
}

} // extern "C"
