// The same scenario natively (files in the directory given) and in the
// WebAssembly build (images in the store): for every kind, the default
// file laid down, every section written that has a writer of buffers
// alone, the sections read back, an old file upgraded; each step's
// status, the file's size and digest and its `show --json` printed. The
// two outputs must be the same text.
#include "kinds.h"
#include "platform/file.h"
#include "platform/probe.h"
#include "report.h"
#include "vorufi/vorufi.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#ifndef __EMSCRIPTEN__
#include <unistd.h>
#endif

namespace {

using namespace vorufi;
using namespace vorufi::cli;

// Fills a writer's buffer with values of its element type that every
// field takes (small counts, short texts).
template <class E> void fill(std::vector<uint8_t> &buffer, size_t salt) {
    if constexpr (std::is_same_v<E, int16_t> || std::is_same_v<E, int32_t>) {
        for (size_t i = 0; i + sizeof(E) <= buffer.size(); i += sizeof(E)) {
            E v = static_cast<E>((i / sizeof(E) + salt) % 50 + 1);
            std::memcpy(buffer.data() + i, &v, sizeof v);
        }
    } else if constexpr (std::is_same_v<E, float>) {
        for (size_t i = 0; i + 4 <= buffer.size(); i += 4) {
            float v = static_cast<float>((i / 4 + salt) % 40) * 0.5f + 0.25f;
            std::memcpy(buffer.data() + i, &v, sizeof v);
        }
    } else {
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<uint8_t>('A' + (i + salt) % 26);
        buffer.back() = 0;
    }
}

// A writer that takes binary_mode, the path and buffers, and nothing else.
struct Writer {
    std::string_view name;
    size_t buffers = 0;
    fi_status (*call)(const char *path, std::vector<std::vector<uint8_t>> &buffers) = nullptr;
};

template <class F> struct WriterOf {
    static constexpr Writer make(std::string_view name) { return {name}; }
};
template <class... P> struct WriterOf<fi_status (*)(uint32_t, const char *, P...)> {
    static constexpr bool only_buffers = (std::is_pointer_v<P> && ...);
    template <fi_status (*Fn)(uint32_t, const char *, P...)> static constexpr Writer make(std::string_view name) {
        if constexpr (!only_buffers) {
            return {name};
        } else {
            return {name, sizeof...(P), [](const char *path, std::vector<std::vector<uint8_t>> &b) {
                        return call<Fn>(path, b, std::index_sequence_for<P...>{});
                    }};
        }
    }
    template <fi_status (*Fn)(uint32_t, const char *, P...), size_t... I>
    static fi_status call(const char *path, std::vector<std::vector<uint8_t>> &b,
                          std::index_sequence<I...>) {
        (fill<std::remove_cv_t<std::remove_pointer_t<P>>>(b[I], I), ...);
        return Fn(1, path, reinterpret_cast<P>(b[I].data())...);
    }
};

template <class F, F Fn> constexpr Writer writer(std::string_view name) {
    if constexpr (requires { WriterOf<F>::template make<Fn>(name); })
        return WriterOf<F>::template make<Fn>(name);
    else
        return WriterOf<F>::make(name);
}

#define VORUFI_EXPORT(name, count, ...) writer<decltype(&::name), &::name>(#name),
#define VORUFI_EXPORT_RESULT(name, result, count, ...)
constexpr Writer writers[] = {
#include "export_table.inc"
};
#undef VORUFI_EXPORT
#undef VORUFI_EXPORT_RESULT

const Writer *writer_named(std::string_view name) {
    for (const Writer &w : writers)
        if (w.name == name && w.call) return &w;
    return nullptr;
}

std::vector<uint8_t> bytes_of(const std::string &path) {
    int error = 0;
    std::vector<uint8_t> bytes;
    auto file = platform::open_for_looking(path.c_str(), error);
    if (!file) return bytes;
    uint8_t chunk[4096];
    while (size_t got = file->read(chunk, sizeof chunk)) bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
}

void print_file(const char *step, const std::string &path, fi_status status) {
    std::vector<uint8_t> bytes = bytes_of(path);
    uint64_t digest = 0xcbf29ce484222325u; // FNV-1a
    for (uint8_t b : bytes) digest = (digest ^ b) * 0x100000001b3u;
    std::printf("%s %s status %d size %zu fnv %016llx\n", step, path.c_str(), status, bytes.size(),
                static_cast<unsigned long long>(digest));
    Json shown;
    try {
        shown = show_json(path, read_file(path, nullptr, {}, ReadOptions{}), false);
    } catch (const std::exception &e) {
        shown = Json{{"error", e.what()}}; // the words, not the system's error numbers
    }
    std::printf("  %s\n", shown.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
}

void run(const Kind &kind) {
    const std::string path = std::string(kind.name) + std::string(kind.extensions.front());
    if (!kind.create) return;
    print_file("create", path, kind.create(path.c_str()));
    for (const frame::Section *section : kind.sections()) {
        std::string_view reader = section->reader;
        if (!reader.starts_with("read_") || !section->arguments.empty()) continue;
        const Writer *w = writer_named("write_" + std::string(reader.substr(5)));
        if (!w || w->buffers != section->rows.size()) continue;
        std::vector<std::vector<uint8_t>> buffers(w->buffers, std::vector<uint8_t>(4));
        for (const frame::Row &row : section->rows)
            if (row.param < buffers.size())
                buffers[row.param].assign(std::max<size_t>(row.place.width, 4), 0);
        fi_status status = w->call(path.c_str(), buffers);
        std::printf("write %s %s status %d\n", path.c_str(), std::string(w->name).c_str(), status);
    }
    print_file("written", path, FI_OK);
    if (!kind.upgrade || !(kind.oldest_version < kind.written_version)) return;
    // The oldest version that the kind reads, stamped on the written file.
    if (auto file = platform::open_descriptor(path.c_str(), platform::DescriptorMode::read_write, true)) {
        file->seek(kind.version_offset);
        file->write(&kind.oldest_version, sizeof kind.oldest_version);
    }
    print_file("stamped", path, FI_OK);
    print_file("upgraded", path, kind.upgrade(path.c_str()));
}

} // namespace

int main(int argc, char **argv) {
#ifndef __EMSCRIPTEN__
    if (argc != 2 || ::chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: vorufi_scenario EMPTY-DIRECTORY\n");
        return 2;
    }
#else
    (void)argc;
    (void)argv;
#endif
    for (const Kind &kind : kinds()) run(kind);
    return 0;
}
