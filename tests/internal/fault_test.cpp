// Writers on a failing disk: every writer of the library, with its k-th
// write or seek failing (once, for good, or as a short write), for every
// k up to the last operation it makes. Whatever fails, the call returns,
// leaves the caller's buffers as they were, and the file keeps every byte
// outside the writer's own spans.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

#include "frame/upgrade.h"
#include "platform/file.h"
#include "platform/replace.h"
#include "support/fault_file.h"
#include "support/test_support.h"
#include "vorufi/version.h"
#include "support/writers.h"

namespace {

vt::Bytes counting(size_t n, uint8_t step, uint8_t start) {
    vt::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i * step);
    return b;
}

// A long file in the current layout, the same as an older release, and a
// file that ends after its header.
std::vector<vt::Bytes> images() {
    vt::Bytes current = counting(24000, 13, 1);
    vt::Bytes older = current;
    vt::put(current, 0, FORMAT_VERSION);
    vt::put(older, 0, 0.05f);
    vt::Bytes header_only(8, 0x20);
    vt::put(header_only, 0, FORMAT_VERSION);
    return {current, older, header_only};
}

// Every byte of the transfer within one span or another: neighbouring
// fields share a transfer.
bool inside_spans(const vt::WriterCall &writer, int64_t from, size_t n) {
    for (int64_t at = from; at < from + static_cast<int64_t>(n); ++at) {
        bool covered = false;
        for (const vt::Span &s : writer.spans)
            if (at >= s.offset && at < int64_t{s.offset} + s.width) covered = true;
        if (!covered) return false;
    }
    return true;
}

// One run of `writer` on `image` under `plan`; every check of the case.
void run_case(const vt::WriterCall &writer, const std::string &path, const vt::Bytes &image,
              uint32_t mode, vt::FaultPlan &plan, const std::string &label) {
    SCOPED_TRACE(label);
    vt::write_file(path, image);
    vt::GuardedBuffers buffers(writer.widths);
    // Inputs with LF and CR bytes in them, so text mode translates.
    buffers.load(counting(997, 5, 3));
    const vt::Bytes inputs = buffers.contents();
    fi_status status;
    {
        vt::FaultScope scope(plan);
        status = writer.call(mode, path.c_str(), buffers.pointers());
    }
    // A writer that checks the version refuses a file whose version it
    // could not read.
    EXPECT_TRUE(status == FI_OK || status == FI_OPEN_FAILED || status == FI_BAD_VERSION) << status;
    EXPECT_EQ(buffers.first_breached(), -1);
    EXPECT_EQ(buffers.contents(), inputs) << "a writer changed its caller's input";
    const vt::Bytes after = vt::read_file(path);
    EXPECT_EQ(vt::first_stray_byte(writer, image, after, mode == 0), -1);
    if (mode == 1 && writer.reach == vt::Reach::spans) {
        for (const auto &w : plan.writes()) {
            EXPECT_TRUE(inside_spans(writer, w.position, w.moved))
                << "wrote " << w.moved << " bytes at " << w.position;
        }
    }
}

TEST(Faults, EveryWriterUnderEveryInjectedFault) {
    vt::TempDir dir;
    const std::string path = dir.path("target.bin");
    const auto files = images();
    uint64_t points = 0;
    for (const vt::WriterCall &writer : vt::all_writers()) {
        SCOPED_TRACE(writer.name);
        for (size_t f = 0; f < files.size(); ++f) {
            for (uint32_t mode : {1u, 0u}) {
                if (mode == 0 && f != 0) continue; // text mode: the long current file is enough
                const std::string where =
                    "file " + std::to_string(f) + " mode " + std::to_string(mode);
                vt::FaultPlan clean;
                run_case(writer, path, files[f], mode, clean, where + " without a fault");
                const uint64_t operations = clean.operations();
                for (vt::Fault fault :
                     {vt::Fault::fail, vt::Fault::fail_onward, vt::Fault::short_write}) {
                    for (uint64_t k = 0; k < operations; ++k) {
                        vt::FaultPlan plan(fault, k);
                        run_case(writer, path, files[f], mode, plan,
                                 where + " fault " + std::to_string(static_cast<int>(fault)) +
                                     " at operation " + std::to_string(k));
                        EXPECT_TRUE(plan.fired());
                        ++points;
                    }
                }
            }
        }
    }
    std::cout << "fault points tried: " << points << "\n";
}

