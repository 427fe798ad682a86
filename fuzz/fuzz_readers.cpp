// Feeds arbitrary file bytes and versions to the readers, writers and
// upgrades of the library, with guarded caller buffers. Input: a flags
// byte (bit 0: binary mode; bit 1: the same bytes are also the hardware
// settings file; bit 2: the microscope data file exists; bit 3: the file
// itself is missing), a version byte (0 keeps the file's own;
// otherwise picks a gate-edge version to stamp at offset 0), a call byte
// (picks one reader, writer or upgrade), then the file's bytes; a writer's
// inputs are made from the file's bytes too.
//
// Checks: no call crashes or touches caller memory outside its buffers; a
// reader that fails writes no caller byte and no reader changes its file
// (but the two that lay down a default); a writer never changes its input
// buffers nor a byte of the file outside its own spans (nor any when it
// refuses the file's version), and on a missing
// file either makes it (the creators) or fails and makes none; an upgrade
// that fails leaves the file byte for byte as it was. On a file without a
// byte that text mode translates, a reader delivers the same in binary
// mode (neighbouring fields share a transfer) as in text mode (each field
// on its own).
//
// Run with --make-corpus DIR (before any libFuzzer flag) to write the seed
// corpus instead: a file of every kind as its creator lays it down (and a
// few that no creator makes), made in binary and text mode, stamped with
// every gate edge of the kinds' rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>
#include <unistd.h>

#include "all_kinds.h"
#include "support/kind_versions.h"
#include "support/test_support.h"
#include "support/writers.h"
#include "vorufi/vorufi.h"

