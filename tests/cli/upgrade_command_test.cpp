// `vorufi upgrade` run as a user runs it, on a tree of current, old,
// damaged, held, read-only and linked spectra, and on configuration files
// of both kinds: its summary, its exit status and the bytes of every file
// afterwards.
#include "api/cfg_test_support.h"
#include "cli/run_command.h"
#include "platform/file.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vt::vorufi;

constexpr size_t name_at = 20224, name_size = 256;

// A spectrum with channels and a label, stamped with `version` as an
// older release would have left it.
std::string spectrum(const std::string &path, float version) {
    fs::create_directories(fs::path(path).parent_path());
    uint32_t b = 0xB0B0, c = 0xC0C0;
    EXPECT_EQ(create_spc(1, path.c_str(), 0xA0A0, &b, &c), FI_OK);
    int16_t count = 6;
    int32_t channels[6] = {1, 20, 300, 4000, 50, 6};
    EXPECT_EQ(write_spc_data(1, path.c_str(), &count, channels), FI_OK);
    char label[SPC_LABEL_SIZE] = "olivine";
    EXPECT_EQ(write_spc_spect_label(1, path.c_str(), label), FI_OK);
    vt::Bytes image = vt::read_file(path);
    vt::put(image, 0, version);
    vt::put<int16_t>(image, 388, 39); // parameters_b as the older files keep it
    vt::write_file(path, image);
    return path;
}

// What the library's upgrade makes of `old`: run on a copy, then given the
// name the command stores, the file's full path.
vt::Bytes upgraded_by_library(const vt::TempDir &dir, const vt::Bytes &old,
                              const std::string &stored_name) {
    std::string copy = dir.path("reference.spc");
    vt::write_file(copy, old);
    EXPECT_EQ(spc_update(1, copy.c_str(), vt::get<uint32_t>(old, 4)), FI_OK);
    vt::Bytes bytes = vt::read_file(copy);
    fs::remove(copy);
    std::fill(bytes.begin() + name_at, bytes.begin() + name_at + name_size, 0);
    std::memcpy(&bytes[name_at], stored_name.c_str(), stored_name.size() + 1);
    return bytes;
}

std::string stored_name(const vt::Bytes &bytes) {
    return std::string(reinterpret_cast<const char *>(&bytes[name_at]),
                       strnlen(reinterpret_cast<const char *>(&bytes[name_at]), name_size));
}

// The bytes of every file of the tree, by path.
std::map<std::string, vt::Bytes> snapshot(const std::string &root) {
    std::map<std::string, vt::Bytes> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().string()] = vt::read_file(entry.path().string());
    return files;
}

class Upgrade : public ::testing::Test {
protected:
    vt::TempDir dir;
    std::string tree = dir.path("tree");
    std::string current = spectrum(dir.path("tree/current.spc"), FORMAT_VERSION);
    std::string old = spectrum(dir.path("tree/old.spc"), 0.45f);
    std::string older = spectrum(dir.path("tree/sub/older.SPC"), 0.05f);
    std::string damaged = dir.path("tree/sub/damaged.spc");
    std::string outside = spectrum(dir.path("outside/target.spc"), 0.45f);
    std::string link = dir.path("tree/link.spc");

    void SetUp() override {
        vt::Bytes cut = vt::read_file(old);
        cut.resize(5000);
        vt::write_file(damaged, cut);
        fs::create_symlink(outside, link);
        ASSERT_EQ(create_def_qzf(1, dir.path("tree/settings.qzf").c_str(), 0), FI_OK);
    }
};

