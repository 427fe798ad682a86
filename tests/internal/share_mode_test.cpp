// Share modes: a handle-access open fails while the file is held by an open
// that it does not share with, and vice versa; descriptor-access opens
// share everything. On Windows these are the system's rules; the POSIX
// build must give the same answers.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace vorufi::platform;

// Checks which opens of one file can exist side by side, within a process and across processes. An
// Open describes one way of opening: descriptor selects whether mode counts, or access and share.
// open_as turns it into a File, and that File's lifetime is the hold, so the tests steer
// everything by when they reset or destroy it. A null result stands for a refusal, which is why
// the files are written before they are opened this way.
struct Open {
    const char *what;
    bool descriptor;
    DescriptorMode mode;
    Access access;
    unsigned share;
};

// The access and share values only fill the struct; open_as does not read them for a descriptor
// open.
constexpr Open desc(const char *what, DescriptorMode mode) {
    return {what, true, mode, Access::read, share_read | share_write};
}
// Here mode is the filler, ignored when descriptor is false.
constexpr Open hand(const char *what, Access access, unsigned share) {
    return {what, false, DescriptorMode::read, access, share};
}

const Open kExclusiveRead = hand("exclusive read", Access::read, share_none);
const Open kExclusiveWrite = hand("exclusive write", Access::write, share_none);
const Open kExclusiveReadWrite = hand("exclusive read-write", Access::read_write, share_none);
// Shares everything but also writes, so it still clashes with an open such as kTable that does not
// share writing.
const Open kItem = hand("read-write sharing both", Access::read_write, share_read | share_write);
const Open kTable = hand("read sharing read", Access::read, share_read);
const Open kDescRead = desc("descriptor read", DescriptorMode::read);
const Open kDescWrite = desc("descriptor write", DescriptorMode::write);
const Open kDescReadWrite = desc("descriptor read-write", DescriptorMode::read_write);

// Both routes need an existing file and do not create one, so a missing path gives null just as a
// refusal does.
std::unique_ptr<File> open_as(const Open &o, const std::string &path) {
    if (o.descriptor) return open_descriptor(path.c_str(), o.mode, true);
    return open_handle(path.c_str(), o.access, o.share, Disposition::open_existing);
}

TEST(ShareModes, SecondOpenWhileTheFirstIsHeld) {
    struct Case {
        Open first, second;
        bool second_opens;
    };
    // Two opens coexist only if each one's access is covered by what the other shares, whichever
    // came first. kTable beside kDescRead works because both only read. kTable beside kItem fails
    // in either order: kItem shares reading, but its own writing is not shared by kTable.
    const Case cases[] = {
        {kExclusiveRead, kExclusiveRead, false},
        {kExclusiveRead, kDescRead, false},
        {kDescRead, kExclusiveRead, false},
        {kDescWrite, kExclusiveWrite, false},
        {kExclusiveWrite, kDescRead, false},
        {kExclusiveReadWrite, kItem, false},
        {kItem, kExclusiveRead, false},
        {kDescReadWrite, kDescReadWrite, true},
        {kDescWrite, kDescWrite, true},
        {kDescRead, kDescWrite, true},
        {kItem, kItem, true},
        {kItem, kDescWrite, true},
        {kDescReadWrite, kItem, true},
        {kTable, kTable, true},
        {kTable, kDescRead, true},
        {kTable, kDescWrite, false},
        {kTable, kItem, false},
        {kDescWrite, kTable, false},
        {kItem, kTable, false},
        {kDescRead, kTable, true},
    };
    vt::TempDir dir;
    std::string path = dir.path("held.bin");
    vt::write_file(path, vt::Bytes(16, 1));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first.what) + " then " + c.second.what);
        auto first = open_as(c.first, path);
        // Without a first hold, the result of the second open would prove nothing.
        ASSERT_TRUE(first);
        auto second = open_as(c.second, path);
        EXPECT_EQ(second != nullptr, c.second_opens);
        // Both are closed before the exclusive check below. That check's own File is a temporary
        // which closes at once, so the next row starts with a free file.
        second.reset();
        first.reset();
        // Once both are closed nothing is left behind.
        EXPECT_TRUE(open_as(kExclusiveReadWrite, path));
    }
}

TEST(ShareModes, SeveralCompatibleOpensAtOnce) {
    vt::TempDir dir;
    std::string path = dir.path("many.bin");
    vt::write_file(path, vt::Bytes(16, 1));
    std::vector<std::unique_ptr<File>> held;
    for (int i = 0; i < 20; ++i) {
        // Twenty opens cycle through 7 descriptor writes, 7 items and 6 descriptor reads. All of
        // them share reading and writing, so none may be refused.
        held.push_back(open_as(i % 3 == 0 ? kDescWrite : i % 3 == 1 ? kItem : kDescRead, path));
        ASSERT_TRUE(held.back()) << i;
    }
    // Asks only to read, but shares nothing, and the writers already there rule that out.
    EXPECT_FALSE(open_as(kExclusiveRead, path));
    held.clear();
    EXPECT_TRUE(open_as(kExclusiveRead, path));
}

