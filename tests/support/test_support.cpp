/*
 * Implements the scratch directories, whole-file reads and writes, float bit copies and guarded
 * buffers. GuardedBuffers holds one Guarded per width beside an array of pointers into them, in
 * the same order, and its checks ask each Guarded in turn.
 */
#include "support/test_support.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace vt {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    // create_directory returns false both for a name already taken and for an error, so each
    // attempt builds a new name, and a lasting error ends in the throw after 100.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() /
                             ("vorufi-test-" + std::to_string(entropy()) + "-" +
                              std::to_string(counter++));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            root_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("no scratch directory");
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without a filesystem_error, which must not
    // leave a destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

std::string TempDir::path(const std::string &name) const { return (fs::path(root_) / name).string(); }

Bytes read_file(const std::string &path) {
    // Opening at the end makes tellg give the size. A file that can't be opened yields the same
    // empty result as an empty one.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void write_file(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string &path) { return fs::exists(path); }

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float from_bits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

Bytes image_with_version(float version, size_t size, uint8_t fill) {
    Bytes image(size < 4 ? 4 : size, fill);
    put(image, 0, version);
    return image;
}

// A size of 10 takes 138 bytes: 64 of guard, 10 of fill, 64 of guard.
Guarded::Guarded(size_t size, uint8_t fill)
    : storage_(size + 2 * kBand, kGuard), size_(size), fill_(fill) {
    std::memset(storage_.data() + kBand, fill, size);
}

bool Guarded::guards_intact() const {
    for (size_t i = 0; i < kBand; ++i)
        if (storage_[i] != kGuard || storage_[kBand + size_ + i] != kGuard) return false;
    return true;
}

// A write that stores the fill value itself goes unnoticed.
bool Guarded::untouched() const {
    for (size_t i = 0; i < size_; ++i)
        if (bytes()[i] != fill_) return false;
    return true;
}

GuardedBuffers::GuardedBuffers(const std::vector<size_t> &widths) {
    buffers_.reserve(widths.size()); // the pointers must stay valid
    for (size_t width : widths) {
        buffers_.emplace_back(width);
        pointers_.push_back(buffers_.back().data());
    }
}

int GuardedBuffers::first_breached() const {
    for (size_t i = 0; i < buffers_.size(); ++i)
        if (!buffers_[i].guards_intact()) return static_cast<int>(i);
    return -1;
}

// Compares with the fill, so it says nothing useful once load has replaced the contents.
bool GuardedBuffers::all_untouched() const {
    for (const Guarded &b : buffers_)
        if (!b.untouched()) return false;
    return true;
}

// The source position carries on from buffer to buffer: bytes a b c into widths 2 and 4 give "ab"
// and "cabc".
void GuardedBuffers::load(const Bytes &source) {
    if (source.empty()) return;
    size_t next = 0;
    for (Guarded &b : buffers_)
        for (size_t i = 0; i < b.size(); ++i) b.bytes()[i] = source[next++ % source.size()];
}

Bytes GuardedBuffers::contents() const {
    Bytes all;
    for (const Guarded &b : buffers_) all.insert(all.end(), b.bytes(), b.bytes() + b.size());
    return all;
}

} // namespace vt
