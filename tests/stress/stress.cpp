// Concurrent callers: THREADS threads in each of two processes make CALLS
// mixed calls each on the same few files, through the public interface.
//
//   spectrum file   handle access, exclusive: writes and reads of the
//                   channels and the parameters block. Refusals are
//                   expected; a read that returns FI_OK must hold one
//                   write's pattern whole, a refused read must leave its
//                   buffers alone, and a refused write must never show.
//   energy table    read_eng_table only, which shares reading: never
//                   refused, always the same bytes.
//   quantification  descriptor access only: never refused. Its transfers
//   file            may interleave by design, so mixed reads are counted,
//                   not judged.
//   upgrades        now and then a thread stamps the spectrum file, or
//                   one of the two configuration files, with an older
//                   version (an item call) and upgrades it: the file is
//                   replaced whole, so the spectrum reads above still see
//                   one write's pattern; the configuration files' sample
//                   labels (descriptor access) are counted when mixed.
//   results file    one per process, one descriptor shared by its
//                   threads: the block calls run one at a time, so a read
//                   never mixes two writes. Each thread also opens and
//                   closes a file of its own: a closed number reaches none.
//
// Every write stamps each 4-byte unit of what it writes with one number
// (process, thread, sequence), so a mix shows. At the end nothing may
// hang (a watchdog ends a run that does), the process holds as many
// descriptors or handles as before, and every file opens exclusively.
//
//   vorufi_stress [--calls N] [--threads T] [--dir DIR]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "vorufi/vorufi.h"

namespace fs = std::filesystem;

