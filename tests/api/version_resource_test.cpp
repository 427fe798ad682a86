// The DLL's version resource: what Windows shows in the file's properties
// names this release.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Asks the Win32 version functions for the resource of the DLL that is loaded in this process and
// holds it against VORUFI_RELEASE. The size is asked first, the block is then read into a buffer
// of that size, and the later queries look inside that buffer.
TEST(VersionResource, NamesTheRelease) {
    // The DLL this program loaded, wherever the loader found it.
    char dll[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA(VORUFI_LIBRARY_FILE), dll, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(dll, 0, size, info.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    const std::string release = VORUFI_RELEASE; // "major.minor"
    // The high word is the major number and the low word the minor: 0x00010002 becomes "1.2",
    // without leading zeros.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS));
    EXPECT_EQ(numbers, release);

    for (const char *key : {"FileVersion", "ProductVersion", "FileDescription", "ProductName"}) {
        SCOPED_TRACE(key);
        char *text = nullptr;
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + key;
        ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void **>(&text),
                                   &length));
        ASSERT_GT(length, 0u);
        // The two version strings must equal the release; the description and the product name
        // need only be there.
        if (std::string(key).find("Version") != std::string::npos) {
            EXPECT_EQ(text, release);
        }
    }
}

} // namespace
#endif
