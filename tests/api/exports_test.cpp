// The export list against the headers and the built library: every listed
// name is declared with the listed parameter types, is exported under its
// plain name, survives a call with every slot zero, and (in the DLL) pops
// exactly 4 bytes per parameter.
#include <gtest/gtest.h>

#include "support/listed_exports.h"
#include "support/test_support.h"

#include <set>
#include <string>
#include <type_traits>

#include "vorufi/vorufi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The headers declare what the list says.
#define VORUFI_EXPORT(name, count, ...)                                                         \
    static_assert(std::is_same_v<decltype(&name), fi_status(VORUFI_CALL *)(__VA_ARGS__)>,     \
                  #name " is declared with other parameter types than the export list says");
#define VORUFI_EXPORT_RESULT(name, result, count, ...)                                          \
    static_assert(std::is_same_v<decltype(&name), result(VORUFI_CALL *)(__VA_ARGS__)>,        \
                  #name " is declared with another result or other parameter types than the " \
                  "export list says");
#include "export_table.inc"
#undef VORUFI_EXPORT
#undef VORUFI_EXPORT_RESULT

// What a call with every slot zero gave; a call without a result gives 0.
struct ZeroCall {
    int result;
    bool names_a_file; // one of its parameters is a path
};

template <class R, class... A> ZeroCall call_with_zeros(R(VORUFI_CALL *f)(A...)) {
    constexpr bool path = (std::is_same_v<A, const char *> || ...);
    if constexpr (std::is_void_v<R>) {
        f(A{}...);
        return {0, path};
    } else {
        return {static_cast<int>(f(A{}...)), path};
    }
}

// A call with every path slot `path`, every pointer slot `buffer` and every
// value slot 10 (a no-op export must not care).
template <class A> A filled(const char *path, void *buffer) {
    if constexpr (std::is_same_v<A, const char *>) return path;
    else if constexpr (std::is_pointer_v<A>) return static_cast<A>(buffer);
    else return A(10);
}
template <class R, class... A>
int call_filled(R(VORUFI_CALL *f)(A...), const char *path, void *buffer) {
    if constexpr (std::is_void_v<R>) {
        f(filled<A>(path, buffer)...);
        return 0;
    } else {
        return static_cast<int>(f(filled<A>(path, buffer)...));
    }
}

struct Export {
    const char *name;
    unsigned params;
    bool returns_status;
    ZeroCall (*call_zeros)(void *symbol);
    int (*call_filled)(void *symbol, const char *path, void *buffer);
};

#define VORUFI_EXPORT(name, count, ...)                                                         \
    {#name, count, true,                                                                       \
     [](void *symbol) {                                                                        \
         return call_with_zeros(reinterpret_cast<fi_status(VORUFI_CALL *)(__VA_ARGS__)>(symbol)); \
     },                                                                                        \
     [](void *symbol, const char *path, void *buffer) {                                        \
         return call_filled(reinterpret_cast<fi_status(VORUFI_CALL *)(__VA_ARGS__)>(symbol),   \
                            path, buffer);                                                     \
     }},
#define VORUFI_EXPORT_RESULT(name, result, count, ...)                                          \
    {#name, count, false,                                                                      \
     [](void *symbol) {                                                                        \
         return call_with_zeros(reinterpret_cast<result(VORUFI_CALL *)(__VA_ARGS__)>(symbol));  \
     },                                                                                        \
     [](void *symbol, const char *path, void *buffer) {                                        \
         return call_filled(reinterpret_cast<result(VORUFI_CALL *)(__VA_ARGS__)>(symbol), path, \
                            buffer);                                                           \
     }},
const Export kExports[] = {
#include "export_table.inc"
};
#undef VORUFI_EXPORT
#undef VORUFI_EXPORT_RESULT

// The exports that the list says do nothing.
const std::set<std::string> kNoOps = [] {
    std::set<std::string> names;
    for (const vt::ListedExport &e : vt::listed_exports())
        if (e.runs == vt::Runs::noop) names.emplace(e.name);
    return names;
}();

class Library {
public:
#ifdef _WIN32
    Library() : module_(LoadLibraryA(VORUFI_LIBRARY_FILE)) {}
    ~Library() { if (module_) FreeLibrary(module_); }
    void *find(const std::string &name) const {
        return reinterpret_cast<void *>(GetProcAddress(module_, name.c_str()));
    }
    bool loaded() const { return module_ != nullptr; }

private:
    HMODULE module_;
#else
    Library() : handle_(dlopen(VORUFI_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() { if (handle_) dlclose(handle_); }
    void *find(const std::string &name) const { return dlsym(handle_, name.c_str()); }
    bool loaded() const { return handle_ != nullptr; }

private:
    void *handle_;
#endif
};

#if defined(_WIN32) && defined(__i386__)
// Pushes `params` zero slots, calls, and returns how many bytes of them the
// callee left on the stack (0 for a correct callee-pops export).
unsigned bytes_left_on_stack(void *fn, unsigned params) {
    unsigned left;
    unsigned count = params;
    void *target = fn;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "1:\n\t"
        "pushl $0\n\t"
        "loop 1b\n\t"
        "2:\n\t"
        "call *%%edx\n\t"
        "movl %%esi, %%ecx\n\t"
        "subl %%esp, %%ecx\n\t"
        "movl %%esi, %%esp\n\t"
        : "=c"(left), "+d"(target)
        : "0"(count)
        : "eax", "esi", "memory", "cc");
    return left;
}
#endif

TEST(Exports, EveryListedNameIsExportedAndSurvivesZeroArguments) {
    Library library;
    ASSERT_TRUE(library.loaded());
    for (const Export &e : kExports) {
        SCOPED_TRACE(e.name);
        void *symbol = library.find(e.name);
        ASSERT_NE(symbol, nullptr) << "not exported";
        ZeroCall zero = e.call_zeros(symbol);
        if (!e.returns_status) {
            // open_dat opens nothing without a path and answers false.
            EXPECT_EQ(zero.result, 0);
        } else if (kNoOps.count(e.name) || !zero.names_a_file) {
            // The no-op exports accept a null path; the results functions
            // on descriptor 0 write nothing and succeed.
            EXPECT_EQ(zero.result, FI_OK);
        } else {
            // A null path opens nothing.
            EXPECT_EQ(zero.result, FI_OPEN_FAILED);
        }
    }
}

// With a real path and real buffers as with none, each no-op succeeds,
// creates no file and touches no byte.
TEST(Exports, NoOpsAcceptAnythingAndTouchNothing) {
    Library library;
    ASSERT_TRUE(library.loaded());
    ASSERT_GT(kNoOps.size(), 10u);
    vt::TempDir dir;
    const std::string path = dir.path("never.csp");
    vt::Guarded buffer(64);
    for (const Export &e : kExports) {
        if (!kNoOps.count(e.name)) continue;
        SCOPED_TRACE(e.name);
        for (const char *target : {static_cast<const char *>(nullptr), path.c_str()})
            EXPECT_EQ(e.call_filled(library.find(e.name), target, buffer.data()), FI_OK);
    }
    EXPECT_TRUE(buffer.untouched() && buffer.guards_intact());
    EXPECT_FALSE(vt::file_exists(path));
}

#if defined(_WIN32) && defined(__i386__)
TEST(Exports, DllExportsUseTheCalleePopsConventionUndecorated) {
    Library library;
    ASSERT_TRUE(library.loaded());
    for (const Export &e : kExports) {
        SCOPED_TRACE(e.name);
        void *symbol = library.find(e.name);
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(bytes_left_on_stack(symbol, e.params), 0u)
            << "the callee must pop " << 4 * e.params << " bytes";
        std::string decorated = std::string(e.name) + "@" + std::to_string(4 * e.params);
        EXPECT_EQ(library.find(decorated), nullptr) << "exported decorated as well";
        EXPECT_EQ(library.find("_" + decorated), nullptr);
    }
}
#endif

} // namespace
