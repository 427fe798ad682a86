// The spectrum upgrade of a 0.45 file against the floor of any upgrade
// that replaces a file in one step: read the old file once, write the same
// number of bytes once to a new file, flush it and rename it over the old.
// Each iteration starts from the old file again (outside the timing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vorufi/vorufi.h"

namespace {

// A 0.45 spectrum of 4096 channels with every section filled.
std::vector<uint8_t> old_spectrum() {
    std::vector<uint8_t> image(20300);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
    const float version = 0.45f;
    const int32_t data_offset = CHANNEL_DATA_OFFSET;
    const int16_t count = MAX_CHANNELS, rois = 12, peaks = 6;
    std::memcpy(&image[0], &version, 4);
    std::memcpy(&image[28], &data_offset, 4);
    std::memcpy(&image[32], &count, 2);
    std::memcpy(&image[SPC_ROI_OFFSET], &rois, 2);
    std::memcpy(&image[SPC_PEAK_ID_OFFSET], &peaks, 2);
    return image;
}

struct Scratch {
    std::string dir;
    std::string path;
    std::vector<uint8_t> old = old_spectrum();
    Scratch() {
        char name[] = "/tmp/vorufi-bench-update-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        dir = name;
        path = dir + "/old.spc";
    }
    ~Scratch() {
        std::remove(path.c_str());
        std::remove((path + ".new").c_str());
        ::rmdir(dir.c_str());
    }
    void restore() const {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, old.data(), old.size()) != static_cast<ssize_t>(old.size()))
            std::abort();
        ::close(fd);
    }
    size_t upgraded_size() const {
        restore();
        if (spc_update(1, path.c_str(), 0) != FI_OK) std::abort();
        struct stat st {};
        ::stat(path.c_str(), &st);
        return static_cast<size_t>(st.st_size);
    }
};

void BM_spc_update_045(benchmark::State &state) {
    Scratch scratch;
    for (auto _ : state) {
        state.PauseTiming();
        scratch.restore();
        state.ResumeTiming();
        if (spc_update(1, scratch.path.c_str(), 0) != FI_OK) std::abort();
    }
}

void BM_spc_update_045_floor(benchmark::State &state) {
    Scratch scratch;
    size_t written = scratch.upgraded_size();
    std::vector<uint8_t> buffer(written);
    std::string fresh = scratch.path + ".new";
    for (auto _ : state) {
        state.PauseTiming();
        scratch.restore();
        state.ResumeTiming();
        int in = ::open(scratch.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0 || ::read(in, buffer.data(), scratch.old.size()) < 0) std::abort();
        ::close(in);
        int out = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0 || ::write(out, buffer.data(), written) != static_cast<ssize_t>(written))
            std::abort();
        if (::fsync(out) != 0) std::abort();
        ::close(out);
        if (::rename(fresh.c_str(), scratch.path.c_str()) != 0) std::abort();
    }
}

BENCHMARK(BM_spc_update_045)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_spc_update_045_floor)->Unit(benchmark::kMicrosecond);

} // namespace
