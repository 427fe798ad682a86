// The cost of configuration calls through the library against bare
// baselines: for a section call, open the same file, make one read or
// write per contiguous byte span that the call needs, and close it; for
// the upgrade, read the old file once and write the 24,717 bytes of the
// new one once to a new file, flushed and renamed over the old.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "vorufi/vorufi.h"

namespace {

const std::string &configuration() {
    static const std::string path = [] {
        char name[] = "/tmp/vorufi-bench-cfg-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        if (create_def_cfg(1, name, 0) != FI_OK) std::abort();
        return std::string(name);
    }();
    return path;
}

void read_at(int fd, void *into, size_t n, off_t at) {
    if (pread(fd, into, n, at) < 0) std::abort();
}
void write_at(int fd, const void *from, size_t n, off_t at) {
    if (pwrite(fd, from, n, at) < 0) std::abort();
}

struct Look {
    char label[40];
    uint8_t a[4], c[4], flags[7], h, i, colors[64];
    float b;
    int32_t d;
};

void BM_read_cfg_look(benchmark::State &state) {
    Look l;
    for (auto _ : state) {
        if (read_cfg_look(1, configuration().c_str(), l.label, l.a, &l.b, l.c, &l.d, &l.flags[0],
                          &l.flags[1], &l.flags[2], &l.flags[3], &l.flags[4], &l.flags[5],
                          &l.flags[6], &l.h, &l.i, l.colors) != FI_OK)
            std::abort();
        benchmark::DoNotOptimize(&l);
    }
}

// The version, the label, look_a .. the seven flags, the two later flags
// and the colours: five spans.
void BM_read_cfg_look_baseline(benchmark::State &state) {
    Look l;
    uint8_t run[23], late[2];
    for (auto _ : state) {
        int fd = open(configuration().c_str(), O_RDONLY | O_CLOEXEC);
        float version;
        read_at(fd, &version, 4, 0);
        read_at(fd, l.label, 40, 1662);
        read_at(fd, run, 23, 1790);
        read_at(fd, late, 2, 1814);
        read_at(fd, l.colors, 64, 1854);
        close(fd);
        benchmark::DoNotOptimize(&l);
        benchmark::DoNotOptimize(run);
        benchmark::DoNotOptimize(late);
    }
}

void BM_write_cfg_calib(benchmark::State &state) {
    const float a = 1.5f, b = 8.0f;
    const int16_t c = 6;
    const int32_t d = 8000;
    for (auto _ : state)
        if (write_cfg_calib(1, configuration().c_str(), &a, &b, &c, &d) != FI_OK) std::abort();
}

// calib_a .. calib_d: one span of 14 bytes at 419.
void BM_write_cfg_calib_baseline(benchmark::State &state) {
    uint8_t span[14] = {};
    for (auto _ : state) {
        int fd = open(configuration().c_str(), O_WRONLY | O_CLOEXEC);
        write_at(fd, span, sizeof span, 419);
        close(fd);
    }
}

// ---- the upgrade ----

// A file of 0.49 in the current size, laid down again before every
// upgrade (untimed).
const std::string &old_configuration() {
    static const std::string path = [] {
        char name[] = "/tmp/vorufi-bench-cfg-old-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        return std::string(name);
    }();
    return path;
}
void lay_down_old_configuration() {
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> bytes(24717);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
        const float version = 0.49f;
        std::memcpy(bytes.data(), &version, sizeof version);
        bytes[1150] = bytes[1151] = 0; // no region of interest
        return bytes;
    }();
    int fd = open(old_configuration().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    write_at(fd, image.data(), image.size(), 0);
    close(fd);
}

void BM_cfg_update(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        lay_down_old_configuration();
        state.ResumeTiming();
        if (cfg_update(1, old_configuration().c_str(), 0) != FI_OK) std::abort();
    }
}

void BM_cfg_update_baseline(benchmark::State &state) {
    std::vector<uint8_t> old(24717), upgraded(24717, 0x11);
    const std::string next = old_configuration() + ".new";
    for (auto _ : state) {
        state.PauseTiming();
        lay_down_old_configuration();
        state.ResumeTiming();
        int in = open(old_configuration().c_str(), O_RDONLY | O_CLOEXEC);
        read_at(in, old.data(), old.size(), 0);
        close(in);
        int out = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        write_at(out, upgraded.data(), upgraded.size(), 0);
        if (fsync(out) != 0) std::abort();
        close(out);
        if (rename(next.c_str(), old_configuration().c_str()) != 0) std::abort();
        benchmark::DoNotOptimize(old.data());
    }
}

BENCHMARK(BM_read_cfg_look);
BENCHMARK(BM_read_cfg_look_baseline);
BENCHMARK(BM_write_cfg_calib);
BENCHMARK(BM_write_cfg_calib_baseline);
BENCHMARK(BM_cfg_update);
BENCHMARK(BM_cfg_update_baseline);

} // namespace