// Readers on a failing disk: the k-th read or seek fails or comes short.
// The reader returns, fills nothing outside its buffers, writes none of
// them when it fails, and leaves its file as it was.
TEST(Faults, EveryReaderUnderEveryInjectedFault) {
    vt::TempDir dir;
    const std::string path = dir.path("read.bin");
    const vt::Bytes image = images()[0];
    uint64_t points = 0;
    for (const vt::ReaderCall &reader : vt::all_readers()) {
        SCOPED_TRACE(reader.name);
        for (uint32_t mode : {1u, 0u}) {
            vt::write_file(path, image);
            vt::FaultPlan clean(vt::Fault::none, 0, true);
            {
                vt::GuardedBuffers buffers(reader.widths);
                vt::FaultScope scope(clean);
                reader.call(mode, path.c_str(), buffers.pointers());
            }
            for (vt::Fault fault :
                 {vt::Fault::fail, vt::Fault::fail_onward, vt::Fault::short_write}) {
                for (uint64_t k = 0; k < clean.operations(); ++k) {
                    SCOPED_TRACE("mode " + std::to_string(mode) + " fault " +
                                 std::to_string(static_cast<int>(fault)) + " at " +
                                 std::to_string(k));
                    vt::write_file(path, image);
                    vt::GuardedBuffers buffers(reader.widths);
                    vt::FaultPlan plan(fault, k, true);
                    fi_status status;
                    {
                        vt::FaultScope scope(plan);
                        status = reader.call(mode, path.c_str(), buffers.pointers());
                    }
                    EXPECT_TRUE(status == FI_OK || status == FI_BAD_VERSION ||
                                status == FI_OPEN_FAILED)
                        << status;
                    EXPECT_EQ(buffers.first_breached(), -1);
                    if (status != FI_OK) {
                        EXPECT_TRUE(buffers.all_untouched());
                    }
                    EXPECT_EQ(vt::read_file(path), image);
                    ++points;
                }
            }
        }
    }
    std::cout << "reader fault points tried: " << points << "\n";
}

// The engine on a failing file: a field whose seek is refused is not
// moved at all (it would land wherever the file stood), and after a
// shared write that moved nothing or stopped part-way the next fields
// still go to their own places.
TEST(Faults, EngineMovesNoFieldToAnotherPlace) {
    using vorufi::frame::Row;
    constexpr Row rows[] = {{{8, 4}, 0}, {{12, 4}, 1}, {{40, 4}, 2}};
    const uint32_t a = 0xAAAAAAAA, b = 0xBBBBBBBB, c = 0xCCCCCCCC;
    struct Case {
        vt::Fault fault;
        uint64_t at;
        std::vector<uint32_t> expected; // the units at 8, 12 and 40
    };
    // Operations: seek 8, write a and b in one transfer (they touch), seek
    // 40, write c.
    const Case cases[] = {
        {vt::Fault::fail, 0, {0, b, c}},        // the seek to 8: a is not written anywhere
        {vt::Fault::fail, 1, {0, b, c}},        // the shared write: a lost, b sought at 12
        {vt::Fault::fail, 2, {a, b, 0}},        // the seek to 40: c is not written at 16
        {vt::Fault::short_write, 1, {a, 0, 0}}, // half of it: b is where it stopped
    };
    for (const Case &k : cases) {
        SCOPED_TRACE("operation " + std::to_string(k.at));
        std::vector<uint8_t> image(48, 0);
        vt::FaultPlan plan(k.fault, k.at);
        vt::FaultFile file(std::make_unique<vorufi::platform::MemoryFile>(image), plan, 0);
        vorufi::frame::Cursor cursor(file);
        vorufi::frame::write_rows(cursor, FORMAT_VERSION, rows, {&a, &b, &c}, false);
        EXPECT_TRUE(plan.fired());
        EXPECT_EQ(vt::get<uint32_t>(image, 8), k.expected[0]);
        EXPECT_EQ(vt::get<uint32_t>(image, 12), k.expected[1]);
        EXPECT_EQ(vt::get<uint32_t>(image, 40), k.expected[2]);
        for (size_t at : {0u, 4u, 16u, 20u, 44u}) EXPECT_EQ(vt::get<uint32_t>(image, at), 0u) << at;
    }
}