namespace {

constexpr int16_t kChannels = 1024;
constexpr uint32_t kInitialStamp = 0x0F000001;
constexpr size_t kSimulWidth = 1200;
constexpr size_t kBlockWidth = 92;
constexpr size_t kLabelsWidth = 240; // the configuration's sample labels

struct Options {
    int calls = 10000;
    int threads = 8;
    int process = 0; // 0 the parent, 1 the child
    std::string dir;
};

uint32_t stamp_of(int process, int thread, uint32_t sequence) {
    return (static_cast<uint32_t>(process + 1) << 28) | (static_cast<uint32_t>(thread) << 20) |
           (sequence & 0xFFFFFu);
}

void fill_units(void *units, size_t count, uint32_t stamp) {
    auto *b = static_cast<uint8_t *>(units);
    for (size_t i = 0; i < count; ++i) std::memcpy(b + 4 * i, &stamp, 4);
}
// The common stamp of `n` bytes, or 0 when they mix more than one.
uint32_t one_stamp(const void *bytes, size_t n) {
    const auto *b = static_cast<const uint8_t *>(bytes);
    uint32_t first;
    std::memcpy(&first, b, 4);
    for (size_t i = 4; i + 4 <= n; i += 4)
        if (std::memcmp(b + i, &first, 4) != 0) return 0;
    return first;
}

struct Paths {
    std::string spc, eng, qzf, dat, cfg, csp;
    explicit Paths(const std::string &dir, int process)
        : spc((fs::path(dir) / "shared.spc").string()),
          eng((fs::path(dir) / "shared.eng").string()),
          qzf((fs::path(dir) / "shared.qzf").string()),
          dat((fs::path(dir) / ("own-" + std::to_string(process) + ".dat")).string()),
          cfg((fs::path(dir) / "shared.cfg").string()),
          csp((fs::path(dir) / "shared-csp.cfg").string()) {}
};

// What one process saw.
struct Tally {
    std::atomic<uint64_t> calls{0}, ok{0}, refused{0}, torn{0}, interleaved{0}, faults{0},
        upgrades{0};
    std::mutex lock;
    std::set<uint32_t> refused_stamps, seen_stamps;
    std::vector<std::string> messages;
    void fault(const std::string &what) {
        ++faults;
        std::lock_guard hold(lock);
        if (messages.size() < 20) messages.push_back(what);
    }
    void saw(uint32_t stamp) {
        std::lock_guard hold(lock);
        seen_stamps.insert(stamp);
    }
    void refused_write(uint32_t stamp) {
        std::lock_guard hold(lock);
        refused_stamps.insert(stamp);
    }
};

struct EngImage {
    int16_t count = 3;
    int16_t map[ENG_MAX_ENTRIES] = {1, 1, 0, 1};
    std::vector<uint8_t> a = std::vector<uint8_t>(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE, 0);
    std::vector<uint8_t> b = std::vector<uint8_t>(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE, 0);
};

// The files both processes work on, as the parent lays them down.
void lay_down(const Paths &p) {
    const uint32_t hv = kInitialStamp;
    create_spc(0, p.spc.c_str(), 1, &hv, &hv);
    std::vector<int32_t> values(kChannels);
    fill_units(values.data(), values.size(), kInitialStamp);
    write_spc_data(0, p.spc.c_str(), &kChannels, values.data());
    uint8_t block[kBlockWidth];
    fill_units(block, kBlockWidth / 4, kInitialStamp);
    int32_t a = 1;
    float f = 1.0f;
    int16_t c = 1;
    write_spc_parameters(0, p.spc.c_str(), block, &a, &f, &c, &f, &hv, &hv);

    create_oxide(1, p.eng.c_str(), 0);
    EngImage eng;
    for (size_t i = 0; i < eng.a.size(); ++i) eng.a[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < eng.b.size(); ++i) eng.b[i] = static_cast<uint8_t>(i * 11);
    write_eng_table(1, p.eng.c_str(), &eng.count, eng.map, eng.a.data(), eng.b.data());

    create_def_qzf(1, p.qzf.c_str(), 0);

    create_def_cfg(1, p.cfg.c_str(), 0);
    csp_create_def_cfg(1, p.csp.c_str(), 0);
    uint8_t labels[kLabelsWidth];
    fill_units(labels, kLabelsWidth / 4, kInitialStamp);
    write_cfg_samp_labels(1, p.cfg.c_str(), labels);
    write_cfg_samp_labels(1, p.csp.c_str(), labels);
}

// Stamps `path` with an older version through the item call, then
// upgrades it; FI_OPEN_FAILED (another call holds the file) is a refusal.
fi_status older_then_upgrade(const std::string &path, bool spectrum, bool csp, uint32_t stamp) {
    const float older = spectrum ? 0.5f : 0.3f;
    fi_status status = write_item(0, path.c_str(), &older, 4, 0);
    if (status != FI_OK) return status;
    if (spectrum) return spc_update(0, path.c_str(), stamp);
    return csp ? csp_cfg_update(1, path.c_str(), stamp) : cfg_update(1, path.c_str(), stamp);
}

// One thread's calls.
void worker(const Options &o, int thread, const Paths &p, int32_t dat, Tally &t,
            const std::vector<uint8_t> &eng_expected) {
    std::mt19937 random(static_cast<uint32_t>(o.process * 1000 + thread));
    std::vector<int32_t> values(MAX_CHANNELS);
    for (uint32_t seq = 1; seq <= static_cast<uint32_t>(o.calls); ++seq) {
        const uint32_t stamp = stamp_of(o.process, thread, seq);
        ++t.calls;
        fi_status status = FI_OK;
        switch (random() % 12) {
        case 0: { // spectrum channels, written
            fill_units(values.data(), kChannels, stamp);
            status = write_spc_data(0, p.spc.c_str(), &kChannels, values.data());
            if (status == FI_OPEN_FAILED) t.refused_write(stamp);
            break;
        }
        case 1: { // spectrum channels, read
            int16_t count = -7;
            std::fill(values.begin(), values.end(), -7);
            status = read_spc_data(0, p.spc.c_str(), &count, values.data());
            if (status == FI_OK) {
                uint32_t seen = one_stamp(values.data(), 4 * kChannels);
                if (count != kChannels || seen == 0) {
                    ++t.torn;
                    t.fault("torn spectrum channels");
                } else {
                    t.saw(seen);
                }
            } else if (count != -7 || values[0] != -7) {
                t.fault("a refused read_spc_data wrote to its caller");
            }
            break;
        }
        case 2: { // spectrum parameters block, written
            uint8_t block[kBlockWidth];
            fill_units(block, kBlockWidth / 4, stamp);
            int32_t a = 2;
            float f = 2.0f;
            int16_t c = 2;
            status = write_spc_parameters(0, p.spc.c_str(), block, &a, &f, &c, &f, &stamp, &stamp);
            if (status == FI_OPEN_FAILED) t.refused_write(stamp);
            break;
        }
        case 3: { // spectrum parameters block, read
            uint8_t block[kBlockWidth];
            std::memset(block, 0, sizeof block);
            float a, b, d;
            int16_t c;
            uint32_t e, f;
            status = read_spc_parameters2(0, p.spc.c_str(), block, &a, &b, &c, &d, &e, &f);
            if (status == FI_OK) {
                uint32_t seen = one_stamp(block, kBlockWidth);
                if (seen == 0) {
                    ++t.torn;
                    t.fault("torn spectrum parameters block");
                } else {
                    t.saw(seen);
                }
            } else if (one_stamp(block, kBlockWidth) != 0 || block[0] != 0) {
                t.fault("a refused read_spc_parameters2 wrote to its caller");
            }
            break;
        }
        case 4: { // energy table: shared reads only
            int16_t count = 0;
            int16_t map[ENG_MAX_ENTRIES];
            std::vector<uint8_t> a(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE),
                b(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE);
            status = read_eng_table(1, p.eng.c_str(), &count, map, a.data(), b.data());
            if (status != FI_OK) {
                t.fault("read_eng_table refused beside readers only");
            } else {
                std::vector<uint8_t> got(a.begin(), a.begin() + 3 * ENG_RECORD_A_SIZE);
                got.insert(got.end(), b.begin(), b.begin() + 3 * ENG_RECORD_B_SIZE);
                if (count != 3 || got != eng_expected)
                    t.fault("read_eng_table delivered other bytes");
            }
            break;
        }
        case 5: { // quantification file, descriptor access: written
            uint8_t e[kSimulWidth], cd[16];
            fill_units(e, kSimulWidth / 4, stamp);
            fill_units(cd, 4, stamp);
            const int16_t a = 1, b = 2;
            status = write_qzf_simul(1, p.qzf.c_str(), &a, &b, cd, cd, e);
            if (status != FI_OK) t.fault("write_qzf_simul refused");
            break;
        }
        case 6: { // quantification file, read
            uint8_t e[kSimulWidth], c[16], d[16];
            int16_t a, b;
            status = read_qzf_simul(1, p.qzf.c_str(), &a, &b, c, d, e);
            if (status != FI_OK) {
                t.fault("read_qzf_simul refused");
            } else {
                uint32_t whole = one_stamp(e, kSimulWidth);
                uint32_t cs = one_stamp(c, 16);
                if (whole == 0 || cs != whole)
                    ++t.interleaved; // allowed: no share mode between them
            }
            break;
        }
        case 7: { // quantification standards, several rows
            int16_t a = static_cast<int16_t>(stamp);
            uint8_t b[48], c[48], d[96], e[96];
            fill_units(b, 12, stamp);
            fill_units(c, 12, stamp);
            fill_units(d, 24, stamp);
            fill_units(e, 24, stamp);
            float f = 1.0f;
            status = write_qzf_standards(1, p.qzf.c_str(), &a, b, c, d, e, &f);
            if (status != FI_OK) t.fault("write_qzf_standards refused");
            break;
        }
        case 8: { // results file, one descriptor for the process: written
            uint8_t a[DAT_ZLIST_SHORT_SIZE], b[DAT_ZLIST_SHORT_SIZE], c[DAT_ZLIST_LONG_SIZE];
            fill_units(a, sizeof a / 4, stamp);
            fill_units(b, sizeof b / 4, stamp);
            fill_units(c, sizeof c / 4, stamp);
            status = write_dat_zlist(dat, stamp & 0x7FFFu, a, b, c);
            break;
        }
        case 10: { // a results file of the thread's own, opened and closed: the
                   // closed number must reach no file, whoever opens next
            const std::string own = p.dat + "-" + std::to_string(thread);
            uint8_t block[DAT_ZLIST_LONG_SIZE];
            fill_units(block, sizeof block / 4, stamp);
            int32_t d = 0;
            open_dat(1, own.c_str(), &d, 1);
            status = write_dat_zlist(d, stamp & 0x7FFFu, block, block, block);
            close_dat(d);
            const uint32_t other = stamp ^ 0x00055000u;
            fill_units(block, sizeof block / 4, other);
            write_dat_zlist(d, other & 0x7FFFu, block, block, block);
            int16_t count = -3;
            uint8_t all[DAT_ZLIST_SHORT_SIZE * 2 + DAT_ZLIST_LONG_SIZE];
            std::memset(all, 0x5A, sizeof all);
            read_dat_zlist(d, &count, all, all + DAT_ZLIST_SHORT_SIZE,
                           all + 2 * DAT_ZLIST_SHORT_SIZE);
            if (count != -3 || all[0] != 0x5A)
                t.fault("a closed results descriptor still reached a file");
            open_dat(1, own.c_str(), &d, 1);
            read_dat_zlist(d, &count, all, all + DAT_ZLIST_SHORT_SIZE,
                           all + 2 * DAT_ZLIST_SHORT_SIZE);
            close_dat(d);
            if (one_stamp(all, sizeof all) != stamp)
                t.fault("a closed results descriptor wrote to a file");
            break;
        }
        case 9: { // now and then an upgrade, else the configuration's labels
            const int pick = static_cast<int>(random() % 16);
            if (pick < 3) {
                ++t.upgrades;
                status = older_then_upgrade(pick == 0 ? p.spc : pick == 1 ? p.cfg : p.csp,
                                            pick == 0, pick == 2, stamp);
                if (status == FI_BAD_VERSION) t.fault("an upgrade found no valid version");
                break;
            }
            const std::string &cfg = pick % 2 ? p.cfg : p.csp;
            uint8_t labels[kLabelsWidth];
            if (pick < 9) {
                fill_units(labels, kLabelsWidth / 4, stamp);
                status = write_cfg_samp_labels(1, cfg.c_str(), labels);
            } else {
                std::memset(labels, 0, sizeof labels);
                status = read_cfg_samp_labels(1, cfg.c_str(), labels);
                if (status == FI_OK && one_stamp(labels, kLabelsWidth) == 0)
                    ++t.interleaved; // descriptor access: allowed
            }
            if (status == FI_BAD_VERSION) status = FI_OK; // read between stamp and upgrade
            break;
        }
        default: { // results file, read
            int16_t count = 0;
            uint8_t all[DAT_ZLIST_SHORT_SIZE * 2 + DAT_ZLIST_LONG_SIZE];
            status = read_dat_zlist(dat, &count, all, all + DAT_ZLIST_SHORT_SIZE,
                                    all + 2 * DAT_ZLIST_SHORT_SIZE);
            uint32_t seen = one_stamp(all, sizeof all);
            if (seen == 0 || (seen & 0x7FFFu) != static_cast<uint32_t>(count)) {
                ++t.torn;
                t.fault("torn results block");
            }
            break;
        }
        }
        if (status == FI_OK)
            ++t.ok;
        else if (status == FI_OPEN_FAILED)
            ++t.refused;
        else
            t.fault("status " + std::to_string(status));
    }
}

// Descriptors (POSIX) or handles (Windows) the process holds; -1 if unknown.
long open_descriptors() {
#ifdef _WIN32
    // Wine answers 0, which no real process holds: not countable there.
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0
               ? static_cast<long>(count)
               : -1;
#else
    std::error_code ec;
    long n = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        ++n;
    return ec ? -1 : n;
#endif
}

// Both processes' worker halves: the threads, the watchdog and the checks
// that need no other process. Writes a report the parent reads.
int run_process(const Options &o) {
    const Paths p(o.dir, o.process);
    const long descriptors_before = open_descriptors();
    Tally t;
    EngImage eng;
    std::vector<uint8_t> eng_expected;
    {
        int16_t count = 0, map[ENG_MAX_ENTRIES];
        std::vector<uint8_t> a(eng.a.size()), b(eng.b.size());
        read_eng_table(1, p.eng.c_str(), &count, map, a.data(), b.data());
        eng_expected.assign(a.begin(), a.begin() + 3 * ENG_RECORD_A_SIZE);
        eng_expected.insert(eng_expected.end(), b.begin(), b.begin() + 3 * ENG_RECORD_B_SIZE);
    }
    int32_t dat = 0;
    open_dat(1, p.dat.c_str(), &dat, 0);
    {
        uint8_t block[DAT_ZLIST_LONG_SIZE];
        fill_units(block, sizeof block / 4, kInitialStamp);
        write_dat_zlist(dat, kInitialStamp & 0x7FFFu, block, block, block);
    }

    std::atomic<bool> done{false};
    const auto limit = std::chrono::seconds(60 + o.calls / 50);
    std::thread watchdog([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!done) {
            if (std::chrono::steady_clock::now() - start > limit) {
                std::fprintf(stderr, "process %d: calls still running after %lld s: deadlock\n",
                             o.process, static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < o.threads; ++i)
            threads.emplace_back(worker, std::cref(o), i, std::cref(p), dat, std::ref(t),
                                 std::cref(eng_expected));
        for (auto &th : threads) th.join();
    }
    done = true;
    watchdog.join();
    close_dat(dat);

    const long descriptors_after = open_descriptors();
    if (descriptors_before >= 0 && descriptors_after != descriptors_before)
        t.fault("descriptors before " + std::to_string(descriptors_before) + ", after " +
                std::to_string(descriptors_after));

    std::ofstream report(fs::path(o.dir) / ("report-" + std::to_string(o.process) + ".txt"));
    report << "descriptors " << descriptors_before << " " << descriptors_after << "\n";
    report << "calls " << t.calls << "\nok " << t.ok << "\nrefused " << t.refused << "\ntorn "
           << t.torn << "\ninterleaved " << t.interleaved << "\nfaults " << t.faults
           << "\nupgrades " << t.upgrades << "\n";
    for (const auto &m : t.messages) report << "message " << m << "\n";
    for (uint32_t s : t.refused_stamps) report << "refused_stamp " << s << "\n";
    for (uint32_t s : t.seen_stamps) report << "seen_stamp " << s << "\n";
    return 0;
}

// ---- the parent ----

struct Report {
    uint64_t calls = 0, ok = 0, refused = 0, torn = 0, interleaved = 0, faults = 0, upgrades = 0;
    std::vector<std::string> messages;
    std::set<uint32_t> refused_stamps, seen_stamps;
    std::vector<std::pair<long, long>> descriptors; // before and after, per process
};

bool read_report(const std::string &path, Report &r) {
    std::ifstream in(path);
    if (!in) return false;
    std::string key;
    while (in >> key) {
        if (key == "descriptors") {
            long before = 0, after = 0;
            in >> before >> after;
            r.descriptors.push_back({before, after});
            continue;
        }
        if (key == "message") {
            std::string line;
            std::getline(in, line);
            r.messages.push_back(line);
            continue;
        }
        uint64_t v = 0;
        in >> v;
        if (key == "calls")
            r.calls += v;
        else if (key == "ok")
            r.ok += v;
        else if (key == "refused")
            r.refused += v;
        else if (key == "torn")
            r.torn += v;
        else if (key == "interleaved")
            r.interleaved += v;
        else if (key == "faults")
            r.faults += v;
        else if (key == "upgrades")
            r.upgrades += v;
        else if (key == "refused_stamp")
            r.refused_stamps.insert(static_cast<uint32_t>(v));
        else if (key == "seen_stamp")
            r.seen_stamps.insert(static_cast<uint32_t>(v));
    }
    return true;
}

// Starts this program again as process 1; true when it ran and exited 0.
#ifdef _WIN32
struct Child {
    PROCESS_INFORMATION info{};
    bool started = false;
};
Child start_child(const Options &o) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" --process 1 --calls " +
                          std::to_string(o.calls) + " --threads " + std::to_string(o.threads) +
                          " --dir \"" + o.dir + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    Child c;
    c.started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &c.info) != 0;
    return c;
}
bool wait_child(Child &c) {
    if (!c.started) return false;
    WaitForSingleObject(c.info.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(c.info.hProcess, &code);
    CloseHandle(c.info.hProcess);
    CloseHandle(c.info.hThread);
    return code == 0;
}
#else
struct Child {
    pid_t pid = -1;
};
Child start_child(const Options &o) {
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        Options child = o;
        child.process = 1;
        std::_Exit(run_process(child));
    }
    return c;
}
bool wait_child(Child &c) {
    if (c.pid < 0) return false;
    int status = 0;
    if (waitpid(c.pid, &status, 0) != c.pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

int run_parent(Options o) {
    bool own_dir = o.dir.empty();
    if (own_dir) {
        std::random_device entropy;
        o.dir =
            (fs::temp_directory_path() / ("vorufi-stress-" + std::to_string(entropy()))).string();
    }
    fs::create_directories(o.dir);
    const Paths p(o.dir, 0);
    lay_down(p);

    Child child = start_child(o);
    run_process(o);
    bool child_ok = wait_child(child);

    Report r;
    bool reports = read_report((fs::path(o.dir) / "report-0.txt").string(), r) &&
                   read_report((fs::path(o.dir) / "report-1.txt").string(), r);
    uint64_t refused_but_seen = 0;
    for (uint32_t s : r.refused_stamps) refused_but_seen += r.seen_stamps.count(s);

    // Nothing holds the files now: every one opens exclusively, and the
    // spectrum file holds the stamp of a write that returned FI_OK.
    bool free_after = true;
    {
        std::vector<int32_t> values(MAX_CHANNELS);
        int16_t count = 0;
        free_after = read_spc_data(0, p.spc.c_str(), &count, values.data()) == FI_OK;
        uint32_t last = one_stamp(values.data(), 4 * kChannels);
        if (last == 0 || r.refused_stamps.count(last)) free_after = false;
        const char cell[XRF_CSV_CELL_SIZE] = "free";
        for (const std::string *path : {&p.spc, &p.eng, &p.qzf, &p.cfg, &p.csp})
            if (write_xrf_csv_data(path->c_str(), 0, 1, cell) != FI_OK) free_after = false;
    }

    std::printf("stress: 2 processes x %d threads x %d calls\n", o.threads, o.calls);
    std::printf(
        "calls %llu (upgrades %llu), FI_OK %llu, refused %llu, torn reads %llu, interleaved"
        " descriptor reads %llu, refused writes seen later %llu\n",
        static_cast<unsigned long long>(r.calls), static_cast<unsigned long long>(r.upgrades),
        static_cast<unsigned long long>(r.ok),
        static_cast<unsigned long long>(r.refused), static_cast<unsigned long long>(r.torn),
        static_cast<unsigned long long>(r.interleaved),
        static_cast<unsigned long long>(refused_but_seen));
    for (const auto &[before, after] : r.descriptors)
        std::printf("descriptors held before and after: %ld, %ld%s\n", before, after,
                    before < 0 ? " (not countable here)" : "");
    for (const auto &m : r.messages) std::printf("fault:%s\n", m.c_str());
    // Every replacement finished or was undone: no temporary file is left.
    for (const auto &entry : fs::directory_iterator(o.dir))
        if (entry.path().filename().string().find(".vorufi-tmp") != std::string::npos) {
            std::printf("a temporary file was left: %s\n", entry.path().string().c_str());
            free_after = false;
        }
    bool pass = child_ok && reports && r.faults == 0 && r.torn == 0 && refused_but_seen == 0 &&
                free_after && r.calls == 2ull * o.threads * o.calls;
    if (!child_ok) std::printf("the second process failed\n");
    if (!free_after)
        std::printf("a file did not open exclusively after the run, or held a refused write\n");
    if (own_dir) {
        std::error_code ec;
        fs::remove_all(o.dir, ec);
    }
    std::printf("%s\n", pass ? "stress: passed" : "stress: FAILED");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--calls")
            o.calls = std::atoi(argv[i + 1]);
        else if (key == "--threads")
            o.threads = std::atoi(argv[i + 1]);
        else if (key == "--dir")
            o.dir = argv[i + 1];
        else if (key == "--process")
            o.process = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: %s [--calls N] [--threads T] [--dir DIR]\n", argv[0]);
            return 2;
        }
    }
    if (o.calls < 1 || o.calls > 0xFFFFF || o.threads < 1 || o.threads > 255) return 2;
    return o.process == 0 ? run_parent(o) : run_process(o);
}
