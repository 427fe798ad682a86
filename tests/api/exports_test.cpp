// The export list against the headers and the built library: every listed
// name is declared with the listed parameter types, is exported under its
// plain name, survives a call with every slot zero, and (in the DLL) pops
// exactly 4 bytes per parameter.
#include <gtest/gtest.h>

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

struct Export {
    const char *name;
    unsigned params;
    bool returns_status;
    ZeroCall (*call_zeros)(void *symbol);
};

#define VORUFI_EXPORT(name, count, ...)                                                         \
    {#name, count, true, [](void *symbol) {                                                    \
         return call_with_zeros(reinterpret_cast<fi_status(VORUFI_CALL *)(__VA_ARGS__)>(symbol)); \
     }},
#define VORUFI_EXPORT_RESULT(name, result, count, ...)                                          \
    {#name, count, false, [](void *symbol) {                                                   \
         return call_with_zeros(reinterpret_cast<result(VORUFI_CALL *)(__VA_ARGS__)>(symbol));  \
     }},
const Export kExports[] = {
#include "export_table.inc"
};
#undef VORUFI_EXPORT
#undef VORUFI_EXPORT_RESULT

const std::set<std::string> kNoOps = {
    "create_csp",           "csp2csv",                "csp_update",
    "read_csp_data",        "read_csp_disp_labels",   "read_csp_mdx_parm",
    "read_csp_parameters",  "read_csp_peak_to_back",  "read_csp_spect_label",
    "read_csp_xrf_parm",    "read_spc_peak_to_back",  "write_csp_data",
    "write_csp_disp_labels", "write_csp_mdx_parm",    "write_csp_parameters",
    "write_csp_peak_to_back", "write_csp_spect_label", "write_csp_xrf_parm",
    "write_spc_peak_to_back"};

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

TEST(Exports, NoOpsAreAllListed) {
    std::set<std::string> listed;
    for (const Export &e : kExports) listed.insert(e.name);
    for (const std::string &name : kNoOps) EXPECT_TRUE(listed.count(name)) << name;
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