// The plan itself: operations count across files, a fault fires once at
// its index, and the onward faults keep failing.
TEST(Faults, PlanCountsAndFires) {
    vt::TempDir dir;
    const std::string path = dir.path("plan.bin");
    vt::write_file(path, vt::Bytes(16, 0));
    auto open = [&] {
        return vorufi::frame::open(
            vorufi::frame::descriptor(vorufi::platform::DescriptorMode::read_write), path.c_str(),
            1);
    };
    const uint8_t data[4] = {1, 2, 3, 4};
    {
        vt::FaultPlan plan(vt::Fault::fail, 1);
        vt::FaultScope scope(plan);
        auto a = open();
        auto b = open();
        EXPECT_EQ(a->write(data, 4), 4u);
        EXPECT_EQ(b->write(data, 4), 0u); // the second operation of the plan
        EXPECT_EQ(a->write(data, 4), 4u);
        EXPECT_EQ(plan.files_opened(), 2u);
        EXPECT_EQ(plan.operations(), 3u);
    }
    {
        vt::FaultPlan plan(vt::Fault::short_write, 0);
        vt::FaultScope scope(plan);
        auto a = open();
        EXPECT_EQ(a->write(data, 4), 2u);
        EXPECT_EQ(a->write(data, 4), 0u);
        EXPECT_TRUE(a->seek(0));
    }
    {
        vt::FaultPlan plan(vt::Fault::fail_onward, 0);
        vt::FaultScope scope(plan);
        auto a = open();
        EXPECT_FALSE(a->seek(0));
        EXPECT_FALSE(a->seek(0));
        EXPECT_EQ(a->write(data, 4), 0u);
    }
    // Outside a scope nothing is wrapped.
    auto plain = open();
    EXPECT_EQ(dynamic_cast<vt::FaultFile *>(plain.get()), nullptr);
}

} // namespace

namespace {

// The names in the directory of `path` other than the file's own.
std::vector<std::string> beside(const std::string &path) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(fs::path(path).parent_path()))
        if (entry.path().filename() != fs::path(path).filename())
            names.push_back(entry.path().filename().string());
    return names;
}

// Upgrades on a failing disk: for every k, the k-th write or seek of the
// upgrade, a write of its temporary file, the flush or the rename fails
// (as EIO: once or for good; or as ENOSPC: a short write, then nothing).
// The call reports a failure and leaves the file byte for byte as it was
// and no temporary file beside it, or succeeds with the same file a clean
// upgrade makes.
// An upgrade of its older file at `path` without faults: the file before
// and after, and the operations the upgrade made (counted by a plan that
// never fires).
struct CleanUpgrade {
    vt::Bytes old_file, new_file;
    vt::FaultPlan plan;
};
void upgrade_cleanly(const vt::UpgradeCall &upgrade, const std::string &path, CleanUpgrade &out) {
    out.old_file = upgrade.older_file();
    vt::write_file(path, out.old_file);
    {
        vt::FaultScope scope(out.plan);
        ASSERT_EQ(upgrade.call(1, path.c_str(), 7), FI_OK);
    }
    out.new_file = vt::read_file(path);
    ASSERT_NE(out.new_file, out.old_file);
    ASSERT_FALSE(out.plan.writes().empty()) << "the temporary file's writes are seen";
}

TEST(Faults, UpgradesFailingAtEveryOperation) {
    vt::TempDir dir;
    const std::string path = dir.path("upgrade.bin");
    uint64_t points = 0, failures = 0, lost_or_mixed = 0;
    for (const vt::UpgradeCall &upgrade : vt::all_upgrades()) {
        SCOPED_TRACE(upgrade.name);
        CleanUpgrade clean;
        ASSERT_NO_FATAL_FAILURE(upgrade_cleanly(upgrade, path, clean));
        const vt::Bytes &old_file = clean.old_file, &new_file = clean.new_file;
        for (vt::Fault fault : {vt::Fault::fail, vt::Fault::fail_onward, vt::Fault::short_write}) {
            for (uint64_t k = 0; k < clean.plan.operations(); ++k) {
                SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at " +
                             std::to_string(k));
                vt::write_file(path, old_file);
                vt::FaultPlan plan(fault, k);
                fi_status status;
                {
                    vt::FaultScope scope(plan);
                    status = upgrade.call(1, path.c_str(), 7);
                }
                EXPECT_TRUE(plan.fired());
                const vt::Bytes after = vt::read_file(path);
                const bool kept = status == FI_OK ? after == new_file : after == old_file;
                EXPECT_TRUE(kept) << "status " << status;
                EXPECT_TRUE(beside(path).empty()) << beside(path).front();
                ++points;
                failures += status != FI_OK;
                lost_or_mixed += !kept;
            }
        }
    }
    std::cout << "upgrade fault points tried: " << points << ", reported failures: " << failures
              << ", files lost or mixed: " << lost_or_mixed << "\n";
}

