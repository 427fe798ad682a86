// The standards table and the header creator through the library against
// the bare floor.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "vorufi/vorufi.h"

namespace {

const std::string &standards() {
    static const std::string path = [] {
        std::string name = vb::scratch("std");
        if (create_def_std(1, name.c_str(), 7) != FI_OK) std::abort();
        return name;
    }();
    return path;
}

struct Table {
    uint8_t params[16] = {};
    uint8_t values[STD_VALUES_SIZE] = {};
};

// The version, the four parameters at 64..80, the values at 128..1088.
void floor_read_table(Table &t, bool locked) {
    int fd = vb::open_or_die(standards(), O_RDONLY);
    if (locked) vb::lock_once(fd, false);
    float version;
    vb::read_at(fd, &version, 4, 0);
    vb::read_at(fd, t.params, sizeof t.params, 64);
    vb::read_at(fd, t.values, sizeof t.values, 128);
    close(fd);
    benchmark::DoNotOptimize(t);
}

void floor_write_table(const Table &t, bool locked) {
    int fd = vb::open_or_die(standards(), O_WRONLY);
    if (locked) vb::lock_once(fd, true);
    vb::write_at(fd, t.params, sizeof t.params, 64);
    vb::write_at(fd, t.values, sizeof t.values, 128);
    close(fd);
}

// The header creator on an existing file: the version and header_value.
void floor_create_header(bool locked) {
    int fd = vb::open_or_die(standards(), O_RDWR | O_CREAT);
    if (locked) vb::lock_once(fd, false);
    uint8_t header[8];
    const float version = FORMAT_VERSION;
    const uint32_t value = 7;
    std::memcpy(header, &version, 4);
    std::memcpy(header + 4, &value, 4);
    vb::write_at(fd, header, sizeof header, 0);
    close(fd);
}

const bool registered = [] {
    static Table table;
    vb::compare("read_std_table", [] {
        uint8_t *p = table.params;
        if (read_std_table(1, standards().c_str(), p, p + 4, p + 8, p + 12, table.values) != FI_OK)
            std::abort();
        benchmark::DoNotOptimize(table);
    }, [](bool locked) { floor_read_table(table, locked); });
    vb::compare("write_std_table", [] {
        const uint8_t *p = table.params;
        if (write_std_table(1, standards().c_str(), p, p + 4, p + 8, p + 12, table.values) != FI_OK)
            std::abort();
    }, [](bool locked) { floor_write_table(table, locked); });
    vb::compare("create_std", [] {
        if (create_std(1, standards().c_str(), 7) != FI_OK) std::abort();
    }, floor_create_header);
    return true;
}();

} // namespace