TEST_F(Upgrade, BringsOldSpectraToTheCurrentVersionAndReportsTheRest) {
    auto before = snapshot(dir.path(""));
    auto current_time = fs::last_write_time(current);

    vt::Outcome o = vorufi({"upgrade", "-r", "-j", "4", tree});
    EXPECT_EQ(o.status, 1) << "the damaged file failed";
    EXPECT_NE(o.out.find("upgraded: 2\nalready current: 1\nfailed: 1\n  " + damaged +
                         ": damaged: shorter than its layout (5000 of 20225 bytes)\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("skipped (symbolic links, not followed): 1\n  " + link + "\n"),
              std::string::npos)
        << o.out;
    ASSERT_EQ(o.err_lines().size(), 1u) << o.err;
    EXPECT_EQ(o.err_lines()[0], "vorufi: " + damaged +
                                    ": damaged: shorter than its layout (5000 of 20225 bytes)");

    for (const std::string &path : {old, older}) {
        SCOPED_TRACE(path);
        vt::Bytes after = vt::read_file(path);
        std::string full = fs::absolute(path).lexically_normal().string();
        EXPECT_EQ(stored_name(after), full);
        EXPECT_EQ(after, upgraded_by_library(dir, before[path], full));
        EXPECT_EQ(vt::get<float>(after, 0), FORMAT_VERSION);
        EXPECT_EQ(vt::get<uint32_t>(after, 4), 0xA0A0u) << "the file keeps its header_value";
    }
    int16_t count;
    int32_t channels[MAX_CHANNELS];
    ASSERT_EQ(read_spc_data(1, old.c_str(), &count, channels), FI_OK);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(channels[3], 4000);

    // Everything else is as it was: the current file not even rewritten,
    // the damaged one, the settings and the link's target outside the tree.
    auto after = snapshot(dir.path(""));
    for (const auto &[path, bytes] : before)
        if (path != old && path != older) {
            EXPECT_EQ(after[path], bytes) << path;
        }
    EXPECT_EQ(fs::last_write_time(current), current_time);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(after.size(), before.size()) << "no temporary file is left behind";

    vt::Outcome again = vorufi({"upgrade", "-r", tree});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.out.find("upgraded: 0\nalready current: 3\nfailed: 1\n"), std::string::npos)
        << again.out;
}

TEST_F(Upgrade, DryRunSaysWhatWouldChangeAndChangesNothing) {
    auto before = snapshot(dir.path(""));
    vt::Outcome o = vorufi({"upgrade", "-r", "--dry-run", tree});
    EXPECT_EQ(o.status, 1);
    const std::string written = vt::version_text(FORMAT_VERSION);
    EXPECT_NE(o.out.find("would upgrade " + old + " (0.45 to " + written + ")\n"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("would upgrade " + older + " (0.05 to " + written + ")\n"),
              std::string::npos);
    EXPECT_NE(o.out.find("would upgrade: 2\nalready current: 1\nfailed: 1\n"), std::string::npos);
    EXPECT_EQ(snapshot(dir.path("")), before);

    vt::Outcome named = vorufi({"upgrade", "--dry-run", old, current});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find("would upgrade: 1\nalready current: 1\nfailed: 0\n"),
              std::string::npos)
        << named.out;
    EXPECT_EQ(snapshot(dir.path("")), before);
}

// Named paths that cannot be upgraded each fail with their reason; the
// others are upgraded all the same.
TEST_F(Upgrade, NamedPathsThatCannotBeUpgradedFailWithTheirReason) {
    vt::Bytes outside_before = vt::read_file(outside);
    struct Case {
        std::string path, says;
    };
    const std::vector<Case> cases = {
        {dir.path("missing.spc"), "no such file"},
        {tree, "is a directory (give -r to walk it)"},
        {link, "is a symbolic link"},
        {dir.path("tree/settings.qzf"), "a quantification settings file has no upgrade"},
        {damaged, "damaged: shorter than its layout"},
    };
    std::vector<std::string> args = {"upgrade", old};
    for (const Case &c : cases) args.push_back(c.path);
    vt::Outcome o = vorufi(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("upgraded: 1\nalready current: 0\nfailed: 5\n"), std::string::npos)
        << o.out;
    ASSERT_EQ(o.err_lines().size(), cases.size()) << o.err;
    for (const Case &c : cases)
        EXPECT_NE(o.err.find("vorufi: " + c.path + ": " + c.says), std::string::npos)
            << c.path << "\n"
            << o.err;
    EXPECT_EQ(vt::get<float>(vt::read_file(old), 0), FORMAT_VERSION);
    EXPECT_EQ(vt::read_file(outside), outside_before);
    EXPECT_EQ(vorufi({"upgrade", "-j", "0", old}).status, 2);
}

