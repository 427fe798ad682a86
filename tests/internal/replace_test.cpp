// Replacing a file in one step, and the spectrum upgrade built on it: a
// failure at any step (or a short write) leaves the old file byte for byte
// and no temporary file behind; the share modes hold for the whole
// upgrade.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "frame/upgrade.h"
#include "platform/file.h"
#include "platform/replace.h"
#include "spc/upgrade.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace vorufi::platform;
using vt::Bytes;

// Runs replace_file and the upgrades built on it against a file in a temporary directory and makes
// them fail at a chosen point. The failures come in through a seam passed as the last argument: it
// is asked before a step goes ahead, and it can put its own File in front of the temporary one.
// After a run the tests compare the target's bytes with the old or new content, and most also list
// the directory to catch leftovers. The upgrade tests add other opens of the same file, which must
// make an upgrade give way.
const ReplaceStep kSteps[] = {ReplaceStep::create, ReplaceStep::write,
                              ReplaceStep::keep_permissions, ReplaceStep::flush,
                              ReplaceStep::rename};

// Refuses one step.
class RefuseStep : public ReplaceSeam {
public:
    explicit RefuseStep(ReplaceStep refused) : refused_(refused) {}
    // Steps before the refused one really run, so a late refusal leaves a written temporary file
    // that has to be cleaned up.
    bool proceed(ReplaceStep step) override { return step != refused_; }

private:
    ReplaceStep refused_;
};

// Lets the first `budget` bytes of the temporary file's writes through, as
// a filling disk would.
class ShortWrites : public ReplaceSeam {
    class Limited final : public File {
    public:
        // Keeps only a reference, so the temporary file must outlive this wrapper.
        Limited(File &inner, size_t budget) : inner_(inner), budget_(budget) {}
        bool seek(int64_t offset) override { return inner_.seek(offset); }
        int64_t seek_end(int64_t offset) override { return inner_.seek_end(offset); }
        size_t read(void *buf, size_t n) override { return inner_.read(buf, n); }
        // Reports the bytes that really went through, which is how the caller learns of a short
        // write. With a budget of 3500, a single write of 7000 returns 3500 and a further one
        // returns 0.
        size_t write(const void *buf, size_t n) override {
            size_t put = inner_.write(buf, std::min(n, budget_));
            budget_ -= put;
            return put;
        }
        std::optional<int64_t> size() override { return inner_.size(); }

    private:
        File &inner_;
        size_t budget_;
    };

public:
    explicit ShortWrites(size_t budget) : budget_(budget) {}
    // The wrapper belongs to the seam, so the seam must live until the replacement is over.
    // Another call starts again with the full budget and destroys the wrapper handed out before.
    File &writes_through(File &temporary) override {
        limited_ = std::make_unique<Limited>(temporary, budget_);
        return *limited_;
    }

private:
    size_t budget_;
    std::unique_ptr<Limited> limited_;
};

// Directory order is unspecified. The comparisons made here expect a single name, so the list is
// not sorted.
std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

// Yields null when the file is missing or some other open has it, so it also serves as a check
// that nobody holds the file. Callers hand the result straight to replace_file, which takes over
// ownership.
std::unique_ptr<File> hold(const std::string &path) {
    return open_handle(path.c_str(), Access::read_write, share_none, Disposition::open_existing);
}

struct Replace : ::testing::Test {
    // Must stay the first member: root and path are initialised from it, in order of declaration.
    vt::TempDir dir;
    std::string root = dir.path("");
    std::string path = dir.path("target.bin");
    // Old and new content differ in both length and fill byte, so a truncated or partly
    // overwritten file equals neither.
    Bytes old_bytes = Bytes(5000, 0x0D);
    Bytes new_bytes = Bytes(7000, 0x4E);
    void SetUp() override { vt::write_file(path, old_bytes); }
};

TEST(TemporaryName, SitsBesideTheFileAndStaysWithinANameLength) {
    EXPECT_EQ(temporary_name("/data/s.spc", 42, 7), "/data/s.spc.vorufi-tmp-42-7");
    EXPECT_EQ(temporary_name("s.spc", 1, 0), "s.spc.vorufi-tmp-1-0");
    std::string long_name(250, 'n');
    // The name part is cut to 200 characters before the 17-character suffix is added, giving 217,
    // which fits the usual limit of 255. The directory is not counted.
    std::string made = temporary_name("/d/" + long_name, 123, 4);
    EXPECT_EQ(made, "/d/" + std::string(200, 'n') + ".vorufi-tmp-123-4");
}