// Which names are temporary files of a path, and whose.
TEST(Faults, TemporaryFilesAreKnownByTheirNames) {
    const std::string path = "/some/dir/settings.cfg";
    const std::string made =
        vorufi::platform::temporary_name(path, 4321, 17).substr(std::string("/some/dir/").size());
    EXPECT_EQ(vorufi::platform::temporary_owner(path, made), 4321ul);
    for (const char *other :
         {"settings.cfg", "settings.cfg.vorufi-tmp-", "settings.cfg.vorufi-tmp-12",
          "settings.cfg.vorufi-tmp-12-", "settings.cfg.vorufi-tmp-12-3.bak",
          "settings.cfg.vorufi-tmp--3", "settings.cfg.vorufi-tmp-1x-3", "other.cfg.vorufi-tmp-12-3",
          "settings.cfg.vorufi-tmp-99999999999-3"})
        EXPECT_FALSE(vorufi::platform::temporary_owner(path, other)) << other;
}

// The removal looks only at names that begin as the file's temporary
// names, in a directory with many other files: of those, regular files
// whose owner is gone go; a live owner's, a lookalike's and a directory
// stay. (The system's own list on Windows, the directory's on POSIX.)
TEST(Faults, DeadTemporariesAreFoundAmongManyFiles) {
    vt::TempDir dir;
    const std::string path = dir.path("sample.spc");
    vt::write_file(path, {1});
    for (int i = 0; i < 300; ++i)
        vt::write_file(dir.path("other" + std::to_string(i) + ".spc"), {2});
    auto tmp = [&](unsigned long pid, unsigned n) {
        return vorufi::platform::temporary_name(path, pid, n);
    };
    const std::vector<std::string> gone = {tmp(1111, 0), tmp(1111, 9), tmp(2222, 4)};
    const std::vector<std::string> kept = {
        tmp(3333, 1), tmp(1111, 2) + "x",
        vorufi::platform::temporary_name(dir.path("sample.sp"), 1111, 0)};
    for (const std::string &name : gone) vt::write_file(name, {3});
    for (const std::string &name : kept) vt::write_file(name, {4});
    std::filesystem::create_directory(tmp(1111, 5));
    vorufi::platform::remove_dead_temporaries(path, [](unsigned long pid) { return pid == 3333; });
    for (const std::string &name : gone) EXPECT_FALSE(vt::file_exists(name)) << name;
    for (const std::string &name : kept) EXPECT_TRUE(vt::file_exists(name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(tmp(1111, 5)));
    EXPECT_TRUE(vt::file_exists(path));
    EXPECT_TRUE(vt::file_exists(dir.path("other7.spc")));
}


// Older files of every kind with an upgrade, in two directories, upgraded
// together as one batch; each file's image before and after (as its own
// upgrade makes it).
struct BatchMember {
    std::string path;
    const vt::UpgradeCall *upgrade;
    vt::Bytes old_file, new_file;
};
std::vector<BatchMember> batch_members(const vt::TempDir &dir) {
    std::vector<BatchMember> members;
    const auto &upgrades = vt::all_upgrades();
    for (const char *sub : {"one", "two"}) std::filesystem::create_directory(dir.path(sub));
    for (size_t i = 0; i < upgrades.size() + 1; ++i) {
        BatchMember m{dir.path(std::string(i % 2 ? "two/" : "one/") + "f" + std::to_string(i) +
                               ".bin"),
                      &upgrades[i % upgrades.size()],
                      {},
                      {}};
        m.old_file = m.upgrade->older_file();
        vt::write_file(m.path, m.old_file);
        EXPECT_EQ(m.upgrade->call(1, m.path.c_str(), 7), FI_OK);
        m.new_file = vt::read_file(m.path);
        vt::write_file(m.path, m.old_file);
        members.push_back(std::move(m));
    }
    return members;
}
// One batch of the members: whether each was reported upgraded.
std::vector<bool> upgrade_together(const std::vector<BatchMember> &members) {
    vorufi::frame::GroupCommit batch;
    std::vector<bool> upgraded(members.size());
    for (size_t i = 0; i < members.size(); ++i)
        upgraded[i] = batch.stage(i, [&] {
                                 return members[i].upgrade->call(1, members[i].path.c_str(), 7);
                             }).status == FI_OK;
    for (const auto &placed : batch.commit())
        if (!placed.failure.empty()) upgraded[placed.tag] = false;
    return upgraded;
}
// The names beside the members that are not members, each checked to be
// a temporary file of one of them; how many.
size_t leftovers(const std::vector<BatchMember> &members) {
    size_t left = 0;
    std::set<std::string> dirs, names;
    for (const BatchMember &m : members) {
        dirs.insert(std::filesystem::path(m.path).parent_path().string());
        names.insert(std::filesystem::path(m.path).filename().string());
    }
    for (const std::string &dir : dirs)
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (names.contains(name)) continue;
            ++left;
            EXPECT_TRUE(std::any_of(members.begin(), members.end(), [&](const BatchMember &m) {
                return vorufi::platform::is_temporary_name(m.path, name);
            })) << name;
        }
    return left;
}

