// The WebAssembly build's platform backend: opens of the store's images
// with the Windows share modes among them, replacement as a swap, the
// temporaries it names, and the lookups through the store.
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/memory/store.h"
#include "platform/probe.h"
#include "platform/profile.h"
#include "platform/replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vorufi::platform;
namespace store = vorufi::platform::memory;
using Bytes = std::vector<uint8_t>;

// Drives the in-memory backend's opens, replacements and lookups, and checks the outcome through
// the store's images and names. The store is shared by the tests, so each one starts from a store
// emptied and refilled with a single four-byte image. Handles are part of the state too: sharing
// is judged against opens still held, so the scope or reset that ends a handle matters as much as
// the call that made it.
class MemoryBackend : public testing::Test {
protected:
    void SetUp() override {
        for (const std::string &name : store::names()) store::remove(name);
        store::put("f.spc", Bytes{1, 2, 3, 4});
    }
    // A missing image also comes back as empty bytes, so emptiness alone does not show that a name
    // exists.
    static Bytes image(const char *name) { return store::copy_of(name).value_or(Bytes{}); }
};

TEST_F(MemoryBackend, ShareModesAmongOpensAsWindowsKeepsThem) {
    struct Case {
        Access first;
        unsigned first_share;
        Access second;
        unsigned second_share;
        bool second_opens;
    };
    // Sharing is checked both ways: the first open must share what the second accesses, and the
    // second must share what the first accesses. In the third row the second wants to write but
    // the first shares only reading; in the fifth the second shares only reading while the first
    // writes. Both are refused.
    const Case cases[] = {
        {Access::read_write, share_none, Access::read, share_read | share_write, false},
        {Access::read, share_read, Access::read, share_read, true},
        {Access::read, share_read, Access::write, share_read | share_write, false},
        {Access::read, share_read | share_write, Access::read_write, share_read, true},
        {Access::write, share_read | share_write, Access::read_write, share_read, false},
        {Access::write, share_read | share_write, Access::read, share_read | share_write, true},
        {Access::read, share_read | share_write, Access::read_write, share_none, false},
    };
    for (const Case &c : cases) {
        // Held until the iteration ends, so no row meets the handles of the row before.
        auto held = open_handle("f.spc", c.first, c.first_share, Disposition::open_existing);
        ASSERT_TRUE(held);
        EXPECT_TRUE(held->share_rules_hold());
        auto second = open_handle("f.spc", c.second, c.second_share, Disposition::open_existing);
        EXPECT_EQ(second != nullptr, c.second_opens)
            << static_cast<int>(c.first) << "/" << c.first_share << " then "
            << static_cast<int>(c.second) << "/" << c.second_share;
        // Descriptor opens share everything: they meet the same rules.
        auto plain = open_descriptor("f.spc", DescriptorMode::read, true);
        // The first share alone decides this, because in the rows where the second open succeeds
        // it shares reading as well.
        EXPECT_EQ(plain != nullptr, (c.first_share & share_read) != 0);
    }
    // Every open closed: an exclusive one goes through again.
    EXPECT_TRUE(open_handle("f.spc", Access::read_write, share_none, Disposition::open_existing));
}

TEST_F(MemoryBackend, OpensMakeEmptyAndRefuseAsTheirModesSay) {
    EXPECT_FALSE(open_descriptor("new.spc", DescriptorMode::read_write, true));
    EXPECT_FALSE(open_handle("new.spc", Access::read, share_read, Disposition::open_existing));
    EXPECT_FALSE(store::copy_of("new.spc"));
    EXPECT_FALSE(open_descriptor(nullptr, DescriptorMode::create, true));
    {
        auto made = open_descriptor("new.spc", DescriptorMode::create, true);
        ASSERT_TRUE(made);
        // Seeking past the end of the empty image and then writing leaves a gap, which must read
        // as zeros: two of them, then the two letters.
        made->seek(2);
        made->write("ab", 2);
    }
    EXPECT_EQ(image("new.spc"), (Bytes{0, 0, 'a', 'b'}));
    // An open refused for sharing leaves the file as it was.
    auto held = open_handle("new.spc", Access::read, share_read, Disposition::open_existing);
    // The disposition would empty the file, so the sharing check has to come before the
    // truncation.
    EXPECT_FALSE(open_handle("new.spc", Access::write, share_read | share_write,
                             Disposition::create_always));
    EXPECT_EQ(image("new.spc").size(), 4u);
    // The next open shares nothing and would be refused while this reader is still open.
    held.reset();
    EXPECT_TRUE(open_handle("new.spc", Access::write, share_none, Disposition::create_always));
    EXPECT_TRUE(image("new.spc").empty());
    // Text mode over an image: LF stored as CR LF.
    open_descriptor("text.cfg", DescriptorMode::create_truncate, false)->write("a\nb", 3);
    EXPECT_EQ(image("text.cfg"), (Bytes{'a', '\r', '\n', 'b'}));
}

