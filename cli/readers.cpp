/*
 * Builds a constant table with one entry per VORUFI_EXPORT line of export_table.inc and finds
 * readers in it by name. An export's prototype alone decides whether it counts as a reader, which
 * element type each buffer has and how the untyped buffers are cast back for the call. Other
 * exports stay in the table with a null call, which the lookup treats as not found.
 */
#include "readers.h"

#include "vorufi/vorufi.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

namespace vorufi::cli {
namespace {

// A pointer to const marks an input, so an export that takes one is not a reader.
template <class T> constexpr bool is_out =
    std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>>;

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

template <class F> struct Signature { static constexpr bool reader = false; };
template <class... P> struct Signature<fi_status (*)(uint32_t, const char *, P...)> {
    // The size check is needed because a fold over && of no parameters is true.
    static constexpr bool reader = sizeof...(P) > 0 && (is_out<P> && ...);
    static constexpr std::array<Element, sizeof...(P)> params{element_of<P>()...};
    template <auto Fn, size_t... I>
    static fi_status call(const char *path, void *const *buffers, std::index_sequence<I...>) {
        // The 1 selects binary mode; buffers[0] goes to the export's third parameter, buffers[1]
        // to its fourth.
        return Fn(1, path, static_cast<P>(buffers[I])...);
    }
};

template <class F, F Fn> constexpr ReaderExport entry(std::string_view name) {
    using S = Signature<F>;
    if constexpr (S::reader) {
        return {name, S::params, [](const char *path, void *const *buffers) {
                    return S::template call<Fn>(path, buffers,
                                                std::make_index_sequence<S::params.size()>{});
                }};
    } else {
        return {name, {}, nullptr};
    }
}

#define VORUFI_EXPORT(name, count, ...) entry<decltype(&::name), &::name>(#name),
// An export with a result of its own (not fi_status) reads no section.
#define VORUFI_EXPORT_RESULT(name, result, count, ...)
constexpr ReaderExport exports[] = {
#include "export_table.inc"
};
#undef VORUFI_EXPORT
#undef VORUFI_EXPORT_RESULT

} // namespace

const ReaderExport *find_reader(std::string_view name) {
    auto it = std::find_if(std::begin(exports), std::end(exports),
                           [&](const ReaderExport &e) { return e.name == name && e.call; });
    return it == std::end(exports) ? nullptr : &*it;
}

} // namespace vorufi::cli