// A batch on a failing disk: for every k, the k-th operation of the whole
// batch (a write or seek of any file, a write of any replacement, the
// sync, any rename or directory sync) fails as EIO (once or for good) or
// ENOSPC. Each file is then the new one if its upgrade was reported, else
// the old one, and nothing is left beside them.
TEST(Faults, BatchUpgradesFailingAtEveryOperation) {
    vt::TempDir dir;
    const std::vector<BatchMember> members = batch_members(dir);
    vt::FaultPlan clean;
    {
        vt::FaultScope scope(clean);
        const std::vector<bool> upgraded = upgrade_together(members);
        for (size_t i = 0; i < members.size(); ++i) {
            EXPECT_TRUE(upgraded[i]);
            EXPECT_EQ(vt::read_file(members[i].path), members[i].new_file);
        }
    }
    uint64_t failures = 0;
    for (vt::Fault fault : {vt::Fault::fail, vt::Fault::fail_onward, vt::Fault::short_write}) {
        for (uint64_t k = 0; k < clean.operations(); ++k) {
            SCOPED_TRACE("fault " + std::to_string(static_cast<int>(fault)) + " at " +
                         std::to_string(k));
            for (const BatchMember &m : members) vt::write_file(m.path, m.old_file);
            vt::FaultPlan plan(fault, k);
            std::vector<bool> upgraded;
            {
                vt::FaultScope scope(plan);
                upgraded = upgrade_together(members);
            }
            EXPECT_TRUE(plan.fired());
            for (size_t i = 0; i < members.size(); ++i) {
                EXPECT_EQ(vt::read_file(members[i].path),
                          upgraded[i] ? members[i].new_file : members[i].old_file)
                    << members[i].path << (upgraded[i] ? " reported upgraded" : " reported failed");
                failures += !upgraded[i];
            }
            EXPECT_EQ(leftovers(members), 0u);
        }
    }
    EXPECT_GT(failures, 0u);
    std::cout << "batch fault points tried: " << 3 * clean.operations()
              << ", files reported failed: " << failures << "\n";
}
} // namespace

