// The floor under a batch upgrade, for tools/bench_upgrade.sh: the I/O of
// upgrading every spectrum under a directory and nothing else. Each file
// is read whole and its replacement written beside it (the bytes the
// library's upgrader makes of the first file, computed once on a copy),
// then made durable and renamed over it:
//
//   upgrade_floor per-file [-j N] DIR   each replacement synced, renamed and
//                                       its directory synced, one at a time
//   upgrade_floor group [-j N] DIR      one sync of the filesystem for all,
//                                       then the renames, then one sync of
//                                       each directory
//
// -j N spreads the reads, writes and renames (per file, the whole course)
// over N threads, which take the files of different directories in turn
// as `vorufi upgrade` does, so that they do not queue for one directory.
#include "vorufi/vorufi.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<char> read_whole(const std::string &path) {
    std::vector<char> bytes;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
    return bytes;
}

bool write_whole(const std::string &path, const std::vector<char> &bytes, bool sync) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (sync) ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void sync_directory(const std::string &dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// What the library's upgrader makes of `sample`, on a copy of it.
std::vector<char> upgraded_image(const fs::path &sample) {
    std::string copy = (fs::temp_directory_path() / "upgrade_floor_XXXXXX").string();
    int fd = ::mkstemp(copy.data());
    if (fd < 0) return {};
    ::close(fd);
    std::vector<char> old = read_whole(sample);
    write_whole(copy, old, false);
    uint32_t header_value = 0;
    if (old.size() >= 8) std::memcpy(&header_value, old.data() + 4, 4);
    std::vector<char> image;
    if (spc_update(1, copy.c_str(), header_value) == FI_OK) image = read_whole(copy);
    ::unlink(copy.c_str());
    return image;
}

// The files' indices, one of each directory in turn.
std::vector<size_t> by_directory_in_turn(const std::vector<fs::path> &files) {
    std::map<fs::path, std::vector<size_t>> by_directory;
    for (size_t i = 0; i < files.size(); ++i) by_directory[files[i].parent_path()].push_back(i);
    std::vector<size_t> order;
    for (size_t round = 0; order.size() < files.size(); ++round)
        for (const auto &[directory, members] : by_directory)
            if (round < members.size()) order.push_back(members[round]);
    return order;
}

template <class Body> void spread(const std::vector<size_t> &order, unsigned jobs, Body body) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(jobs, 1u); ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < order.size();) body(order[i]);
        });
    for (std::thread &t : workers) t.join();
}

} // namespace

int main(int argc, char **argv) {
    unsigned jobs = 1;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[1] == "-j") {
        jobs = static_cast<unsigned>(std::atoi(args[2].c_str()));
        args.erase(args.begin() + 1, args.begin() + 3);
    }
    if (args.size() != 2 || (args[0] != "per-file" && args[0] != "group")) {
        std::fprintf(stderr, "usage: %s per-file|group [-j N] DIR\n", argv[0]);
        return 2;
    }
    const bool group = args[0] == "group";
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(args[1]))
        if (entry.is_regular_file() && entry.path().extension() == ".spc")
            files.push_back(fs::absolute(entry.path()).lexically_normal());
    std::sort(files.begin(), files.end());
    if (files.empty()) return 1;
    const std::vector<char> image = upgraded_image(files.front());
    if (image.empty()) return 1;

    std::atomic<int> failed{0};
    auto temporary = [&](size_t i) { return files[i].string() + ".floor-tmp"; };
    const std::vector<size_t> order = by_directory_in_turn(files);
    spread(order, jobs, [&](size_t i) {
        if (read_whole(files[i]).empty() || !write_whole(temporary(i), image, !group)) {
            ++failed;
            return;
        }
        if (group) return;
        if (::rename(temporary(i).c_str(), files[i].c_str()) != 0) ++failed;
        sync_directory(files[i].parent_path());
    });
    if (group) {
        int fd = ::open(args[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) return 1;
        ::close(fd);
        spread(order, jobs, [&](size_t i) {
            if (::rename(temporary(i).c_str(), files[i].c_str()) != 0) ++failed;
        });
        std::set<fs::path> directories;
        for (const fs::path &file : files) directories.insert(file.parent_path());
        for (const fs::path &dir : directories) sync_directory(dir);
    }
    std::printf("upgraded: %zu\nfailed: %d\n", files.size() - failed, failed.load());
    return failed ? 1 : 0;
}
