// The results descriptors: numbers of the library's own for the results
// files that callers keep open between open_dat and close_dat. The number
// is all the caller holds; the open file stays here, so a number that is
// 0, closed, or never handed out reaches no file at all.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vorufi::dat {

class Descriptors {
public:
    // The number for `file`, never 0 and never one in use.
    int32_t add(std::unique_ptr<platform::File> file);
    // Closes the file of `descriptor`, after any call running on it.
    void close(int32_t descriptor);

    // Runs body(File &) with the descriptor's file, one call at a time per
    // descriptor; does nothing when the descriptor has no file.
    template <class Body> void with(int32_t descriptor, Body &&body) {
        std::shared_ptr<Entry> entry = find(descriptor);
        if (!entry) return;
        std::lock_guard hold(entry->busy);
        if (entry->file) body(*entry->file);
    }

private:
    struct Entry {
        std::mutex busy;
        std::unique_ptr<platform::File> file;
    };
    std::shared_ptr<Entry> find(int32_t descriptor);

    std::mutex table_lock_;
    std::unordered_map<int32_t, std::shared_ptr<Entry>> open_;
    int32_t last_ = 0;
};

// The one table of the process, made at its first use.
Descriptors &descriptors();

} // namespace vorufi::dat