#ifndef _WIN32
#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body() in a child process; its exit code, or -1 when it did not
// exit by itself.
template <class Body> int in_child(Body &&body) {
    pid_t pid = fork();
    if (pid == 0) std::_Exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A process killed at any write or seek of a writer leaves every byte
// outside the writer's spans as it was.
TEST(Faults, WritersStoppedDeadAtEveryOperation) {
    vt::TempDir dir;
    const std::string path = dir.path("stopped.bin");
    const vt::Bytes image = images()[0];
    uint64_t stops = 0;
    for (const vt::WriterCall &writer : vt::all_writers()) {
        SCOPED_TRACE(writer.name);
        vt::GuardedBuffers buffers(writer.widths);
        buffers.load(counting(997, 5, 3));
        vt::write_file(path, image);
        vt::FaultPlan clean;
        {
            vt::FaultScope scope(clean);
            writer.call(1, path.c_str(), buffers.pointers());
        }
        for (uint64_t k = 0; k < clean.operations(); ++k) {
            vt::write_file(path, image);
            int code = in_child([&] {
                vt::FaultPlan plan(vt::Fault::stop, k);
                vt::FaultScope scope(plan);
                writer.call(1, path.c_str(), buffers.pointers());
                return 0;
            });
            EXPECT_EQ(code, vt::kStoppedExitCode) << "operation " << k;
            EXPECT_EQ(vt::first_stray_byte(writer, image, vt::read_file(path), false), -1)
                << "operation " << k;
            ++stops;
        }
    }
    std::cout << "kill points tried: " << stops << "\n";
}

// A real full disk: the process may not grow a file past `limit` bytes
// (the system refuses the write, EFBIG). Every writer, on a file that ends
// after its header, still returns, leaves its inputs alone, and writes
// only its own bytes up to the limit.
TEST(Faults, WritersOnAFileThatCannotGrow) {
    vt::TempDir dir;
    const std::string path = dir.path("full.bin");
    vt::Bytes header_only(8, 0x20);
    vt::put(header_only, 0, FORMAT_VERSION);
    for (const vt::WriterCall &writer : vt::all_writers()) {
        SCOPED_TRACE(writer.name);
        for (rlim_t limit : {rlim_t{8}, rlim_t{300}, rlim_t{1500}, rlim_t{4000}}) {
            vt::write_file(path, header_only);
            int code = in_child([&] {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit cap{limit, limit};
                if (setrlimit(RLIMIT_FSIZE, &cap) != 0) return 10;
                vt::GuardedBuffers buffers(writer.widths);
                buffers.load(counting(997, 5, 3));
                const vt::Bytes inputs = buffers.contents();
                fi_status status = writer.call(1, path.c_str(), buffers.pointers());
                if (status != FI_OK && status != FI_OPEN_FAILED) return 11;
                if (buffers.first_breached() >= 0 || buffers.contents() != inputs) return 12;
                return 0;
            });
            EXPECT_EQ(code, 0) << "limit " << limit;
            const vt::Bytes after = vt::read_file(path);
            EXPECT_LE(after.size(), std::max<size_t>(limit, header_only.size()))
                << "limit " << limit;
            EXPECT_EQ(vt::first_stray_byte(writer, header_only, after, false), -1)
                << "limit " << limit;
        }
    }
}

// An upgrade killed at any write or seek, at any write of its temporary
// file, at the flush and at the rename leaves the old file or the new one,
// never a mix. Whatever the stop left beside the file is a temporary file
// of it by its name, and the next upgrade of the file removes it.
TEST(Faults, UpgradesStoppedDeadAtEveryOperation) {
    vt::TempDir dir;
    const std::string path = dir.path("upgrade.bin");
    uint64_t stops = 0, lost_or_mixed = 0, left_behind = 0;
    for (const vt::UpgradeCall &upgrade : vt::all_upgrades()) {
        SCOPED_TRACE(upgrade.name);
        CleanUpgrade clean;
        ASSERT_NO_FATAL_FAILURE(upgrade_cleanly(upgrade, path, clean));
        const vt::Bytes &old_file = clean.old_file, &new_file = clean.new_file;
        for (uint64_t k = 0; k < clean.plan.operations(); ++k) {
            vt::write_file(path, old_file);
            int code = in_child([&] {
                vt::FaultPlan plan(vt::Fault::stop, k);
                vt::FaultScope scope(plan);
                upgrade.call(1, path.c_str(), 7);
                return 0;
            });
            EXPECT_EQ(code, vt::kStoppedExitCode) << "operation " << k;
            const vt::Bytes after = vt::read_file(path);
            const bool whole = after == old_file || after == new_file;
            EXPECT_TRUE(whole) << "operation " << k;
            for (const std::string &name : beside(path)) {
                EXPECT_TRUE(vorufi::platform::is_temporary_name(path, name)) << name;
                ++left_behind;
            }
            EXPECT_EQ(upgrade.call(1, path.c_str(), 7), FI_OK) << "operation " << k;
            EXPECT_EQ(vt::read_file(path), new_file) << "operation " << k;
            EXPECT_TRUE(beside(path).empty()) << "operation " << k;
            ++stops;
            lost_or_mixed += !whole;
        }
    }
    std::cout << "upgrade kill points tried: " << stops << ", temporary files left: " << left_behind
              << ", files lost or mixed: " << lost_or_mixed << "\n";
}

// What an upgrade removes on a filesystem with locks: a regular file of
// its own file's lone temporary name, whether it rewrites the file or has
// nothing to do. Names that only look alike stay, and so do other files'
// temporary files and processes' own names (made only where the share
// rules do not hold). A directory in the lone name's place is no leftover
// of an upgrade: it stays, and the upgrade refuses rather than write
// under another name.
TEST(Faults, AnUpgradeRemovesOnlyItsFilesLeftover) {
    vt::TempDir dir;
    const std::string path = dir.path("settings.cfg");
    const vt::UpgradeCall &upgrade = vt::all_upgrades()[1];
    ASSERT_STREQ(upgrade.name, "cfg_update");
    const std::string lone = *vorufi::platform::lone_temporary_name(path);
    const std::vector<std::string> kept = {
        lone + ".bak", lone + "-", vorufi::platform::temporary_name(path, 999999, 1),
        *vorufi::platform::lone_temporary_name(dir.path("other.cfg"))};
    for (bool current : {false, true}) { // an upgrade that rewrites, and one that has nothing to do
        SCOPED_TRACE(current ? "current file" : "older file");
        if (!current) vt::write_file(path, upgrade.older_file());
        for (const std::string &name : kept) vt::write_file(name, {1, 2, 3});
        vt::write_file(lone, {4, 5});
        EXPECT_EQ(upgrade.call(1, path.c_str(), 7), FI_OK);
        EXPECT_FALSE(vt::file_exists(lone));
        for (const std::string &name : kept)
            EXPECT_EQ(vt::read_file(name), vt::Bytes({1, 2, 3})) << name;
    }
    const vt::Bytes old_file = upgrade.older_file();
    vt::write_file(path, old_file);
    std::filesystem::create_directory(lone);
    EXPECT_EQ(upgrade.call(1, path.c_str(), 7), FI_OPEN_FAILED);
    EXPECT_EQ(vt::read_file(path), old_file);
    EXPECT_TRUE(std::filesystem::is_directory(lone));
}

// Which name a replacement writes under: the lone name when the held open's
// share rules hold, a name of the process's own when they do not (here an
// open in memory, as on a filesystem without locks) or when the file's
// name is too long to keep whole (two such files could share a cut name).
TEST(Faults, ReplacementsNameTheirFileByWhetherTheShareRulesHold) {
    struct Looking final : vorufi::platform::ReplaceSeam {
        std::string path;
        std::vector<std::string> seen;
        bool proceed(vorufi::platform::ReplaceStep step) override {
            if (step == vorufi::platform::ReplaceStep::flush) seen = beside(path);
            return true;
        }
    };
    struct Case {
        std::string name;
        bool rules_hold, lone_name;
    };
    const Case cases[] = {{"sample.spc", true, true},
                          {"sample.spc", false, false},
                          {std::string(200, 'n') + ".spc", true, false}};
    vt::TempDir dir;
    const vt::Bytes bytes = {9, 8, 7};
    std::vector<uint8_t> image;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 12) + (c.rules_hold ? ", share rules hold" : ", none"));
        const std::string path = dir.path(c.name);
        vt::write_file(path, {1});
        std::unique_ptr<vorufi::platform::File> held =
            c.rules_hold
                ? vorufi::platform::open_handle(path.c_str(), vorufi::platform::Access::read_write,
                                                0, vorufi::platform::Disposition::open_existing)
                : std::make_unique<vorufi::platform::MemoryFile>(image);
        ASSERT_TRUE(held);
        ASSERT_EQ(held->share_rules_hold(), c.rules_hold);
        Looking seam;
        seam.path = path;
        ASSERT_TRUE(vorufi::platform::replace_file(path.c_str(), std::move(held), bytes, &seam));
        EXPECT_EQ(vt::read_file(path), bytes);
        ASSERT_EQ(seam.seen.size(), 1u);
        EXPECT_EQ(seam.seen[0] == c.name + ".vorufi-tmp", c.lone_name) << seam.seen[0];
        EXPECT_TRUE(vorufi::platform::is_temporary_name(path, seam.seen[0]));
        EXPECT_TRUE(beside(path).empty());
        std::filesystem::remove(path);
    }
}