namespace {

// Every gate edge of the kinds' rows (and the versions no gate holds): the
// version byte picks among them.
const std::vector<float> &versions() {
    static const std::vector<float> all = [] {
        std::vector<float> v = vt::gate_versions();
        if (v.size() >= 256) std::abort(); // a version byte picks among them
        return v;
    }();
    return all;
}

// The readers that lay down a default file when theirs is missing or short;
// read_dat_zlist runs on the descriptor of open_dat, which makes its file.
bool may_lay_down_default(const char *reader) {
    return std::strcmp(reader, "read_sem_params") == 0 ||
           std::strcmp(reader, "read_extscan_params") == 0 ||
           std::strcmp(reader, "read_dat_zlist") == 0;
}

// A directory of this process's own (under $TMPDIR, else /tmp) for the
// fuzzed file and a directory that stands for drive C, with the two files
// other software keeps there. It goes when the process ends, so that a
// campaign's many processes leave nothing behind, and an upgrade's look
// for leftovers beside the file meets only the process's own few names.
struct Scratch {
    std::string root, file, ini, microscope;
    Scratch() {
        const char *tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorufi-fuzz-XXXXXX";
        if (!mkdtemp(name.data())) std::abort();
        root = name;
        file = root + "/fuzzed.bin";
        const std::string drive = root + "/drive";
        std::filesystem::create_directories(drive + "/voru32/sys");
        std::filesystem::create_directories(drive + "/XL/MC");
        setenv("VORUFI_DRIVE_C", drive.c_str(), 1);
        ini = drive + "/voru32/sys/tnhw32.ini";
        microscope = drive + "/XL/MC/MD.TXT";
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

const Scratch &scratch() {
    static const Scratch made;
    return made;
}

[[noreturn]] void fault(const char *call, const char *what, int status) {
    std::fprintf(stderr, "%s %s (status %d)\n", call, what, status);
    std::abort();
}

void check_reader(const vt::ReaderCall &reader, uint32_t binary_mode, const std::string &path,
                  const vt::Bytes &image, bool missing) {
    vt::GuardedBuffers buffers(reader.widths);
    fi_status status = reader.call(binary_mode, path.c_str(), buffers.pointers());
    const bool lays_down = may_lay_down_default(reader.name);
    const char *what = nullptr;
    if (status != FI_OK && status != FI_BAD_VERSION && !missing)
        what = "failed on an existing file";
    if (buffers.first_breached() >= 0) what = "wrote outside a caller buffer";
    if (status != FI_OK && !buffers.all_untouched()) what = "failed but wrote to the caller";
    if (missing && !lays_down && vt::file_exists(path)) what = "made a missing file";
    if (!missing && !lays_down && vt::read_file(path) != image) what = "changed its file";
    if (what) fault(reader.name, what, status);
    bool translatable = std::any_of(image.begin(), image.end(),
                                    [](uint8_t b) { return b == 0x0A || b == 0x0D || b == 0x1A; });
    if (missing || lays_down || translatable) return;
    vt::GuardedBuffers binary(reader.widths), text(reader.widths);
    fi_status b = reader.call(1, path.c_str(), binary.pointers());
    fi_status t = reader.call(0, path.c_str(), text.pointers());
    bool same = b == t;
    for (size_t i = 0; same && i < reader.widths.size(); ++i)
        same = std::memcmp(binary.pointers()[i], text.pointers()[i], reader.widths[i]) == 0;
    if (!same) fault(reader.name, "delivers otherwise in binary and text mode", b);
}

void check_writer(const vt::WriterCall &writer, uint32_t binary_mode, const std::string &path,
                  const vt::Bytes &image, bool missing) {
    vt::GuardedBuffers buffers(writer.widths);
    buffers.load(vt::Bytes(image.begin() + std::min<size_t>(4, image.size()), image.end()));
    const vt::Bytes inputs = buffers.contents();
    fi_status status = writer.call(binary_mode, path.c_str(), buffers.pointers());
    const char *what = nullptr;
    // A writer that checks the version refuses a file without a valid one,
    // and then writes nothing.
    const bool refused = status == FI_BAD_VERSION && !missing;
    if (status != FI_OK && !missing && !refused) what = "failed on an existing file";
    if (refused && vt::read_file(path) != image) what = "refused the version but wrote";
    if (missing && writer.creates_missing && status != FI_OK) what = "did not make a missing file";
    if (missing && !writer.creates_missing && (status != FI_OPEN_FAILED || vt::file_exists(path)))
        what = "wrote a missing file";
    if (buffers.first_breached() >= 0) what = "wrote outside a caller buffer";
    if (buffers.contents() != inputs) what = "changed its input";
    if (vt::first_stray_byte(writer, missing ? vt::Bytes{} : image, vt::read_file(path),
                             binary_mode == 0) >= 0)
        what = "wrote outside its spans";
    if (what) fault(writer.name, what, status);
}

void check_upgrade(const vt::UpgradeCall &upgrade, uint32_t binary_mode, const std::string &path,
                   const vt::Bytes &image, bool missing) {
    fi_status status = upgrade.call(binary_mode, path.c_str(), 0x5EED5EEDu);
    if (missing && vt::file_exists(path)) fault(upgrade.name, "made a missing file", status);
    if (!missing && status != FI_OK && vt::read_file(path) != image)
        fault(upgrade.name, "failed and changed the file", status);
}

// ---- the seed corpus ----

// A file of a kind's for the corpus: made by its creator, or by hand where
// the creators lay down no such file.
struct Kind {
    std::string name;
    const vorufi::frame::KindDescriptor *kind; // null for the results file, no kind of its own
    std::function<void(uint32_t binary_mode, const char *path)> make;
};

const vorufi::frame::KindDescriptor &kind_named(std::string_view name) {
    for (const auto *kind : vorufi::frame::all_kinds)
        if (kind->name == name) return *kind;
    std::fprintf(stderr, "no kind %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
}

// The creator's calls, each run through its writer's row with the
// arguments as buffers.
void create(const vorufi::frame::KindDescriptor &kind, uint32_t binary_mode, const char *path) {
    using vorufi::frame::Argument;
    for (const vorufi::frame::Call &call : kind.creator) {
        const auto &writers = vt::all_writers();
        auto writer = std::find_if(writers.begin(), writers.end(), [&](const vt::WriterCall &w) {
            return call.export_name == w.name;
        });
        if (writer == writers.end() || writer->widths.size() != call.arguments.size())
            fault(call.export_name.data(), "has no writer row that takes its arguments", 0);
        std::vector<vt::Bytes> buffers;
        std::vector<void *> pointers;
        for (size_t i = 0; i < call.arguments.size(); ++i) {
            const Argument &a = call.arguments[i];
            vt::Bytes bytes(a.is == Argument::Is::zeros ? a.zeros : 4, 0);
            if (a.is == Argument::Is::integer) std::memcpy(bytes.data(), &a.integer, 4);
            if (a.is == Argument::Is::real) std::memcpy(bytes.data(), &a.real, 4);
            if (bytes.size() != writer->widths[i])
                fault(writer->name, "takes another width than its creator's argument", 0);
            buffers.push_back(std::move(bytes));
        }
        for (vt::Bytes &b : buffers) pointers.push_back(b.data());
        writer->call(binary_mode, path, pointers.data());
    }
}

// Every kind's file as its creator makes it, and the files that no creator
// makes: a header alone, bytes that text mode translates in what a creator
// takes, tables and channels filled, a results file.
std::vector<Kind> kinds() {
    std::vector<Kind> all;
    for (const auto *kind : vorufi::frame::all_kinds)
        if (!kind->creator.empty())
            all.push_back({std::string(kind->name), kind,
                           [kind](uint32_t m, const char *p) { create(*kind, m, p); }});
    const uint32_t header = 0x01020304;
    const uint32_t b = 0x0A0D0A0D, c = 0x1A1A0A0A; // bytes that text mode translates
    const auto *cfg = &kind_named("cfg"), *qzf = &kind_named("qzf"), *spc = &kind_named("spc");
    const auto *sem = &kind_named("sem"), *extscan = &kind_named("extscan");
    const auto *oxide = &kind_named("oxide"), *eng = &kind_named("eng");
    const std::vector<Kind> by_hand = {
        {"cfg-header", cfg, [=](uint32_t m, const char *p) { create_cfg(m, p, header); }},
        {"qzf-header", qzf, [=](uint32_t m, const char *p) { create_qzf(m, p, header); }},
        {"spc-counts", spc, [=](uint32_t, const char *p) { create_spc(0, p, header, &b, &c); }},
        {"spc-data", spc,
         [=](uint32_t, const char *p) {
             create_spc(0, p, header, &b, &c);
             std::vector<int32_t> channels(MAX_CHANNELS);
             for (size_t i = 0; i < channels.size(); ++i)
                 channels[i] = static_cast<int32_t>(i * 37);
             const int16_t count = 1024;
             write_spc_data(0, p, &count, channels.data());
         }},
        {"sem-counts", sem, [=](uint32_t m, const char *p) { create_def_sem(m, p, header, b); }},
        {"extscan-counts", extscan,
         [=](uint32_t m, const char *p) { create_def_extscan_prms(m, p, 3.2f, b); }},
        {"oxide-table", oxide,
         [=](uint32_t m, const char *p) {
             create_oxide(m, p, header);
             uint8_t table[OXIDE_TABLE_SIZE];
             for (size_t i = 0; i < sizeof table; ++i) table[i] = static_cast<uint8_t>(i);
             write_oxide_table(m, p, table);
         }},
        {"eng", eng,
         [=](uint32_t m, const char *p) {
             create_oxide(m, p, header);
             const int16_t count = 3;
             int16_t map[ENG_MAX_ENTRIES] = {1, 0, 1, 1};
             std::vector<uint8_t> a(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE, 0x41);
             std::vector<uint8_t> r(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE, 0x0A);
             write_eng_table(m, p, &count, map, a.data(), r.data());
         }},
        {"dat", nullptr,
         [=](uint32_t m, const char *p) {
             int32_t d = 0;
             open_dat(m, p, &d, 0);
             write_dat_type(d, 1, 2);
             char cells[DAT_CELL_SIZE * 2] = "Fe";
             std::memcpy(cells + DAT_CELL_SIZE, "12.5", 5);
             char names[DAT_NAME_SIZE] = "name";
             write_dat_names(d, names, names, names);
             write_results_data(d, 2, cells);
             close_dat(d);
         }},
    };
    all.insert(all.end(), by_hand.begin(), by_hand.end());
    return all;
}

// Whether a call reads or writes files of the kind: its name holds the
// kind's or one of its extensions (the results file's: "dat").
bool is_call_of(const char *call, const vorufi::frame::KindDescriptor *kind) {
    const std::string_view name(call);
    if (!kind) return name.find("dat") != std::string_view::npos;
    if (name.find(kind->name) != std::string_view::npos) return true;
    for (std::string_view e : kind->extensions)
        if (name.find(e.substr(1)) != std::string_view::npos) return true;
    return false;
}

void stamp(vt::Bytes &image, size_t at, float version) {
    if (image.size() < at + 4) image.resize(at + 4, 0);
    std::memcpy(image.data() + at, &version, 4);
}

const char *call_name(size_t call);

// The version byte that stamps `version` (one of versions()) at offset 0.
uint8_t version_pick(float version) {
    const std::vector<float> &all = versions();
    for (size_t v = 0; v < all.size(); ++v)
        if (std::memcmp(&all[v], &version, sizeof version) == 0)
            return static_cast<uint8_t>(v == 0 ? all.size() : v); // pick % size == v
    std::abort();
}

int make_corpus(const std::string &dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    const std::string &scratch_file = scratch().file;
    const size_t calls =
        vt::all_readers().size() + vt::all_writers().size() + vt::all_upgrades().size();
    size_t written = 0;
    auto emit = [&](const std::string &name, uint8_t flags, uint8_t pick, uint8_t call,
                    const vt::Bytes &image) {
        vt::Bytes input = {flags, pick, call};
        input.insert(input.end(), image.begin(), image.end());
        vt::write_file((fs::path(dir) / name).string(), input);
        ++written;
    };
    for (const Kind &kind : kinds()) {
        const size_t version_at = kind.kind ? kind.kind->version_offset : 0;
        for (uint8_t mode : {uint8_t{1}, uint8_t{0}}) {
            fs::remove(scratch_file);
            kind.make(mode, scratch_file.c_str());
            const vt::Bytes made = vt::read_file(scratch_file);
            const std::string base = kind.name + (mode ? "-bin" : "-text");
            // As made, once for every call.
            for (size_t call = 0; call < calls; ++call)
                emit(base + "-call" + std::to_string(call), mode, 0, static_cast<uint8_t>(call),
                     made);
            // Stamped at every gate edge: in binary mode for every call of
            // its kind, in text mode for one call each. Every kind's edges,
            // not its own alone: the hand-written spectrum readers choose by
            // versions (0.06, 0.50, 0.55) that their rows do not carry.
            for (size_t k = 0; k < versions().size(); ++k) {
                vt::Bytes image = made;
                uint8_t pick = 0;
                const float version = versions()[k];
                if (version_at == 0)
                    pick = version_pick(version);
                else
                    stamp(image, version_at, version);
                const std::string stamped = base + "-v" + std::to_string(k);
                if (mode == 0) {
                    emit(stamped, mode, pick, static_cast<uint8_t>((k * 7 + written) % calls), image);
                    continue;
                }
                for (size_t call = 0; call < calls; ++call)
                    if (is_call_of(call_name(call), kind.kind))
                        emit(stamped + "-call" + std::to_string(call), mode, pick,
                             static_cast<uint8_t>(call), image);
            }
        }
    }
    // Every call on a missing file, and with a hardware settings file (and
    // the microscope data file) beside it.
    const std::string text = "[Analyzer 1]\r\nAnalyzerType=2\r\nFrontEndType=3\r\n";
    const vt::Bytes settings(text.begin(), text.end());
    for (size_t call = 0; call < calls; ++call) {
        const auto c = static_cast<uint8_t>(call);
        emit("missing-call" + std::to_string(call), 1 | 8, 0, c, {});
        emit("settings-call" + std::to_string(call), 1 | 2, 0, c, settings);
        emit("settings-microscope-call" + std::to_string(call), 1 | 2 | 4, 0, c, settings);
    }
    fs::remove(scratch_file);
    std::printf("%zu seed inputs in %s\n", written, dir.c_str());
    return 0;
}

// The calls in the order the call byte counts them: readers, writers,
// upgrades. Each family adds its rows to those lists, so an index names a
// different call once rows are added; regression inputs name their call.
size_t call_count() {
    return vt::all_readers().size() + vt::all_writers().size() + vt::all_upgrades().size();
}
const char *call_name(size_t call) {
    const auto &readers = vt::all_readers();
    const auto &writers = vt::all_writers();
    if (call < readers.size()) return readers[call].name;
    call -= readers.size();
    if (call < writers.size()) return writers[call].name;
    return vt::all_upgrades()[call - writers.size()].name;
}
// The index of the call named `name`, or call_count().
size_t call_named(const std::string &name) {
    for (size_t call = 0; call < call_count(); ++call)
        if (name == call_name(call)) return call;
    return call_count();
}

// A crashing input as the fuzzer wrote it becomes "@name\0" followed by
// the flags and version bytes and the file: it keeps naming its call
// whatever rows are added to the lists.
int name_input(const std::string &in, const std::string &out) {
    const vt::Bytes input = vt::read_file(in);
    if (input.size() < 3 || input[0] == '@') return 1;
    const std::string name = call_name(input[2] % call_count());
    vt::Bytes named(name.begin(), name.end());
    named.insert(named.begin(), '@');
    named.push_back(0);
    named.push_back(input[0]);
    named.push_back(input[1]);
    named.insert(named.end(), input.begin() + 3, input.end());
    vt::write_file(out, named);
    std::printf("%s: %s\n", out.c_str(), name.c_str());
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    if (*argc >= 3 && std::strcmp((*argv)[1], "--make-corpus") == 0)
        std::exit(make_corpus((*argv)[2]));
    if (*argc >= 4 && std::strcmp((*argv)[1], "--name-input") == 0)
        std::exit(name_input((*argv)[2], (*argv)[3]));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string &path = scratch().file;
    const Scratch &drive = scratch();
    size_t call;
    size_t file_from = 3;             // after the flags, version and call bytes
    if (size > 0 && data[0] == '@') { // a named call: "@name\0", flags, version, file
        const auto *end =
            static_cast<const uint8_t *>(std::memchr(data, 0, std::min<size_t>(size, 64)));
        if (!end) return 0;
        call = call_named(std::string(data + 1, end));
        if (call == call_count()) return 0;
        size -= static_cast<size_t>(end + 1 - data);
        data = end + 1;
        file_from = 2;
    } else {
        if (size < 3) return 0;
        call = data[2] % call_count();
    }
    if (size < file_from) return 0;
    uint32_t binary_mode = data[0] & 1;
    const bool ini = data[0] & 2, microscope = data[0] & 4, missing = data[0] & 8;
    uint8_t pick = data[1];
    vt::Bytes image(data + file_from, data + size);
    if (pick) stamp(image, 0, versions()[pick % versions().size()]);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (!missing) vt::write_file(path, image);
    std::filesystem::remove(drive.ini, ec);
    if (ini) vt::write_file(drive.ini, image);
    std::filesystem::remove(drive.microscope, ec);
    if (microscope) vt::write_file(drive.microscope, {});

    const auto &readers = vt::all_readers();
    const auto &writers = vt::all_writers();
    const auto &upgrades = vt::all_upgrades();
    if (call < readers.size())
        check_reader(readers[call], binary_mode, path, image, missing);
    else if (call - readers.size() < writers.size())
        check_writer(writers[call - readers.size()], binary_mode, path, image, missing);
    else
        check_upgrade(upgrades[call - readers.size() - writers.size()], binary_mode, path, image,
                      missing);
    return 0;
}