TEST_F(Replace, NewContentTakesThePlaceOfTheOld) {
    ASSERT_TRUE(replace_file(path.c_str(), hold(path), new_bytes));
    EXPECT_EQ(vt::read_file(path), new_bytes);
    EXPECT_EQ(names_in(root), std::vector<std::string>{"target.bin"});
    // The old file is no longer held.
    EXPECT_NE(hold(path), nullptr);
}

TEST_F(Replace, AFailedStepLeavesTheOldFileAndNoTrace) {
    // The rounds share one file, so each relies on the round before having left the old bytes and
    // released its hold.
    for (ReplaceStep step : kSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        RefuseStep seam(step);
        EXPECT_FALSE(replace_file(path.c_str(), hold(path), new_bytes, &seam));
        EXPECT_EQ(vt::read_file(path), old_bytes);
        EXPECT_EQ(names_in(root), std::vector<std::string>{"target.bin"});
    }
}

TEST_F(Replace, AShortWriteLeavesTheOldFileAndNoTrace) {
    // The budgets are 0, 1, 3500 and 6999 of 7000 bytes. The last one shows that a single missing
    // byte is enough to give up the replacement.
    for (size_t budget : {size_t{0}, size_t{1}, new_bytes.size() / 2, new_bytes.size() - 1}) {
        SCOPED_TRACE(budget);
        ShortWrites seam(budget);
        EXPECT_FALSE(replace_file(path.c_str(), hold(path), new_bytes, &seam));
        EXPECT_EQ(vt::read_file(path), old_bytes);
        EXPECT_EQ(names_in(root), std::vector<std::string>{"target.bin"});
    }
}

#ifndef _WIN32
// Ends the process at one step, as a crash or a kill would.
class DieAt : public ReplaceSeam {
public:
    explicit DieAt(ReplaceStep step) : step_(step) {}
    bool proceed(ReplaceStep step) override {
        // _exit runs no destructors or exit handlers, so the cleanup that a refused step gets does
        // not happen. Code 0 tells the parent that the step was reached.
        if (step == step_) ::_exit(0);
        return true;
    }

private:
    ReplaceStep step_;
};

TEST_F(Replace, AProcessThatDiesPartWayLeavesTheOldFile) {
    // Nothing clears the directory between rounds, so temporary files left by earlier children are
    // still there when the next child starts.
    for (ReplaceStep step : kSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DieAt seam(step);
            // Coming back from this call means the step was never asked about; the child then
            // exits with 1 and the parent's status check fails.
            replace_file(path.c_str(), hold(path), new_bytes, &seam);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(vt::read_file(path), old_bytes);
        // What may stay behind is a temporary file under its own name.
        for (const std::string &name : names_in(root)) {
            if (name != "target.bin") {
                EXPECT_TRUE(vorufi::platform::is_temporary_name(path, name)) << name;
            }
        }
    }
}