// Records the store's names while the replacement writes.
struct Watching : ReplaceSeam {
    std::vector<std::string> names_while_writing;
    // Has an effect only while `refusing` is set; otherwise every step goes ahead.
    ReplaceStep refuse = ReplaceStep::create;
    bool refusing = false;
    bool proceed(ReplaceStep step) override {
        // At the flush step the temporary already stands beside its target, so both names are
        // seen.
        if (step == ReplaceStep::flush) names_while_writing = store::names();
        return !(refusing && step == refuse);
    }
};

TEST_F(MemoryBackend, ReplacementSwapsTheImageWholeOrNotAtAll) {
    const Bytes upgraded{9, 8, 7, 6, 5};
    // Stopping at each step in turn must leave the old image intact and the temporary removed.
    for (ReplaceStep refused : {ReplaceStep::create, ReplaceStep::write, ReplaceStep::flush,
                                ReplaceStep::rename}) {
        Watching seam;
        seam.refusing = true;
        seam.refuse = refused;
        auto held = open_handle("f.spc", Access::read_write, share_none, Disposition::open_existing);
        EXPECT_FALSE(replace_file("f.spc", std::move(held), upgraded, &seam));
        EXPECT_EQ(image("f.spc"), (Bytes{1, 2, 3, 4}));
        EXPECT_EQ(store::names(), std::vector<std::string>{"f.spc"}) << "a temporary left";
    }
    // Shares writing as well as reading, since the replacement's own read-write handle is opened
    // while this one is held.
    auto reader = open_handle("f.spc", Access::read, share_read | share_write,
                              Disposition::open_existing);
    Watching seam;
    auto held = open_handle("f.spc", Access::read_write, share_read | share_write,
                            Disposition::open_existing);
    ASSERT_TRUE(replace_file("f.spc", std::move(held), upgraded, &seam));
    EXPECT_EQ(image("f.spc"), upgraded);
    // Written under a name of this process's own (its number counts on).
    ASSERT_EQ(seam.names_while_writing.size(), 2u);
    // Index 1 relies on the names coming sorted, with the target ahead of its longer temporary.
    EXPECT_TRUE(seam.names_while_writing[1].starts_with("f.spc.vorufi-tmp-1-"));
    EXPECT_EQ(store::names(), std::vector<std::string>{"f.spc"});
    // An open made before keeps the image it opened.
    uint8_t first = 0;
    reader->seek(0);
    reader->read(&first, 1);
    // The old image begins with 1 and the new one with 9, so this byte tells which one the reader
    // holds.
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(replace_file("gone.spc", open_descriptor("f.spc", DescriptorMode::read, true),
                              upgraded));
}

TEST_F(MemoryBackend, StaleTemporariesGoOwnStay) {
    for (const char *name : {"d/f.spc.vorufi-tmp-7-0", "d/f.spc.vorufi-tmp-1-3",
                             "d/f.spc.vorufi-tmp-x-1", "d/g.spc.vorufi-tmp-7-0"})
        store::put(name, {});
    store::put("d/f.spc", {});
    auto held = open_handle("d/f.spc", Access::read_write, share_none, Disposition::open_existing);
    // Only the name ending in 7-0 for this target goes: 1 is this process's own number, x is no
    // number, and the last belongs to another target.
    remove_stale_temporaries("d/f.spc", *held);
    EXPECT_EQ(store::names(),
              (std::vector<std::string>{"d/f.spc", "d/f.spc.vorufi-tmp-1-3",
                                        "d/f.spc.vorufi-tmp-x-1", "d/g.spc.vorufi-tmp-7-0",
                                        "f.spc"}));
}

TEST_F(MemoryBackend, LooksAndLookupsGoThroughTheStore) {
    EXPECT_EQ(path_status("f.spc").type, PathType::regular);
    EXPECT_EQ(path_status("f.spc").size, 4u);
    EXPECT_EQ(path_status("none.spc").type, PathType::missing);
    EXPECT_NE(path_status("none.spc").error, 0);
    EXPECT_EQ(open_error("f.spc", true), 0);
    EXPECT_NE(open_error("none.spc", false), 0);
    // Succeeds for a directory that was never stored.
    EXPECT_EQ(access_error("any/dir", may_write | may_enter), 0);
    EXPECT_EQ(full_path("f.spc"), "f.spc");
    // A look sees a file that another open holds exclusively.
    auto held = open_handle("f.spc", Access::read_write, share_none, Disposition::open_existing);
    int error = 0;
    // An ordinary read open would be refused here, as in the first row of the share mode cases.
    auto look = open_for_looking("f.spc", error);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->size(), 4);
    store::put("hw.ini", Bytes{'[', 'A', ']', '\n', 'k', '=', '4', '2', '\n'});
    // Section and key match whatever their case; the -1 is the default, returned below when the
    // file is missing.
    EXPECT_EQ(profile_int("hw.ini", "a", "K", -1), 42);
    EXPECT_EQ(profile_int("none.ini", "a", "K", -1), -1);
    EXPECT_FALSE(environment("VORUFI_NO_SUCH_VARIABLE"));
}

} // namespace
