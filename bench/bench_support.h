// Shared pieces of the benchmarks: scratch files, bare positioned
// transfers, and the comparison of a library call with the least that a
// program knowing the layout would do with the OS directly.
#pragma once

#ifndef _GNU_SOURCE
#define _GNU_SOURCE // F_OFD_SETLK
#endif
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vb {

// A fresh file under /tmp (left there: the benchmark is run by hand).
inline std::string scratch(const char *tag) {
    std::string name = std::string("/tmp/vorufi-bench-") + tag + "-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    return name;
}

inline int open_or_die(const std::string &path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
}

inline void read_at(int fd, void *into, size_t n, off_t at) {
    if (pread(fd, into, n, at) < 0) std::abort();
}

inline void write_at(int fd, const void *from, size_t n, off_t at) {
    if (pwrite(fd, from, n, at) < 0) std::abort();
}

// The least a program that keeps share modes across processes must add to
// an open: one open-file-description lock on a byte far past the data (a
// read lock where the descriptor reads, a write lock where it only writes).
inline void lock_once(int fd, bool write_only) {
    struct flock fl {};
    fl.l_type = write_only ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t{1} << 62;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) std::abort();
}

// The bare floor of a call: open, one transfer per contiguous span, close.
// With `locked` it takes lock_once right after the open.
using Floor = std::function<void(bool locked)>;

namespace detail {
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace detail

// Registers "ratio/<name>": the library call, its floor and its floor with
// one lock call, timed in alternating batches within the same run so that
// the noise of a shared machine falls on all three alike. Reports the
// median time per call of each and the two ratios.
inline void compare(const std::string &name, std::function<void()> library, Floor floor) {
    benchmark::RegisterBenchmark(
        ("ratio/" + name).c_str(),
        [library, floor](benchmark::State &state) {
            constexpr int kBatch = 25;
            using clock = std::chrono::steady_clock;
            std::vector<double> samples[3];
            auto run = [&](int which) {
                auto start = clock::now();
                for (int i = 0; i < kBatch; ++i) {
                    if (which == 0) library();
                    else floor(which == 2);
                }
                std::chrono::duration<double, std::nano> took = clock::now() - start;
                samples[which].push_back(took.count() / kBatch);
            };
            int round = 0;
            for (auto _ : state) {
                for (int k = 0; k < 3; ++k) run((round + k) % 3);
                ++round;
            }
            double lib = detail::median(samples[0]);
            double bare = detail::median(samples[1]);
            double locked = detail::median(samples[2]);
            state.counters["library_ns"] = lib;
            state.counters["floor_ns"] = bare;
            state.counters["floor_lock_ns"] = locked;
            state.counters["vs_floor"] = lib / bare;
            state.counters["vs_floor_lock"] = lib / locked;
        })
        ->Iterations(2000)
        ->Unit(benchmark::kMillisecond);
}

} // namespace vb
