// The cost of a spectrum read through the library against a bare baseline
// that opens the same file, reads the same bytes and closes it with the
// OS directly. The library may add only its share-mode lock calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "vorufi/vorufi.h"

namespace {

const std::string &spectrum() {
    static const std::string path = [] {
        char name[] = "/tmp/vorufi-bench-XXXXXX";
        int fd = mkstemp(name);
        close(fd);
        uint32_t b = 0, c = 0;
        create_spc(1, name, 0, &b, &c);
        std::vector<int32_t> values(MAX_CHANNELS, 1234);
        int16_t count = MAX_CHANNELS;
        write_spc_data(1, name, &count, values.data());
        uint8_t block[92] = {};
        float a = 1.5f, bb = 2.5f, d = 3.5f;
        int16_t cc = 4;
        uint32_t e = 5, f = 6;
        write_spc_parameters2(1, name, block, &a, &bb, &cc, &d, &e, &f);
        return std::string(name);
    }();
    return path;
}

void read_at(int fd, void *into, size_t n, off_t at) {
    if (pread(fd, into, n, at) < 0) std::abort();
}

void BM_read_spc_data(benchmark::State &state) {
    std::vector<int32_t> values(MAX_CHANNELS);
    int16_t count;
    for (auto _ : state) {
        if (read_spc_data(1, spectrum().c_str(), &count, values.data()) != FI_OK) std::abort();
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_read_spc_data_baseline(benchmark::State &state) {
    std::vector<int32_t> values(MAX_CHANNELS);
    for (auto _ : state) {
        int fd = open(spectrum().c_str(), O_RDONLY | O_CLOEXEC);
        float version;
        int32_t offset;
        int16_t count;
        read_at(fd, &version, 4, 0);
        read_at(fd, &offset, 4, 28);
        read_at(fd, &count, 2, 32);
        read_at(fd, values.data(), 4 * static_cast<size_t>(count), offset);
        close(fd);
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_read_spc_parameters2(benchmark::State &state) {
    uint8_t block[92];
    float a, b, d;
    int16_t c;
    uint32_t e, f;
    for (auto _ : state) {
        if (read_spc_parameters2(1, spectrum().c_str(), block, &a, &b, &c, &d, &e, &f) != FI_OK)
            std::abort();
        benchmark::DoNotOptimize(block);
    }
}

void BM_read_spc_parameters2_baseline(benchmark::State &state) {
    uint8_t block[92];
    float version, a, b, d;
    int16_t b_int, c;
    uint32_t e, f;
    for (auto _ : state) {
        int fd = open(spectrum().c_str(), O_RDONLY | O_CLOEXEC);
        read_at(fd, &version, 4, 0);
        read_at(fd, &a, 4, 380);
        read_at(fd, &b_int, 2, 388);
        read_at(fd, &c, 2, 390);
        read_at(fd, &d, 4, 392);
        read_at(fd, &e, 4, 396);
        read_at(fd, &f, 4, 400);
        read_at(fd, block, 92, 448);
        read_at(fd, &b, 4, 20736);
        close(fd);
        benchmark::DoNotOptimize(block);
    }
}

BENCHMARK(BM_read_spc_data);
BENCHMARK(BM_read_spc_data_baseline);
BENCHMARK(BM_read_spc_parameters2);
BENCHMARK(BM_read_spc_parameters2_baseline);

} // namespace

BENCHMARK_MAIN();
