// Helpers shared by the tests: scratch directories, file images, guarded
// caller buffers, and the list of every reader for the guard, fault and
// fuzz runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vorufi/status.h"

namespace vt {

// A fresh directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path(const std::string &name) const;

private:
    std::string root_;
};

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::string &path);
void write_file(const std::string &path, const Bytes &bytes);
bool file_exists(const std::string &path);

template <class T> void put(Bytes &image, size_t offset, T value) {
    if (image.size() < offset + sizeof value) image.resize(offset + sizeof value, 0);
    std::memcpy(image.data() + offset, &value, sizeof value);
}
template <class T> T get(const Bytes &image, size_t offset) {
    T value{};
    if (offset + sizeof value <= image.size()) std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}
uint32_t bits(float f);
float from_bits(uint32_t b);

// A file image of `size` bytes (at least 4) stamped with `version`.
Bytes image_with_version(float version, size_t size, uint8_t fill = 0);

// A caller buffer of `size` bytes between guard bands that no call may
// touch. The bytes start as `fill`, so untouched bytes can be told apart.
class Guarded {
public:
    explicit Guarded(size_t size, uint8_t fill = 0xC3);
    void *data() { return storage_.data() + kBand; }
    const uint8_t *bytes() const { return storage_.data() + kBand; }
    uint8_t *bytes() { return storage_.data() + kBand; }
    size_t size() const { return size_; }
    bool guards_intact() const;
    bool untouched() const; // every byte still the fill

private:
    static constexpr size_t kBand = 64;
    static constexpr uint8_t kGuard = 0x5A;
    std::vector<uint8_t> storage_;
    size_t size_;
    uint8_t fill_;
};

// One guarded buffer for each width, as a reader's caller would pass them.
class GuardedBuffers {
public:
    explicit GuardedBuffers(const std::vector<size_t> &widths);
    void *const *pointers() const { return pointers_.data(); }
    // The index of the first buffer whose guards were touched, or -1.
    int first_breached() const;
    bool all_untouched() const;
    // Fills the buffers in turn from `source`, repeated as needed, for a
    // writer's inputs; an empty source leaves the fill.
    void load(const Bytes &source);
    // Every buffer's bytes, one after the other.
    Bytes contents() const;

private:
    std::vector<Guarded> buffers_;
    std::vector<void *> pointers_;
};

// A call of an export on a path with one buffer for each caller variable.
using Call = std::function<fi_status(uint32_t binary_mode, const char *path, void *const *buffers)>;

// Every reader of the library with the width of each caller buffer it may
// fill, callable on any file (support/readers.cpp: made from the families'
// described sections and the export list).
struct ReaderCall {
    const char *name;
    std::vector<size_t> widths;
    Call call;
};
const std::vector<ReaderCall> &all_readers();

} // namespace vt