// A filesystem of its own for one test, in a child process with a mount
// namespace of its own, so that nothing stays mounted whatever happens.
// `body` gets the mounted directory; kSkipped when the system refuses the
// mount (not root, no namespaces).
constexpr int kSkipped = 77;
template <class Body> int on_own_tmpfs(const std::string &dir, const char *options, Body &&body) {
    return in_child([&] {
        if (unshare(CLONE_NEWNS) != 0) return kSkipped;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkipped;
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options) != 0) return kSkipped;
        return body();
    });
}

// Fills the filesystem of `dir` up, leaving about `room` bytes.
void fill_up(const std::string &dir, size_t room) {
    const std::string filler = dir + "/filler";
    FILE *f = std::fopen(filler.c_str(), "wb");
    if (!f) return;
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    const auto size = static_cast<size_t>(std::filesystem::file_size(filler));
    std::filesystem::resize_file(filler, size - std::min(room, size));
}

// A real full filesystem, with no room at all and with room for part of
// the new file: every upgrade reports a failure, the file stays as it
// was, and no temporary file is left.
TEST(Faults, UpgradesOnAFullFilesystem) {
    vt::TempDir dir;
    const std::string mounted = dir.path("small");
    std::filesystem::create_directory(mounted);
    for (const vt::UpgradeCall &upgrade : vt::all_upgrades()) {
        SCOPED_TRACE(upgrade.name);
        const vt::Bytes old_file = upgrade.older_file();
        for (size_t room : {size_t{0}, old_file.size() / 2}) {
            int code = on_own_tmpfs(mounted, "size=256k", [&] {
                const std::string path = mounted + "/upgrade.bin";
                vt::write_file(path, old_file);
                if (vt::read_file(path) != old_file) return 10;
                fill_up(mounted, room);
                if (upgrade.call(1, path.c_str(), 7) == FI_OK) return 11;
                if (vt::read_file(path) != old_file) return 12;
                for (const auto &entry : std::filesystem::directory_iterator(mounted)) {
                    std::string name = entry.path().filename().string();
                    if (name != "upgrade.bin" && name != "filler") return 13;
                }
                return 0;
            });
            if (code == kSkipped) GTEST_SKIP() << "the system refused a tmpfs mount (needs root)";
            EXPECT_EQ(code, 0) << "room " << room;
        }
    }
}

