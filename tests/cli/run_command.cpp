#include "cli/run_command.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace vt {
namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

std::vector<std::string> Outcome::err_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Outcome vorufi(const std::vector<std::string> &args) {
    char out_name[] = "/tmp/vorufi-out-XXXXXX", err_name[] = "/tmp/vorufi-err-XXXXXX";
    int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
    if (out_fd < 0 || err_fd < 0) throw std::runtime_error("no scratch file for the output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<std::string> argv_strings{VORUFI_COMMAND};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, VORUFI_COMMAND, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_fd);
    close(err_fd);
    Outcome outcome;
    if (spawned == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    }
    outcome.out = slurp(out_name);
    outcome.err = slurp(err_name);
    unlink(out_name);
    unlink(err_name);
    return outcome;
}

nlohmann::json parsed(const Outcome &o) {
    EXPECT_EQ(o.status, 0) << o.err;
    return nlohmann::json::parse(o.out);
}

std::string hex(const void *bytes, size_t n) {
    std::string s;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", static_cast<const uint8_t *>(bytes)[i]);
        s += two;
    }
    return s;
}

std::string version_text(float version) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, version).ptr;
    return std::string(text, end);
}

double version_number(float version) { return std::stod(version_text(version)); }

void set_version(const std::string &path, float version) {
    Bytes image = read_file(path);
    put(image, 0, version);
    write_file(path, image);
}

} // namespace vt
