// Every pair of handle-access opens against the Windows share rule, the
// opens that share everything beside them, directories, and the first page
// that a read-only open reads at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "support/test_support.h"

namespace {

using namespace vorufi::platform;

struct Kind {
    bool descriptor;
    Access access;
    unsigned share;
    std::string name() const {
        const char *a = access == Access::read ? "read" : access == Access::write ? "write" : "read-write";
        if (descriptor) return std::string("descriptor ") + a;
        const char *s[] = {"sharing nothing", "sharing read", "sharing write", "sharing both"};
        return std::string(a) + " " + s[share];
    }
    bool reads() const { return access != Access::write; }
    bool writes() const { return access != Access::read; }
};

std::vector<Kind> all_kinds() {
    std::vector<Kind> kinds;
    for (Access a : {Access::read, Access::write, Access::read_write}) {
        for (unsigned s = 0; s < 4; ++s) kinds.push_back({false, a, s});
        kinds.push_back({true, a, share_read | share_write});
    }
    return kinds;
}

std::unique_ptr<File> open_as(const Kind &k, const std::string &path) {
    if (!k.descriptor) return open_handle(path.c_str(), k.access, k.share, Disposition::open_existing);
    DescriptorMode mode = k.access == Access::read    ? DescriptorMode::read
                          : k.access == Access::write ? DescriptorMode::write
                                                      : DescriptorMode::read_write;
    return open_descriptor(path.c_str(), mode, true);
}

// Windows: the second open fails when either has an access the other
// does not share.
bool compatible(const Kind &a, const Kind &b) {
    auto denies = [](const Kind &k, unsigned share) { return !(k.share & share); };
    return !((a.reads() && denies(b, share_read)) || (a.writes() && denies(b, share_write)) ||
             (b.reads() && denies(a, share_read)) || (b.writes() && denies(a, share_write)));
}

// Two pairs that the library never opens are kept apart on POSIX although
// Windows lets them share (see the lock layout in posix_file.cpp).
bool kept_apart_here(const Kind &a, const Kind &b) {
#ifdef _WIN32
    (void)a, (void)b;
    return false;
#else
    auto is = [](const Kind &k, Access access, unsigned share) {
        return !k.descriptor && k.access == access && k.share == share;
    };
    bool write_sharing_write = is(a, Access::write, share_write) && is(b, Access::write, share_write);
    bool crossed = (is(a, Access::read, share_write) && is(b, Access::write, share_read)) ||
                   (is(b, Access::read, share_write) && is(a, Access::write, share_read));
    return write_sharing_write || crossed;
#endif
}

TEST(OpenRules, EveryPairOfOpensAsWindowsDecides) {
    vt::TempDir dir;
    std::string path = dir.path("pairs.bin");
    vt::write_file(path, vt::Bytes(16, 1));
    const auto kinds = all_kinds();
    for (const Kind &first : kinds) {
        for (const Kind &second : kinds) {
            SCOPED_TRACE(first.name() + " then " + second.name());
            auto held = open_as(first, path);
            ASSERT_TRUE(held);
            bool expected = compatible(first, second) && !kept_apart_here(first, second);
            EXPECT_EQ(open_as(second, path) != nullptr, expected);
        }
    }
    EXPECT_TRUE(open_handle(path.c_str(), Access::read_write, share_none, Disposition::open_existing));
}

// Opens that share everything each hold a slot of their own: many at once
// get along, and an exclusive open still sees every one of them.
TEST(OpenRules, ManyOpensThatShareEverything) {
    vt::TempDir dir;
    std::string path = dir.path("many.bin");
    vt::write_file(path, vt::Bytes(16, 1));
    for (Access access : {Access::write, Access::read_write}) {
        std::vector<std::unique_ptr<File>> held;
        for (int i = 0; i < 300; ++i) {
            held.push_back(open_handle(path.c_str(), access, share_read | share_write,
                                       Disposition::open_existing));
            ASSERT_TRUE(held.back()) << i;
        }
        EXPECT_FALSE(open_handle(path.c_str(), Access::read, share_none, Disposition::open_existing));
        EXPECT_FALSE(open_handle(path.c_str(), Access::read, share_read, Disposition::open_existing));
        held.erase(held.begin(), held.end() - 1); // one left is still seen
        EXPECT_FALSE(open_handle(path.c_str(), Access::write, share_none, Disposition::open_existing));
        held.clear();
        EXPECT_TRUE(open_handle(path.c_str(), Access::read, share_none, Disposition::open_existing));
    }
}

TEST(OpenRules, ADirectoryOpensInNoWay) {
    vt::TempDir dir;
    std::string path = dir.path("");
    for (DescriptorMode mode : {DescriptorMode::read, DescriptorMode::write, DescriptorMode::read_write,
                                DescriptorMode::create, DescriptorMode::create_truncate}) {
        EXPECT_FALSE(open_descriptor(path.c_str(), mode, true));
        EXPECT_FALSE(open_descriptor(path.c_str(), mode, false));
    }
    for (Access access : {Access::read, Access::write, Access::read_write})
        for (Disposition d : {Disposition::open_existing, Disposition::open_always})
            for (unsigned share : {0u, 1u, 3u}) EXPECT_FALSE(open_handle(path.c_str(), access, share, d));
}

// A read-only open reads its first page at once; reads within, across and
// past it deliver what the file holds, on long files and short ones.
TEST(OpenRules, ReadsAroundTheFirstPage) {
    vt::TempDir dir;
    std::string path = dir.path("page.bin");
    for (size_t size : {size_t{0}, size_t{100}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{9000}}) {
        vt::Bytes image(size);
        for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + i / 251);
        vt::write_file(path, image);
        struct Read {
            int64_t at;
            size_t n;
        };
        const Read reads[] = {{0, 4},    {90, 20},  {4090, 12}, {4096, 8}, {4000, 2000},
                              {0, 9000}, {8990, 20}, {3000, 1}, {4095, 1}};
        auto file = open_handle(path.c_str(), Access::read, share_none, Disposition::open_existing);
        ASSERT_TRUE(file);
        for (const Read &r : reads) {
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(r.at));
            vt::Bytes got(r.n + 8, 0xEE);
            ASSERT_TRUE(file->seek(r.at));
            size_t n = file->read(got.data(), r.n);
            size_t expected = r.at < static_cast<int64_t>(size) ? std::min(r.n, size - static_cast<size_t>(r.at)) : 0;
            ASSERT_EQ(n, expected);
            for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], image[static_cast<size_t>(r.at) + i]) << i;
            ASSERT_EQ(got[n], 0xEE);
            // The position follows what was read.
            uint8_t next = 0;
            if (file->read(&next, 1) == 1) { ASSERT_EQ(next, image[static_cast<size_t>(r.at) + n]); }
        }
    }
}

} // namespace

