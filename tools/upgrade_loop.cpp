// The baseline for tools/bench_upgrade.sh: one thread upgrading every
// spectrum under a directory through the library, one file after another,
// with the same per-file work as `vorufi upgrade` (the version looked at
// first, the file's own header_value kept, its full path stored).
#include "vorufi/vorufi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(argv[1]))
        if (entry.is_regular_file() && entry.path().extension() == ".spc")
            files.push_back(fs::absolute(entry.path()).lexically_normal());
    std::sort(files.begin(), files.end());
    int failed = 0, upgraded = 0;
    for (const fs::path &file : files) {
        float version = 0;
        uint32_t header_value = 0;
        {
            std::ifstream in(file, std::ios::binary);
            in.read(reinterpret_cast<char *>(&version), 4);
            in.read(reinterpret_cast<char *>(&header_value), 4);
        }
        if (version == FORMAT_VERSION) continue;
        if (spc_update(1, file.c_str(), header_value) == FI_OK)
            ++upgraded;
        else
            ++failed;
    }
    std::printf("upgraded: %d\nfailed: %d\n", upgraded, failed);
    return failed ? 1 : 0;
}