// A file reached twice is upgraded once; a directory named through a link
// is not walked, as a linked file named is not upgraded.
TEST_F(Upgrade, ATreeNamedTwiceIsUpgradedOnceAndALinkToItFails) {
    std::string alias = dir.path("alias");
    fs::create_directory_symlink(tree, alias);
    vt::Outcome o = vorufi({"upgrade", "-r", "-j", "3", tree, tree + "/", alias, old});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("upgraded: 2\nalready current: 1\nfailed: 2\n"), std::string::npos)
        << o.out << o.err;
    EXPECT_NE(o.err.find("vorufi: " + alias +
                         ": is a symbolic link, which is not followed; name the directory itself"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(vt::get<float>(vt::read_file(older), 0), FORMAT_VERSION);
}

// A file that another program holds is left as it was, whatever the user.
// More files than one batch holds, in a few directories, on one thread
// and on several: each is upgraded, as its own upgrade makes it, and
// nothing is left beside them.
TEST_F(Upgrade, MoreFilesThanABatchHoldsAreAllUpgraded) {
    const vt::Bytes old_image = vt::read_file(old);
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        std::string many = dir.path(std::string("many") + jobs);
        std::vector<std::string> files;
        for (int i = 0; i < 300; ++i) {
            fs::create_directories(many + "/d" + std::to_string(i % 4));
            files.push_back(many + "/d" + std::to_string(i % 4) + "/" + std::to_string(i) + ".spc");
            vt::write_file(files.back(), old_image);
        }
        vt::Outcome o = vorufi({"upgrade", "-q", "-r", "-j", jobs, many});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("upgraded: 300\nalready current: 0\nfailed: 0\n"), std::string::npos)
            << o.out;
        for (const std::string &f : {files.front(), files[150], files.back()})
            EXPECT_EQ(vt::read_file(f),
                      upgraded_by_library(dir, old_image, fs::absolute(f).lexically_normal().string()));
        EXPECT_EQ(snapshot(many).size(), files.size()) << "no temporary file is left behind";
    }
}

TEST_F(Upgrade, AHeldFileFailsAndIsUnchanged) {
    vt::Bytes before = vt::read_file(old);
    auto held = vorufi::platform::open_handle(old.c_str(), vorufi::platform::Access::read_write,
                                              vorufi::platform::share_none,
                                              vorufi::platform::Disposition::open_existing);
    ASSERT_NE(held, nullptr);
    vt::Outcome o = vorufi({"upgrade", old, older});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(old + ": could not be held exclusively or replaced"), std::string::npos)
        << o.err;
    EXPECT_NE(o.out.find("upgraded: 1\n"), std::string::npos) << o.out;
    held.reset();
    EXPECT_EQ(vt::read_file(old), before);
}