#ifdef _WIN32
#include <windows.h>

namespace {

// A child process started while a call holds its file (with every
// inheritable handle passed on) keeps nothing of it: once the call has
// closed the file, an exclusive open succeeds while the child still runs.
TEST(OpenRules, ChildProcessesInheritNoFile) {
    vt::TempDir dir;
    std::string path = dir.path("held.bin");
    vt::write_file(path, vt::Bytes(16, 1));
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    for (bool descriptor : {true, false}) {
        SCOPED_TRACE(descriptor ? "descriptor access" : "handle access");
        PROCESS_INFORMATION child{};
        {
            auto held = descriptor
                            ? open_descriptor(path.c_str(), DescriptorMode::read_write, true)
                            : open_handle(path.c_str(), Access::read, share_read,
                                          Disposition::open_existing);
            ASSERT_TRUE(held);
            STARTUPINFOA start{};
            start.cb = sizeof start;
            std::string command = std::string("\"") + self + "\" --gtest_list_tests";
            ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                       CREATE_SUSPENDED, nullptr, nullptr, &start, &child));
        }
        EXPECT_TRUE(open_handle(path.c_str(), Access::read_write, share_none,
                                Disposition::open_existing));
        TerminateProcess(child.hProcess, 0);
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
}

} // namespace
#endif
