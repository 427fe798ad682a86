/*
 * Runs the command as a child process, collects its exit status and both output streams, and
 * offers small helpers for checking what it printed. Both ways of running it start the child on
 * descriptors opened here, close the parent's copies, wait for the exit and only then read the
 * scratch files, so the text is complete. With a terminal, standard error is instead read while
 * the child runs, and the wait follows once that stream has ended.
 */
#include "cli/run_command.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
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

namespace {

// The command started with its standard output and error on these; -1 when
// it could not be.
pid_t spawn(const std::vector<std::string> &args, int out_fd, int err_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    std::vector<std::string> argv_strings{VORUFI_COMMAND};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    // These pointers lead into argv_strings, which therefore has to be complete by now and must
    // outlive the posix_spawn call. The null at the end is how the child finds the end of its
    // arguments.
    std::vector<char *> argv;
    for (std::string &s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    // Ctrl-C reaches the command even when this runner was started with it ignored.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int spawned = posix_spawn(&pid, VORUFI_COMMAND, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
}

int exit_status(pid_t pid) {
    int status = 0;
    // The pid is tested first because waitpid(-1) would wait for any child at all. A child ended
    // by a signal has no exit status and gives -1 as well.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

Outcome vorufi(const std::vector<std::string> &args) {
    char out_name[] = "/tmp/vorufi-out-XXXXXX", err_name[] = "/tmp/vorufi-err-XXXXXX";
    int out_fd = mkstemp(out_name), err_fd = mkstemp(err_name);
    if (out_fd < 0 || err_fd < 0) throw std::runtime_error("no scratch file for the output");
    pid_t pid = spawn(args, out_fd, err_fd);
    close(out_fd);
    close(err_fd);
    Outcome outcome;
    outcome.status = exit_status(pid);
    outcome.out = slurp(out_name);
    outcome.err = slurp(err_name);
    unlink(out_name);
    unlink(err_name);
    return outcome;
}

Outcome vorufi_on_terminal(const std::vector<std::string> &args,
                           const std::function<void(const std::string &, int pid)> &watch) {
    char out_name[] = "/tmp/vorufi-out-XXXXXX";
    int out_fd = mkstemp(out_name);
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (out_fd < 0 || master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal for standard error");
    // Keeps the master side out of the child, which should hold nothing but its own end of the
    // terminal.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) throw std::runtime_error("the pseudo-terminal does not open");
    pid_t pid = spawn(args, out_fd, terminal);
    close(out_fd);
    // The parent's copy has to go before the loop below: while it is open the terminal still has a
    // user, and the read on the master would not end when the command exits.
    close(terminal);
    Outcome outcome;
    // Drained as it comes, so that the command never waits on a full terminal;
    // the read fails once the command has exited and closed its side.
    char chunk[4096];
    while (pid >= 0) {
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        outcome.err.append(chunk, static_cast<size_t>(n));
        // Passes all the text so far, not just this chunk, so a watcher may look for words that
        // arrived in two pieces. It is called again for each chunk and must expect to see the same
        // words more than once.
        if (watch) watch(outcome.err, pid);
    }
    close(master);
    outcome.status = exit_status(pid);
    outcome.out = slurp(out_name);
    unlink(out_name);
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

// Goes by way of the text on purpose: 0.61f widened directly to double is about 0.6100000143,
// while the JSON holds 0.61.
double version_number(float version) { return std::stod(version_text(version)); }

void set_version(const std::string &path, float version) {
    Bytes image = read_file(path);
    // Writes at offset 0, so it does not serve the SEM and extended-scan files, whose version sits
    // at 12.
    put(image, 0, version);
    write_file(path, image);
}

} // namespace vt