// Permission bits: a read-only file, and a writable file in a read-only
// directory (the upgrade replaces the file beside itself).
TEST_F(Upgrade, ReadOnlyFilesFailAndAreUnchanged) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root, for whom no permission bit makes a file or a directory "
                        "read-only; the held file shows the same failure path";
    std::string locked_dir = dir.path("tree/locked");
    std::string in_locked = spectrum(locked_dir + "/old.spc", 0.45f);
    fs::permissions(old, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(locked_dir, fs::perms::owner_read | fs::perms::owner_exec);
    vt::Bytes old_before = vt::read_file(old), locked_before = vt::read_file(in_locked);

    vt::Outcome o = vorufi({"upgrade", old, in_locked});
    fs::permissions(locked_dir, fs::perms::owner_all);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(old + ": cannot be opened for reading and writing: Permission denied"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(in_locked + ": cannot be replaced: its directory is not writable"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(vt::read_file(old), old_before);
    EXPECT_EQ(vt::read_file(in_locked), locked_before);
}

// A configuration file of either kind (both named .cfg) made by its
// creator with `header_value` and stamped `version`, cut to `size` bytes
// (0: as made).
std::string configuration(const std::string &path, bool csp, uint32_t header_value,
                          float version, size_t size = 0) {
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_EQ(csp ? csp_create_def_cfg(1, path.c_str(), header_value)
                  : create_def_cfg(1, path.c_str(), header_value),
              FI_OK);
    vt::Bytes image = vt::read_file(path);
    vt::put(image, 0, version);
    // Before 0.5 the file's own name lay in the slot at 10.
    if (!csp && version < 0.5f) cfgt::overlay(image, 10, cfgt::text("voru32d1.cfg"));
    if (size) image.resize(size);
    vt::write_file(path, image);
    return path;
}

// Each kind's upgrader is the library's, run so that the file keeps its
// header_value. An older file needs only the fields its version's readers
// read (before 0.28 they end with overlay_text at 5049): the upgrade makes
// up the rest as it does for a longer file; one cut short of them is damaged.
TEST(UpgradeConfigurations, BothKindsComeOutAsTheLibraryUpgradesThem) {
    cfgt::DriveC drive;
    vt::TempDir dir;
    const std::string tree = dir.path("settings");
    const std::string standard = configuration(tree + "/standard.cfg", false, 0x0102, 0.49f);
    const std::string csp = configuration(tree + "/csp.cfg", true, 0x0506, 0.49f);
    const std::string ends_at_its_fields =
        configuration(tree + "/early.cfg", false, 0x0304, 0.2f, 5049);
    const std::string early_full = configuration(dir.path("early_full.cfg"), false, 0x0304, 0.2f);
    const std::string cut = configuration(tree + "/cut.cfg", false, 0x0708, 0.49f, 20000);
    const std::string current = configuration(tree + "/current.cfg", false, 0x0900, FORMAT_VERSION);
    auto before = snapshot(tree);

    // What the library makes of a copy, given the header_value the file holds.
    auto by_library = [&](const std::string &path, bool is_csp) {
        std::string copy = dir.path("reference.cfg");
        fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
        uint32_t header_value = vt::get<uint32_t>(vt::read_file(path), 4);
        EXPECT_EQ(is_csp ? csp_cfg_update(1, copy.c_str(), header_value)
                         : cfg_update(1, copy.c_str(), header_value),
                  FI_OK);
        return vt::read_file(copy);
    };
    const std::map<std::string, vt::Bytes> expected = {
        {standard, by_library(standard, false)},
        {csp, by_library(csp, true)},
        {ends_at_its_fields, by_library(early_full, false)},
    };

    vt::Outcome o = vorufi({"upgrade", "-r", "-j", "3", tree});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("upgraded: 3\nalready current: 1\nfailed: 1\n  " + cut +
                         ": damaged: shorter than its layout (20000 of 24717 bytes)\n"),
              std::string::npos)
        << o.out << o.err;
    for (const auto &[path, bytes] : expected) {
        SCOPED_TRACE(path);
        vt::Bytes after = vt::read_file(path);
        EXPECT_EQ(after, bytes);
        EXPECT_EQ(after.size(), 24717u);
        EXPECT_EQ(vt::get<uint32_t>(after, 4), vt::get<uint32_t>(before[path], 4));
    }
    EXPECT_EQ(vt::read_file(cut), before[cut]);
    EXPECT_EQ(vt::read_file(current), before[current]);

    // Still told apart by content once upgraded.
    vt::Outcome info = vorufi({"info", standard, csp, ends_at_its_fields});
    EXPECT_EQ(info.status, 0) << info.err;
    const std::string written = vt::version_text(FORMAT_VERSION);
    EXPECT_NE(info.out.find(standard + ": configuration file, version " + written),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find(csp + ": CSP configuration file, version " + written),
              std::string::npos)
        << info.out;
}

} // namespace
