// What the inspector asks of a path besides the library's opens: whether
// it is there and what it is, why an open of it fails, and its full name.
// The library itself never needs these.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorufi::platform {

enum class PathType { missing, regular, directory, other };
struct PathStatus {
    PathType type = PathType::missing;
    int error = 0;     // the system's errno when the path could not be looked at
    uint64_t size = 0; // of a regular file
};
PathStatus path_status(const char *path);

// 0 when the system would open `path` (ignoring the library's share
// rules), else its errno. Never waits (a FIFO is not waited on).
int open_error(const char *path, bool for_writing);

// 0 when this process may do `what` to `path`, else the system's errno.
enum Permission : unsigned { may_read = 1, may_write = 2, may_enter = 4 };
int access_error(const char *path, unsigned what);

// A read-only open that takes no part in the share rules, so that a look
// at a file that another program holds still sees it; null (and `error`
// the errno) when the system refuses it.
std::unique_ptr<File> open_for_looking(const char *path, int &error);

// The name a file keeps of itself: its full path, made absolute and
// normal (".." and "." resolved by name, no link followed).
std::string full_path(const std::string &path);

} // namespace vorufi::platform
