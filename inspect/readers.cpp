/*
 * Turns the prototypes of the library's exports into two compile-time tables of adapters, so that
 * an export can be called by a name known at run time. Signature sorts the parameters of an export
 * into roles, and entry builds a reader's adapter from them, which takes raw buffers. Caller
 * instead checks a list of Argument values against the prototype and makes the buffers itself.
 * Both tables expand the same export_table.inc under different macros; find_reader searches the
 * first, find_call and run_call the second. The tables are constant, so lookups share no changing
 * state.
 */
#include "readers.h"

#include "vorufi/vorufi.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <tuple>
#include <utility>
#include <vector>

namespace vorufi::cli {
namespace {

// A pointer to const is no output: other than the path's const char *, it gets Role::other, which
// keeps the export from being a reader.
template <class T> constexpr bool is_out =
    std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>>;

template <class T> constexpr Element element_of() {
    using E = std::remove_pointer_t<T>;
    // Works on the pointed-to type and is run for the path and the integers too; params keeps the
    // results for variables and drops the rest.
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

enum class Role : uint8_t { binary_mode, path, argument, variable, other };

template <class T> constexpr Role role_of(size_t position) {
    if constexpr (std::is_same_v<T, const char *>)
        return Role::path;
    else if constexpr (is_out<T>)
        return Role::variable;
    else if constexpr (std::is_integral_v<T>)
        return position == 0 ? Role::binary_mode : Role::argument;
    else
        return Role::other;
}

// Catches function types that do not return fi_status. It has no other members, so entry must test
// reader before it touches them.
template <class F> struct Signature { static constexpr bool reader = false; };
template <class... P> struct Signature<fi_status (*)(P...)> {
    static constexpr size_t n = sizeof...(P);
    static constexpr std::array<Role, n> roles = [] {
        std::array<Role, n> r{};
        // The comma fold runs left to right, so i is the position of each P in turn.
        size_t i = 0;
        ((r[i] = role_of<P>(i), ++i), ...);
        return r;
    }();
    static constexpr size_t count(Role role) {
        size_t c = 0;
        for (Role r : roles) c += r == role;
        return c;
    }
    static constexpr bool reader =
        count(Role::path) == 1 && count(Role::variable) > 0 && count(Role::other) == 0;
    // Where each parameter's value comes from within its role.
    static constexpr std::array<size_t, n> slots = [] {
        // For (uint32_t, const char *, uint32_t, int16_t *, float *) the slots are 0, 0, 0, 0, 1:
        // the third parameter reads arguments[0], the last two buffers[0] and buffers[1]. The 0 of
        // binary_mode and path is not used.
        std::array<size_t, n> s{};
        size_t arguments = 0, variables = 0;
        for (size_t i = 0; i < n; ++i)
            s[i] = roles[i] == Role::argument ? arguments++
                   : roles[i] == Role::variable ? variables++
                                                : 0;
        return s;
    }();
    static constexpr std::array<Element, count(Role::variable)> params = [] {
        std::array<Element, count(Role::variable)> e{};
        // A pack cannot be indexed by a loop counter, so the types are laid out by position first
        // and then packed together; the example above gives i16, f32.
        constexpr std::array<Element, n> each{element_of<P>()...};
        for (size_t i = 0, v = 0; i < n; ++i)
            if (roles[i] == Role::variable) e[v++] = each[i];
        return e;
    }();
    template <size_t I, class T>
    static T value(const char *path, const uint32_t *arguments, void *const *buffers) {
        // The buffers come untyped and unchecked: buffers[k] must point to storage of the type
        // params[k] names, large enough for what the export writes. The last branch is
        // binary_mode, since entry makes no call for a signature with Role::other.
        if constexpr (roles[I] == Role::path)
            return path;
        else if constexpr (roles[I] == Role::variable)
            return static_cast<T>(buffers[slots[I]]);
        else if constexpr (roles[I] == Role::argument)
            return static_cast<T>(arguments[slots[I]]);
        else
            return T{1};
    }
    template <auto Fn, size_t... I>
    static fi_status call(const char *path, const uint32_t *arguments, void *const *buffers,
                          std::index_sequence<I...>) {
        return Fn(value<I, P>(path, arguments, buffers)...);
    }
};

template <class F, F Fn> constexpr ReaderExport entry(std::string_view name) {
    using S = Signature<F>;
    if constexpr (S::reader) {
        // The span refers to a static array, so it stays valid for the whole program. The lambda
        // captures nothing, Fn being a template argument, and so converts to a plain function
        // pointer.
        return {name, S::params, S::count(Role::argument),
                [](const char *path, const uint32_t *arguments, void *const *buffers) {
                    return S::template call<Fn>(path, arguments, buffers,
                                                std::make_index_sequence<S::n>{});
                }};
    } else {
        // The row stays in the table with a null call, which find_reader passes over.
        return {name, {}, 0, nullptr};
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

// Any export that returns fi_status, called with Arguments: what creators run.
template <class F> struct Caller;
template <class... P> struct Caller<fi_status (*)(P...)> {
    static constexpr size_t n = sizeof...(P);
    // Whether parameter I is binary_mode or the path, which no Argument gives.
    template <size_t I, class T> static constexpr bool fixed() {
        return std::is_same_v<T, const char *> || (I == 0 && std::is_same_v<T, uint32_t>);
    }
    template <size_t... I> static constexpr size_t given(std::index_sequence<I...>) {
        // The leading zero gives an empty pack a sum. (uint32_t, const char *, int32_t, float)
        // gives 0 + 0 + 1 + 1 = 2.
        return (size_t{0} + ... + (fixed<I, P>() ? 0 : 1));
    }
    template <size_t I, class T> static bool fits(const Argument &a) {
        // Kinds must match exactly: an integer given for a float parameter is refused, not
        // converted.
        if constexpr (std::is_pointer_v<T>)
            return a.is == Argument::Is::zeros;
        else if constexpr (std::is_floating_point_v<T>)
            return a.is == Argument::Is::real;
        else
            return a.is == Argument::Is::integer;
    }
    template <size_t I, class T>
    static T value(const char *path, const Argument *&next,
                   std::vector<std::vector<uint8_t>> &buffers) {
        if constexpr (std::is_same_v<T, const char *>) {
            return path;
        } else if constexpr (fixed<I, T>()) {
            return T{1};
        } else {
            // Moves on only for parameters that take an Argument; call has checked the count, so
            // this stays within the span.
            const Argument &a = *next++;
            if (!fits<I, T>(a)) throw std::logic_error("an argument of the wrong kind");
            if constexpr (std::is_pointer_v<T>) {
                // The zeroed bytes belong to call's vector and live until the export has returned.
                // With a size of 0, data() may be null.
                buffers.emplace_back(a.zeros, uint8_t{0});
                return static_cast<T>(static_cast<void *>(buffers.back().data()));
            } else if constexpr (std::is_floating_point_v<T>) {
                return a.real;
            } else {
                return static_cast<T>(a.integer);
            }
        }
    }
    template <auto Fn, size_t... I>
    static fi_status call(const char *path, std::span<const Argument> arguments,
                          std::index_sequence<I...> seq) {
        // Checked before value reads through next, which has no bound of its own.
        if (arguments.size() != given(seq))
            throw std::logic_error("a call with the wrong number of arguments");
        std::vector<std::vector<uint8_t>> buffers;
        // There is at most one buffer per argument, so the outer vector does not grow while
        // pointers are being handed out.
        buffers.reserve(arguments.size());
        const Argument *next = arguments.data();
        // Braces: the arguments are worked out in order.
        std::tuple<P...> values{value<I, P>(path, next, buffers)...};
        // Runs after the whole tuple is built, so an argument of the wrong kind throws before the
        // export is entered.
        return Fn(std::get<I>(values)...);
    }
};

struct CallerExport {
    std::string_view name;
    fi_status (*call)(const char *path, std::span<const Argument> arguments);
};

template <class F, F Fn> constexpr CallerExport caller(std::string_view name) {
    return {name, [](const char *path, std::span<const Argument> arguments) {
                return Caller<F>::template call<Fn>(
                    path, arguments, std::make_index_sequence<Caller<F>::n>{});
            }};
}

#define VORUFI_EXPORT(name, count, ...) caller<decltype(&::name), &::name>(#name),
#define VORUFI_EXPORT_RESULT(name, result, count, ...)
// Unlike exports, each row here has a call, whether or not the export is a reader.
constexpr CallerExport callers[] = {
#include "export_table.inc"
};
#undef VORUFI_EXPORT
#undef VORUFI_EXPORT_RESULT

} // namespace

CallExport find_call(std::string_view name) {
    auto it = std::find_if(std::begin(callers), std::end(callers),
                           [&](const CallerExport &e) { return e.name == name; });
    // Exports listed with a result of their own are not in this table and end here too.
    if (it == std::end(callers))
        throw std::logic_error("no export " + std::string(name) + " to call");
    return it->call;
}

fi_status run_call(const Call &call, const char *path) {
    return find_call(call.export_name)(path, call.arguments);
}

const ReaderExport *find_reader(std::string_view name) {
    auto it = std::find_if(std::begin(exports), std::end(exports),
                           [&](const ReaderExport &e) { return e.name == name && e.call; });
    // Points into the constant table: the caller does not own it, and it stays valid.
    return it == std::end(exports) ? nullptr : &*it;
}

} // namespace vorufi::cli
