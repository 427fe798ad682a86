// How the inspector's C interfaces answer: a JSON document in memory of
// its own (malloc'd, for vorufi_inspect_free), or the error document of
// what the work ran into. Nothing thrown leaves through them.
#pragma once

#include "kinds.h"
#include "sections.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace vorufi::cli {

inline char *copied(const Json &j) {
    // A path need not be UTF-8; its odd bytes become U+FFFD, as the command prints them.
    std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    char *out = static_cast<char *>(std::malloc(text.size() + 1));
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

inline char *error_document(const char *path, const char *cause, const char *message,
                            int system_errno = 0) noexcept {
    try {
        Json j;
        if (path) j["file"] = path;
        j["error"] = message;
        j["cause"] = cause;
        if (system_errno) j["errno"] = system_errno;
        return copied(j);
    } catch (...) {
        return nullptr;
    }
}

// Runs `work`: true when it finished, else `error` the document of what it
// ran into (null when no memory could be had).
template <class Work> bool attempt(const char *path, Work work, char *&error) noexcept {
    try {
        work();
        return true;
    } catch (const FileError &e) {
        error = error_document(path, "file", e.what(), e.system_errno);
    } catch (const UsageError &e) {
        error = error_document(path, "usage", e.what());
    } catch (const std::bad_alloc &) {
        error = nullptr;
    } catch (const std::exception &e) {
        error = error_document(path, "internal", e.what());
    } catch (...) {
        error = error_document(path, "internal", "an unknown failure");
    }
    return false;
}

// The document `make` gives, or the error it ran into.
template <class Make> char *answer(const char *path, Make make) noexcept {
    char *document = nullptr, *error = nullptr;
    return attempt(path, [&] { document = copied(make()); }, error) ? document : error;
}

} // namespace vorufi::cli
