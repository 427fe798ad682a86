// The SEM reader, the energy-table reader and a results-file sequence
// through the library, each against the same work done with bare OS calls:
// one transfer per contiguous span, one write per row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "vorufi/vorufi.h"

namespace {

std::string scratch(const char *tag) {
    std::string name = std::string("/tmp/vorufi-bench-") + tag + "-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    return name;
}

void read_at(int fd, void *into, size_t n, off_t at) {
    if (pread(fd, into, n, at) < 0) std::abort();
}

// ---- SEM parameter record ----

const std::string &sem_file() {
    static const std::string path = [] {
        std::string p = scratch("sem");
        if (create_def_sem(1, p.c_str(), 1, 2) != FI_OK) std::abort();
        return p;
    }();
    return path;
}

void BM_read_sem_params(benchmark::State &state) {
    uint8_t record[SEM_RECORD_SIZE];
    for (auto _ : state) {
        if (read_sem_params(1, sem_file().c_str(), record) != FI_OK) std::abort();
        benchmark::DoNotOptimize(record);
    }
}

void BM_read_sem_params_baseline(benchmark::State &state) {
    uint8_t record[SEM_RECORD_SIZE];
    for (auto _ : state) {
        int fd = open(sem_file().c_str(), O_RDONLY | O_CLOEXEC);
        read_at(fd, record, sizeof record, 0);
        close(fd);
        benchmark::DoNotOptimize(record);
    }
}

// ---- energy table, 60 entries ----

const std::string &eng_file() {
    static const std::string path = [] {
        std::string p = scratch("eng");
        create_oxide(1, p.c_str(), 0); // any header: the writer needs an existing file
        int16_t count = 60;
        std::vector<int16_t> map(ENG_MAX_ENTRIES, 0);
        for (int i = 0; i < 60; ++i) map[i + 10] = 1;
        std::vector<uint8_t> a(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE, 7);
        std::vector<uint8_t> b(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE, 9);
        if (write_eng_table(1, p.c_str(), &count, map.data(), a.data(), b.data()) != FI_OK)
            std::abort();
        return p;
    }();
    return path;
}

void BM_read_eng_table(benchmark::State &state) {
    int16_t count;
    std::vector<int16_t> map(ENG_MAX_ENTRIES);
    std::vector<uint8_t> a(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE);
    std::vector<uint8_t> b(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE);
    for (auto _ : state) {
        if (read_eng_table(1, eng_file().c_str(), &count, map.data(), a.data(), b.data()) != FI_OK)
            std::abort();
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}

// The same numbering and scattering, with a read per field and the bodies
// in one read.
void BM_read_eng_table_baseline(benchmark::State &state) {
    int16_t count;
    std::vector<int16_t> map(ENG_MAX_ENTRIES);
    std::vector<uint8_t> a(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE);
    std::vector<uint8_t> b(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE);
    std::vector<uint8_t> bodies(ENG_MAX_ENTRIES * 196);
    for (auto _ : state) {
        int fd = open(eng_file().c_str(), O_RDONLY | O_CLOEXEC);
        float version;
        read_at(fd, &version, 4, 0);
        read_at(fd, &count, 2, 8);
        read_at(fd, map.data(), 200, 20);
        read_at(fd, bodies.data(), static_cast<size_t>(count) * 196, 240);
        close(fd);
        int listed = 0;
        float numbers[ENG_MAX_ENTRIES] = {};
        for (int i = 0; i < ENG_MAX_ENTRIES; ++i)
            if (map[i] > 0) numbers[listed++] = static_cast<float>(i + 1);
        for (int j = 0; j < count; ++j) {
            std::memcpy(&a[j * 120], &numbers[j], 4);
            std::memcpy(&a[j * 120 + 4], &bodies[j * 196], 116);
            std::memcpy(&b[j * 84], &numbers[j], 4);
            std::memcpy(&b[j * 84 + 4], &bodies[j * 196 + 116], 80);
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}

// ---- results file: open, 100 rows of five cells, close ----

struct Row {
    std::vector<char> cells = std::vector<char>(5 * DAT_CELL_SIZE, 0);
    Row() {
        const char *values[] = {"Fe", "K", "12.345", "0.567", "3.1"};
        for (int i = 0; i < 5; ++i) std::strcpy(&cells[i * DAT_CELL_SIZE], values[i]);
    }
};

const std::string &dat_file() {
    static const std::string path = scratch("dat");
    return path;
}

void BM_results_rows(benchmark::State &state) {
    Row row;
    for (auto _ : state) {
        int32_t d = 0;
        open_dat(1, dat_file().c_str(), &d, 0);
        for (int k = 0; k < 100; ++k) write_results_data(d, 5, row.cells.data());
        close_dat(d);
    }
}

void BM_results_rows_baseline(benchmark::State &state) {
    Row row;
    for (auto _ : state) {
        int fd = open(dat_file().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        for (int k = 0; k < 100; ++k) {
            char text[128];
            size_t n = 0;
            for (int i = 0; i < 5; ++i) {
                const char *cell = &row.cells[i * DAT_CELL_SIZE];
                size_t len = std::strlen(cell);
                std::memcpy(text + n, cell, len);
                n += len;
                if (i < 4) text[n++] = ',', text[n++] = ' ';
            }
            text[n++] = '\r';
            if (write(fd, text, n) < 0) std::abort();
        }
        close(fd);
    }
}

BENCHMARK(BM_read_sem_params);
BENCHMARK(BM_read_sem_params_baseline);
BENCHMARK(BM_read_eng_table);
BENCHMARK(BM_read_eng_table_baseline);
BENCHMARK(BM_results_rows);
BENCHMARK(BM_results_rows_baseline);

} // namespace
