/*
 * Adapts readers that take an int32_t selector by value to the same call form as plain readers.
 * Each table entry pairs a section name with a reader whose selector is fixed at compile time, and
 * reader_for tries this table before the general one. The general lookup cannot serve these
 * exports, since it accepts pointer parameters only.
 */
#include "selector_readers.h"

#include "vorufi/vorufi.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorufi::cli {
namespace {

template <class T> constexpr Element element_of() {
    using E = std::remove_pointer_t<T>;
    if constexpr (std::is_same_v<E, int16_t>)
        return Element::i16;
    else if constexpr (std::is_same_v<E, int32_t>)
        return Element::i32;
    else if constexpr (std::is_same_v<E, float>)
        return Element::f32;
    else if constexpr (std::is_same_v<E, uint8_t>)
        return Element::u8;
    else
        return Element::raw;
}

template <class F> struct Selected;
template <class... P> struct Selected<fi_status (*)(uint32_t, const char *, int32_t, P...)> {
    static_assert((std::is_pointer_v<P> && ...));
    // The selector is left out, so params and buffers both start at the export's fourth parameter.
    static constexpr std::array<Element, sizeof...(P)> params{element_of<P>()...};
    template <auto Fn, int32_t Value, size_t... I>
    static fi_status call(const char *path, void *const *buffers, std::index_sequence<I...>) {
        return Fn(1, path, Value, static_cast<P>(buffers[I])...);
    }
};

// The reader `Fn` with its selector fixed at `Value`.
template <auto Fn, int32_t Value> constexpr ReaderExport with(std::string_view name) {
    using S = Selected<decltype(Fn)>;
    // Fn and Value are template arguments, so the lambda captures nothing and can convert to a
    // plain function pointer.
    return {name, S::params, [](const char *path, void *const *buffers) {
                return S::template call<Fn, Value>(path, buffers,
                                                   std::make_index_sequence<S::params.size()>{});
            }};
}

struct SelectorSection {
    std::string_view section;
    ReaderExport reader;
};

// The configuration's detector and preset sections (cfg/cfg_sections.cpp).
const SelectorSection selector_sections[] = {
    {"detect_1", with<&::read_cfg_detect, 1>("read_cfg_detect")},
    {"detect_2", with<&::read_cfg_detect, 2>("read_cfg_detect")},
    {"resolution_1", with<&::read_cfg_resolution, 1>("read_cfg_resolution")},
    {"resolution_2", with<&::read_cfg_resolution, 2>("read_cfg_resolution")},
    {"preset_0", with<&::read_cfg_preset, 0>("read_cfg_preset")},
    {"preset_1", with<&::read_cfg_preset, 1>("read_cfg_preset")},
};

const SelectorSection *selector_section(const frame::Section &section) {
    auto it = std::find_if(std::begin(selector_sections), std::end(selector_sections),
                           [&](const SelectorSection &s) {
                               // Both names must match: the section name picks the selector value,
                               // and the reader name keeps another export's section of the same
                               // name from matching.
                               return s.section == section.name && s.reader.name == section.reader;
                           });
    return it == std::end(selector_sections) ? nullptr : &*it;
}

} // namespace

const ReaderExport *reader_for(const frame::Section &section) {
    if (const SelectorSection *s = selector_section(section)) return &s->reader;
    return find_reader(section.reader);
}

// At most 1, because an entry fixes a single argument.
size_t selector_count(const frame::Section &section) { return selector_section(section) ? 1 : 0; }

} // namespace vorufi::cli