// A writable file in a read-only directory (a read-only bind mount of the
// directory, the file bound writable over itself; permission bits would
// not stop root): the temporary file cannot be made, so every upgrade
// reports a failure and the file stays as it was.
TEST(Faults, UpgradesInAReadOnlyDirectory) {
    vt::TempDir dir;
    const std::string source = dir.path("source"), view = dir.path("view");
    std::filesystem::create_directory(source);
    std::filesystem::create_directory(view);
    for (const vt::UpgradeCall &upgrade : vt::all_upgrades()) {
        SCOPED_TRACE(upgrade.name);
        const vt::Bytes old_file = upgrade.older_file();
        int code = on_own_tmpfs(source, "size=1m", [&] {
            vt::write_file(source + "/upgrade.bin", old_file);
            const std::string path = view + "/upgrade.bin";
            const std::string file = source + "/upgrade.bin";
            const unsigned long read_only = MS_REMOUNT | MS_BIND | MS_RDONLY;
            if (mount(source.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, view.c_str(), nullptr, read_only, nullptr) != 0 ||
                mount(file.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return kSkipped;
            // The file itself can be written; only the directory cannot.
            FILE *f = std::fopen(path.c_str(), "r+b");
            if (!f) return 9;
            std::fclose(f);
            vt::write_file(view + "/probe", {1});
            if (vt::file_exists(view + "/probe")) return 10;
            if (upgrade.call(1, path.c_str(), 7) == FI_OK) return 11;
            if (vt::read_file(path) != old_file) return 12;
            return 0;
        });
        if (code == kSkipped) GTEST_SKIP() << "the system refused the mounts (needs root)";
        EXPECT_EQ(code, 0);
    }
}

// A batch killed at any of its operations: every write and seek, every
// write of a replacement, the sync, each rename and each directory sync.
// Each file is its old self or the new one, whatever is beside them is a
// temporary file of one of them, and the next batch leaves every file new
// and nothing beside them.
TEST(Faults, BatchUpgradesStoppedDeadAtEveryOperation) {
    vt::TempDir dir;
    const std::vector<BatchMember> members = batch_members(dir);
    vt::FaultPlan clean;
    {
        vt::FaultScope scope(clean);
        upgrade_together(members);
    }
    uint64_t stops = 0, left_behind = 0, mixed = 0, renamed_before_stop = 0;
    for (uint64_t k = 0; k < clean.operations(); ++k) {
        SCOPED_TRACE("operation " + std::to_string(k));
        for (const BatchMember &m : members) vt::write_file(m.path, m.old_file);
        int code = in_child([&] {
            vt::FaultPlan plan(vt::Fault::stop, k);
            vt::FaultScope scope(plan);
            upgrade_together(members);
            return 0;
        });
        EXPECT_EQ(code, vt::kStoppedExitCode);
        for (const BatchMember &m : members) {
            const vt::Bytes after = vt::read_file(m.path);
            EXPECT_TRUE(after == m.old_file || after == m.new_file) << m.path;
            mixed += after != m.old_file && after != m.new_file;
            renamed_before_stop += after == m.new_file;
        }
        left_behind += leftovers(members);
        const std::vector<bool> upgraded = upgrade_together(members);
        for (size_t i = 0; i < members.size(); ++i) {
            EXPECT_TRUE(upgraded[i]);
            EXPECT_EQ(vt::read_file(members[i].path), members[i].new_file) << members[i].path;
        }
        EXPECT_EQ(leftovers(members), 0u);
        ++stops;
    }
    // Stops after some renames and before others were met.
    EXPECT_GT(renamed_before_stop, 0u);
    EXPECT_GT(left_behind, 0u);
    std::cout << "batch kill points tried: " << stops << ", temporary files left: " << left_behind
              << ", files new at the stop: " << renamed_before_stop
              << ", files lost or mixed: " << mixed << "\n";
}

} // namespace
#endif