TEST(ShareModes, ARefusedCreateAlwaysLeavesTheFileAsItWas) {
    vt::TempDir dir;
    std::string path = dir.path("keep.bin");
    vt::write_file(path, vt::Bytes(100, 7));
    auto holder = open_as(kExclusiveRead, path);
    ASSERT_TRUE(holder);
    // The share check has to come before any truncation; emptying the file first would lose its
    // 100 bytes although the open is refused.
    EXPECT_FALSE(open_handle(path.c_str(), Access::write, share_none, Disposition::create_always));
    // A descriptor open shares everything itself, but the holder shares nothing, so it is refused
    // as well.
    EXPECT_FALSE(open_descriptor(path.c_str(), DescriptorMode::create_truncate, true));
    holder.reset();
    EXPECT_EQ(vt::read_file(path).size(), 100u);
}

TEST(ShareModes, DispositionsCreateAndTruncateAsNamed) {
    vt::TempDir dir;
    std::string path = dir.path("d.bin");
    EXPECT_FALSE(open_handle(path.c_str(), Access::read, share_none, Disposition::open_existing));
    EXPECT_FALSE(vt::file_exists(path));
    // The returned File is a temporary that closes within the statement, so the exclusive opens
    // that follow do not collide with it.
    ASSERT_TRUE(open_handle(path.c_str(), Access::write, share_none, Disposition::open_always));
    EXPECT_TRUE(vt::file_exists(path));
    vt::write_file(path, vt::Bytes(10, 3));
    // open_always keeps the 10 bytes of an existing file, whereas create_always below cuts it to
    // 0.
    ASSERT_TRUE(open_handle(path.c_str(), Access::write, share_none, Disposition::open_always));
    EXPECT_EQ(vt::read_file(path).size(), 10u);
    ASSERT_TRUE(open_handle(path.c_str(), Access::write, share_none, Disposition::create_always));
    EXPECT_EQ(vt::read_file(path).size(), 0u);
    // A null path gives a null File, even with a disposition that may create.
    EXPECT_FALSE(open_descriptor(nullptr, DescriptorMode::read, true));
    EXPECT_FALSE(open_handle(nullptr, Access::read, share_none, Disposition::open_always));
}

#ifndef _WIN32
// Another process's open counts like one of our own, and a process that
// dies holding a file leaves nothing behind.
TEST(ShareModes, OpensInAnotherProcessAreSeen) {
    vt::TempDir dir;
    std::string path = dir.path("proc.bin");
    vt::write_file(path, vt::Bytes(16, 1));
    // ready carries bytes from child to parent, release from parent to child. Together they fix
    // the order of the steps without sleeping.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened after the fork, so the hold belongs to the child alone.
        auto held = open_as(kExclusiveRead, path);
        char byte = held ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        if (read(release[0], &byte, 1) != 1) _exit(3);
        _exit(0); // dies holding the file: no close, no destructor
    }
    char byte = 0;
    // Blocks until the child has tried its open; a byte of 1 means that it holds the file.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    EXPECT_FALSE(open_as(kDescRead, path));
    EXPECT_FALSE(open_as(kExclusiveRead, path));
    ASSERT_EQ(write(release[1], &byte, 1), 1);
    int status = 0;
    // The hold ends with the child, so the parent must wait for its exit before it expects the
    // file to be free.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(open_as(kExclusiveRead, path));
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// A closed open gives up its share modes at once, even while another
// process still holds a reference to its open file description (here a
// forked child; reading /proc/<pid>/fd takes one for a moment). And a child
// that drops a File it inherited leaves the opener's share modes alone.
TEST(ShareModes, ClosingReleasesWhateverElseHoldsTheDescription) {
    vt::TempDir dir;
    const std::string closed_path = dir.path("closed.bin"), kept_path = dir.path("kept.bin");
    vt::write_file(closed_path, vt::Bytes(16, 1));
    vt::write_file(kept_path, vt::Bytes(16, 1));
    for (const Open &first : {kExclusiveRead, kExclusiveWrite, kDescRead, kItem}) {
        // Opened before the fork so that the child inherits both. The parent's kept goes away at
        // the end of the round, which frees the path for the next kind of open.
        auto closed = open_as(first, closed_path), kept = open_as(first, kept_path);
        ASSERT_TRUE(closed && kept) << first.what;
        int ready[2], release[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) { // holds its copies of both until told otherwise
            char byte = 0;
            if (read(release[0], &byte, 1) != 1) _exit(2);
            // Drops only the child's copy of kept. Its copy of closed stays open, as _exit runs no
            // destructors.
            kept.reset();
            if (write(ready[1], &byte, 1) != 1) _exit(3);
            if (read(release[0], &byte, 1) != 1) _exit(4);
            _exit(0);
        }
        // The child is still blocked in its first read here, so its copy of this description is
        // certainly open when the next line tries the path.
        closed.reset();
        EXPECT_TRUE(open_as(kExclusiveReadWrite, closed_path)) << first.what;
        char byte = 1;
        ASSERT_EQ(write(release[1], &byte, 1), 1);
        // Waits until the child has dropped its copy; testing earlier could pass without the drop
        // having happened.
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        EXPECT_FALSE(open_as(kExclusiveReadWrite, kept_path)) << first.what;
        ASSERT_EQ(write(release[1], &byte, 1), 1);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.what;
        for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
    }
}
#endif

} // namespace