TEST_F(Replace, PermissionsAreKeptAndLinksFollowed) {
    // 0640 differs from the 0644 or 0600 a new file commonly gets, so finding it afterwards means
    // it was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string link = dir.path("link.bin");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    // Renaming onto the link's own name would turn the link into a regular file and leave the
    // target old. The stat and lstat checks below tell these outcomes apart.
    ASSERT_TRUE(replace_file(link.c_str(), hold(link), new_bytes));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(vt::read_file(path), new_bytes);
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
#endif

// The frame of every upgrade: only a composition that asks for it
// replaces the file, and one that fails part-way changes nothing.
TEST_F(Replace, UpgradeInPlaceKeepsTheFileUnlessTheCompositionCompletes) {
    using vorufi::frame::Composed;
    // Spoils the image before reporting its status, so writing it back by mistake would show in
    // the file. The inner lambda captures by copy because it outlives this call.
    auto scribble = [](fi_status status, bool replace) {
        return [=](Bytes &image) {
            image.assign(100, 0x5C);
            return Composed{status, replace};
        };
    };
    EXPECT_EQ(vorufi::frame::upgrade_in_place(path.c_str(), scribble(FI_BAD_VERSION, false)),
              FI_BAD_VERSION);
    EXPECT_EQ(vt::read_file(path), old_bytes);
    // The exception arrives after the image has been changed; it must come out as a status and not
    // reach the file.
    EXPECT_EQ(vorufi::frame::upgrade_in_place(path.c_str(),
                                              [](Bytes &image) -> Composed {
                                                  image.assign(100, 0x5C);
                                                  throw std::bad_alloc();
                                              }),
              FI_OPEN_FAILED);
    EXPECT_EQ(vt::read_file(path), old_bytes);
    EXPECT_EQ(vorufi::frame::upgrade_in_place(path.c_str(), scribble(FI_OK, true)), FI_OK);
    EXPECT_EQ(vt::read_file(path), Bytes(100, 0x5C));
    // The composition would succeed here, yet a missing file must not be created.
    EXPECT_EQ(vorufi::frame::upgrade_in_place(dir.path("missing").c_str(), scribble(FI_OK, true)),
              FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(dir.path("missing")));
}

struct SpectrumUpgrade : ::testing::Test {
    vt::TempDir dir;
    std::string root = dir.path("");
    std::string path = dir.path("old.spc");
    // Built by a lambda called on the spot, so the image is complete before SetUp writes it out.
    // The 3 stored at offset 32 is what the item test reads back.
    Bytes old = [] {
        Bytes image = vt::image_with_version(0.45f, 20300, 0x21);
        vt::put<int16_t>(image, 32, 3);
        vt::put<int32_t>(image, 28, 3840);
        return image;
    }();
    void SetUp() override { vt::write_file(path, old); }
};

TEST_F(SpectrumUpgrade, FailingToPutTheResultInPlaceChangesNothing) {
    for (ReplaceStep step : kSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        RefuseStep seam(step);
        EXPECT_EQ(vorufi::spc::update(1, path.c_str(), 0, &seam), FI_OPEN_FAILED);
        EXPECT_EQ(vt::read_file(path), old);
        EXPECT_EQ(names_in(root), std::vector<std::string>{"old.spc"});
    }
    // This counts as a short write only while the upgraded image is longer than 20000 bytes.
    ShortWrites full_disk(20000);
    EXPECT_EQ(vorufi::spc::update(1, path.c_str(), 0, &full_disk), FI_OPEN_FAILED);
    EXPECT_EQ(vt::read_file(path), old);
}

// The upgraded file holds exactly what the composition makes of an image.
TEST_F(SpectrumUpgrade, ResultIsTheCompositionOnTheImage) {
    // The expected bytes come from composing on a copy in memory. Both routes must get the same
    // last argument, or the results could differ for that reason alone.
    Bytes image = old;
    MemoryFile file(image);
    vorufi::spc::compose_upgrade(file, path.c_str(), 0x11223344u);
    ASSERT_EQ(spc_update(1, path.c_str(), 0x11223344u), FI_OK);
    EXPECT_EQ(vt::read_file(path), image);
}

TEST_F(SpectrumUpgrade, AFileHeldByAnotherOpenIsNotTouched) {
    struct Holder {
        const char *what;
        std::unique_ptr<File> (*open)(const std::string &);
    };
    // The second and third holders share both reading and writing, so the refusal there comes from
    // the upgrade itself wanting the file alone.
    const Holder holders[] = {
        {"exclusive", [](const std::string &p) { return hold(p); }},
        {"item-style, sharing both",
         [](const std::string &p) {
             return open_handle(p.c_str(), Access::read, share_read | share_write,
                                Disposition::open_existing);
         }},
        {"descriptor",
         [](const std::string &p) { return open_descriptor(p.c_str(), DescriptorMode::read, true); }},
    };
    for (const Holder &h : holders) {
        SCOPED_TRACE(h.what);
        auto held = h.open(path);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(spc_update(1, path.c_str(), 0), FI_OPEN_FAILED);
        held.reset();
        EXPECT_EQ(vt::read_file(path), old);
    }
}

// The item pair shares the file; the analysis sections hold it alone.
TEST_F(SpectrumUpgrade, ItemsShareTheFileAndSectionsDoNot) {
    auto held = open_handle(path.c_str(), Access::read_write, share_read | share_write,
                            Disposition::open_existing);
    ASSERT_NE(held, nullptr);
    // Starts at -1 so that the 3 checked below can only have come from the file.
    int16_t value = -1;
    EXPECT_EQ(read_item(1, path.c_str(), &value, 2, 32), FI_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(write_item(1, path.c_str(), &value, 2, 34), FI_OK);
    float percents[64];
    EXPECT_EQ(read_bg_percents(1, path.c_str(), 2816, percents), FI_OPEN_FAILED);
    int16_t count;
    // One array stands in for several outputs, which works because the call is expected to fail at
    // the open and deliver nothing.
    int16_t a[48];
    char labels[384];
    EXPECT_EQ(read_rois(1, 1342, path.c_str(), &count, a, a, a, labels, a, a), FI_OPEN_FAILED);
}

} // namespace
