// Quantification sections through the library against the bare floor: a
// short section within the first page, one past it, and a writer that
// reads the version first.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_support.h"
#include "vorufi/vorufi.h"

namespace {

const std::string &settings() {
    static const std::string path = [] {
        std::string name = vb::scratch("qzf");
        if (create_def_qzf(1, name.c_str(), 7) != FI_OK) std::abort();
        return name;
    }();
    return path;
}

struct Coat {
    int16_t element = 6;
    float value = 1.0f;
    uint8_t flag = 0;
};

// The version, then coat_element, coat_value and coat_flag at 1856..1863.
void floor_read_coat(Coat &c, bool locked) {
    int fd = vb::open_or_die(settings(), O_RDONLY);
    if (locked) vb::lock_once(fd, false);
    float version;
    uint8_t span[7];
    vb::read_at(fd, &version, 4, 0);
    vb::read_at(fd, span, sizeof span, 1856);
    std::memcpy(&c.element, span, 2);
    std::memcpy(&c.value, span + 2, 4);
    c.flag = span[6];
    close(fd);
    benchmark::DoNotOptimize(c);
}

void floor_write_coat(const Coat &c, bool locked) {
    int fd = vb::open_or_die(settings(), O_WRONLY);
    if (locked) vb::lock_once(fd, true);
    uint8_t span[7];
    std::memcpy(span, &c.element, 2);
    std::memcpy(span + 2, &c.value, 4);
    span[6] = c.flag;
    vb::write_at(fd, span, sizeof span, 1856);
    close(fd);
}

struct Standards {
    int16_t a = 0;
    uint8_t b[48] = {}, c[48] = {}, d[96] = {}, e[96] = {};
    float f = 0;
};

// The version; standards_f, _a and _b at 5114..5168; c, d and e on their own.
void floor_read_standards(Standards &s, bool locked) {
    int fd = vb::open_or_die(settings(), O_RDONLY);
    if (locked) vb::lock_once(fd, false);
    float version;
    uint8_t head[54];
    vb::read_at(fd, &version, 4, 0);
    vb::read_at(fd, head, sizeof head, 5114);
    vb::read_at(fd, s.c, sizeof s.c, 5216);
    vb::read_at(fd, s.d, sizeof s.d, 5312);
    vb::read_at(fd, s.e, sizeof s.e, 5504);
    std::memcpy(&s.f, head, 4);
    std::memcpy(&s.a, head + 4, 2);
    std::memcpy(s.b, head + 6, 48);
    close(fd);
    benchmark::DoNotOptimize(s);
}

struct Methods {
    int16_t m[5] = {2, 0, 1, 1, 0};
};

// Reads the version, then writes method_1 and method_5 at 2752, and
// method_2 .. method_4 at 2758.
void floor_write_methods(const Methods &m, bool locked) {
    int fd = vb::open_or_die(settings(), O_RDWR);
    if (locked) vb::lock_once(fd, false);
    float version;
    vb::read_at(fd, &version, 4, 0);
    int16_t first[2] = {m.m[0], m.m[4]};
    int16_t rest[3] = {m.m[1], m.m[2], m.m[3]};
    vb::write_at(fd, first, sizeof first, 2752);
    vb::write_at(fd, rest, sizeof rest, 2758);
    close(fd);
}

const bool registered = [] {
    static Coat coat;
    static Standards standards;
    static Methods methods;
    vb::compare("read_qzf_coat", [] {
        if (read_qzf_coat(1, settings().c_str(), &coat.element, &coat.value, &coat.flag) != FI_OK)
            std::abort();
        benchmark::DoNotOptimize(coat);
    }, [](bool locked) { floor_read_coat(coat, locked); });
    vb::compare("write_qzf_coat", [] {
        if (write_qzf_coat(1, settings().c_str(), &coat.element, &coat.value, &coat.flag) != FI_OK)
            std::abort();
    }, [](bool locked) { floor_write_coat(coat, locked); });
    vb::compare("read_qzf_standards", [] {
        Standards &s = standards;
        if (read_qzf_standards(1, settings().c_str(), &s.a, s.b, s.c, s.d, s.e, &s.f) != FI_OK)
            std::abort();
        benchmark::DoNotOptimize(s);
    }, [](bool locked) { floor_read_standards(standards, locked); });
    vb::compare("write_qzf_methods", [] {
        const int16_t *m = methods.m;
        if (write_qzf_methods(1, settings().c_str(), &m[0], &m[1], &m[2], &m[3], &m[4]) != FI_OK)
            std::abort();
    }, [](bool locked) { floor_write_methods(methods, locked); });
    return true;
}();

} // namespace
