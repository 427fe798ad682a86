// The profile-integer lookup and the library's fixed paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"
#include "platform/profile.h"
#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using vorufi::platform::profile_int_in_text;

TEST(Profile, LookupRules) {
    // The same key stands in [Other] first with another value, so a lookup that ignored sections
    // would return 7 instead of 3. CRLF and LF endings, and blanks around a key and its value, are
    // mixed on purpose in one text.
    const std::string ini =
        "; hardware\r\n"
        "[Other]\r\n"
        "AnalyzerType=7\r\n"
        "[analyzer 1]\r\n"
        "  analyzertype = 3 \r\n"
        "FrontEndType=-12xyz\n"
        "Empty=\n"
        "Signed=+5\n"
        "Word=abc\n";
    struct Case {
        const char *section, *key;
        int32_t expected;
    };
    const Case cases[] = {
        {"Analyzer 1", "AnalyzerType", 3}, // names compared without regard to case
        {"ANALYZER 1", "FrontEndType", -12}, // the leading number, LF line ends too
        {"Analyzer 1", "Signed", 5},
        {"Analyzer 1", "Empty", 0},        // present but no number
        {"Analyzer 1", "Word", 0},
        {"Analyzer 1", "Missing", 1},      // missing key: the default
        {"Analyzer 2", "AnalyzerType", 1}, // missing section: the default
        {"Other", "AnalyzerType", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // The default of 1 differs from the 0 expected for Empty and Word, which tells a key
        // without a number from a key that is absent.
        EXPECT_EQ(profile_int_in_text(ini, c.section, c.key, 1), c.expected);
    }
}

TEST(Profile, ReadsARealFileAndDefaultsForAMissingOne) {
    vt::TempDir dir;
    std::string path = dir.path("hw.ini");
    const std::string text = "[Analyzer 1]\r\nAnalyzerType=2\r\nFrontEndType=4\r\n";
    vt::write_file(path, vt::Bytes(text.begin(), text.end()));
    // The defaults passed differ from the stored 2 and 4, so a lookup that fell back could not
    // pass.
    EXPECT_EQ(vorufi::platform::profile_int(path.c_str(), "Analyzer 1", "AnalyzerType", 1), 2);
    EXPECT_EQ(vorufi::platform::profile_int(path.c_str(), "Analyzer 1", "FrontEndType", 1), 4);
    EXPECT_EQ(vorufi::platform::profile_int(path.c_str(), "Analyzer 1", "Other", 9), 9);
    EXPECT_EQ(vorufi::platform::profile_int(dir.path("none.ini").c_str(), "Analyzer 1",
                                            "AnalyzerType", 1),
              1);
}

TEST(FixedPaths, MappedUnderTheDriveDirectory) {
    using vorufi::platform::map_fixed_path;
    // The drive letter and colon are dropped and backslashes become slashes, while the case of the
    // names is kept. A slash that already ends the directory is not doubled, and backslashes
    // within the directory itself stay.
    EXPECT_EQ(map_fixed_path("C:\\XL\\MC\\MD.TXT", "/srv/c"), "/srv/c/XL/MC/MD.TXT");
    EXPECT_EQ(map_fixed_path("c:\\voru32\\sys\\tnhw32.ini", "/srv/c/"), "/srv/c/voru32/sys/tnhw32.ini");
    EXPECT_EQ(map_fixed_path("c:\\xl\\mc\\md.txt", "D:\\drive"), "D:\\drive/xl/mc/md.txt");
}

// Null removes the variable on both platforms, which is a different state from setting it to an
// empty string. The environment belongs to the whole process, so a test that sets a drive has to
// clear it again.
void set_drive(const char *value) {
#ifdef _WIN32
    SetEnvironmentVariableA("VORUFI_DRIVE_C", value);
#else
    if (value)
        setenv("VORUFI_DRIVE_C", value, 1);
    else
        unsetenv("VORUFI_DRIVE_C");
#endif
}

TEST(FixedPaths, FollowTheEnvironmentAtEveryCall) {
    set_drive("/first");
    EXPECT_EQ(vorufi::platform::fixed_path("C:\\XL\\MC\\MD.TXT"), "/first/XL/MC/MD.TXT");
    // The second value would not show if the first call's result were kept for later calls.
    set_drive("/second");
    EXPECT_EQ(vorufi::platform::fixed_path("C:\\XL\\MC\\MD.TXT"), "/second/XL/MC/MD.TXT");
    set_drive(nullptr);
#ifdef _WIN32
    // With no drive directory set, Windows uses the path itself; elsewhere there is no such drive,
    // and the result is empty.
    EXPECT_EQ(vorufi::platform::fixed_path("C:\\XL\\MC\\MD.TXT"), "C:\\XL\\MC\\MD.TXT");
#else
    EXPECT_EQ(vorufi::platform::fixed_path("C:\\XL\\MC\\MD.TXT"), std::nullopt);
#endif
}

TEST(FixedPaths, TheHardwareSettingsFileIsFoundUnderTheDrive) {
    vt::TempDir dir;
    // The directories are made in lower case like the fixed path, because the mapping keeps case
    // and many file systems tell cases apart.
    std::filesystem::create_directories(dir.path("voru32/sys"));
    const std::string text = "[Analyzer 1]\nAnalyzerType=5\n";
    vt::write_file(dir.path("voru32/sys/tnhw32.ini"), vt::Bytes(text.begin(), text.end()));
    set_drive(dir.path("").c_str());
    auto ini = vorufi::platform::fixed_path("c:\\voru32\\sys\\tnhw32.ini");
    // The variable is cleared before the ASSERT, which leaves the test at once on failure and
    // would otherwise pass the temporary directory on to later tests. The path in ini is already
    // mapped, so the lookup no longer needs it.
    set_drive(nullptr);
    ASSERT_TRUE(ini);
    EXPECT_EQ(vorufi::platform::profile_int(ini->c_str(), "Analyzer 1", "AnalyzerType", 1), 5);
}

} // namespace
