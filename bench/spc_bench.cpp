// The spectrum calls through the library against bare OS calls that open
// the same file, move the same bytes with one transfer per contiguous span
// and close it; the ratio/ benchmarks also time that floor with the one
// lock call that keeping share modes costs at least.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "vorufi/vorufi.h"

namespace {

const std::string &spectrum() {
    static const std::string path = [] {
        std::string name = vb::scratch("spc");
        uint32_t b = 0, c = 0;
        create_spc(1, name.c_str(), 0, &b, &c);
        std::vector<int32_t> values(MAX_CHANNELS, 1234);
        int16_t count = MAX_CHANNELS;
        write_spc_data(1, name.c_str(), &count, values.data());
        uint8_t block[92] = {};
        float a = 1.5f, bb = 2.5f, d = 3.5f;
        int16_t cc = 4;
        uint32_t e = 5, f = 6;
        write_spc_parameters2(1, name.c_str(), block, &a, &bb, &cc, &d, &e, &f);
        return name;
    }();
    return path;
}

struct Channels {
    std::vector<int32_t> values = std::vector<int32_t>(MAX_CHANNELS, 1234);
    int16_t count = MAX_CHANNELS;
};

void library_read_data(Channels &c) {
    if (read_spc_data(1, spectrum().c_str(), &c.count, c.values.data()) != FI_OK) std::abort();
    benchmark::DoNotOptimize(c.values.data());
}

// The version, the offset and count pair at 28, the channels.
void floor_read_data(Channels &c, bool locked) {
    int fd = vb::open_or_die(spectrum(), O_RDONLY);
    if (locked) vb::lock_once(fd, false);
    float version;
    uint8_t where[6];
    vb::read_at(fd, &version, 4, 0);
    vb::read_at(fd, where, 6, 28);
    int32_t offset;
    int16_t count;
    std::memcpy(&offset, where, 4);
    std::memcpy(&count, where + 4, 2);
    vb::read_at(fd, c.values.data(), 4 * static_cast<size_t>(count), offset);
    close(fd);
    benchmark::DoNotOptimize(c.values.data());
}

void library_write_data(const Channels &c) {
    if (write_spc_data(1, spectrum().c_str(), &c.count, c.values.data()) != FI_OK) std::abort();
}

// data_end, data_offset and the count at 24..34, then the channels.
void floor_write_data(const Channels &c, bool locked) {
    int fd = vb::open_or_die(spectrum(), O_WRONLY);
    if (locked) vb::lock_once(fd, true);
    uint8_t header[10];
    int32_t end = CHANNEL_DATA_OFFSET + 4 * c.count, offset = CHANNEL_DATA_OFFSET;
    std::memcpy(header, &end, 4);
    std::memcpy(header + 4, &offset, 4);
    std::memcpy(header + 8, &c.count, 2);
    vb::write_at(fd, header, sizeof header, 24);
    vb::write_at(fd, c.values.data(), 4 * static_cast<size_t>(c.count), CHANNEL_DATA_OFFSET);
    close(fd);
}

struct Parameters {
    uint8_t block[92] = {};
    float a = 0, b = 0, d = 0;
    int16_t c = 0;
    uint32_t e = 0, f = 0;
};

void library_read_parameters2(Parameters &p) {
    if (read_spc_parameters2(1, spectrum().c_str(), p.block, &p.a, &p.b, &p.c, &p.d, &p.e,
                             &p.f) != FI_OK)
        std::abort();
    benchmark::DoNotOptimize(p.block);
}

// The version, 380..404, the block at 448 and the float at 20736.
void floor_read_parameters2(Parameters &p, bool locked) {
    int fd = vb::open_or_die(spectrum(), O_RDONLY);
    if (locked) vb::lock_once(fd, false);
    float version;
    uint8_t values[24];
    vb::read_at(fd, &version, 4, 0);
    vb::read_at(fd, values, sizeof values, 380);
    vb::read_at(fd, p.block, 92, 448);
    vb::read_at(fd, &p.b, 4, 20736);
    std::memcpy(&p.a, values, 4);
    std::memcpy(&p.c, values + 10, 2);
    std::memcpy(&p.d, values + 12, 4);
    std::memcpy(&p.e, values + 16, 4);
    std::memcpy(&p.f, values + 20, 4);
    close(fd);
    benchmark::DoNotOptimize(p.block);
}

void library_write_parameters2(const Parameters &p) {
    if (write_spc_parameters2(1, spectrum().c_str(), p.block, &p.a, &p.b, &p.c, &p.d, &p.e,
                              &p.f) != FI_OK)
        std::abort();
}

// Reads the version, then writes 380..404, the block and the float.
void floor_write_parameters2(const Parameters &p, bool locked) {
    int fd = vb::open_or_die(spectrum(), O_RDWR);
    if (locked) vb::lock_once(fd, false);
    float version;
    vb::read_at(fd, &version, 4, 0);
    uint8_t values[24] = {};
    int32_t a_int = static_cast<int32_t>(p.a);
    int16_t b_int = static_cast<int16_t>(p.b);
    std::memcpy(values, &p.a, 4);
    std::memcpy(values + 4, &a_int, 4);
    std::memcpy(values + 8, &b_int, 2);
    std::memcpy(values + 10, &p.c, 2);
    std::memcpy(values + 12, &p.d, 4);
    std::memcpy(values + 16, &p.e, 4);
    std::memcpy(values + 20, &p.f, 4);
    vb::write_at(fd, values, sizeof values, 380);
    vb::write_at(fd, p.block, 92, 448);
    vb::write_at(fd, &p.b, 4, 20736);
    close(fd);
}

void BM_read_spc_data(benchmark::State &state) {
    Channels c;
    for (auto _ : state) library_read_data(c);
}

void BM_read_spc_data_baseline(benchmark::State &state) {
    Channels c;
    for (auto _ : state) floor_read_data(c, false);
}

void BM_read_spc_parameters2(benchmark::State &state) {
    Parameters p;
    for (auto _ : state) library_read_parameters2(p);
}

void BM_read_spc_parameters2_baseline(benchmark::State &state) {
    Parameters p;
    for (auto _ : state) floor_read_parameters2(p, false);
}

BENCHMARK(BM_read_spc_data);
BENCHMARK(BM_read_spc_data_baseline);
BENCHMARK(BM_read_spc_parameters2);
BENCHMARK(BM_read_spc_parameters2_baseline);

const bool registered = [] {
    static Channels channels;
    static Parameters parameters;
    vb::compare("read_spc_data", [] { library_read_data(channels); },
                [](bool locked) { floor_read_data(channels, locked); });
    vb::compare("write_spc_data", [] { library_write_data(channels); },
                [](bool locked) { floor_write_data(channels, locked); });
    vb::compare("read_spc_parameters2", [] { library_read_parameters2(parameters); },
                [](bool locked) { floor_read_parameters2(parameters, locked); });
    vb::compare("write_spc_parameters2", [] { library_write_parameters2(parameters); },
                [](bool locked) { floor_write_parameters2(parameters, locked); });
    return true;
}();

} // namespace

BENCHMARK_MAIN();
