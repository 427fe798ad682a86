#include "commands.h"

#include "report.h"
#include "vorufi/spc.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <unistd.h>

namespace vorufi::cli {
namespace fs = std::filesystem;

// One line for each line of the message (a failure may name several files).
void report(const std::string &message) {
    size_t start = 0;
    for (size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1)
        fmt::print(stderr, "vorufi: {}\n", message.substr(start, end - start));
    fmt::print(stderr, "vorufi: {}\n", message.substr(start));
}

namespace {

void print_json(const Json &j) {
    // A path need not be UTF-8; its odd bytes become U+FFFD.
    std::cout << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

std::string info_line(const std::string &path, const Identified &id) {
    // In words where the file holds no number for it ("empty file").
    std::string version = id.probe.version_words();
    if (version.empty()) {
        version = fmt::format("version {}", float_text(id.probe.version));
        if (id.kind->has_upgrades)
            version += id.current() ? " (current)"
                                    : fmt::format(" (not current: {})",
                                                  float_text(id.kind->written_version));
    }
    std::string state = "intact";
    if (!id.damage.empty()) {
        state = "damaged:";
        for (size_t i = 0; i < id.damage.size(); ++i) state += (i ? "; " : " ") + id.damage[i];
    }
    return fmt::format("{}: {}, {}, {} bytes, {}", path, id.kind->title, version, id.probe.size,
                       state);
}

size_t widest_name(const std::vector<SectionValues> &values) {
    size_t w = 0;
    for (const auto &s : values)
        for (const auto &f : s.fields) w = std::max(w, std::string_view(f.field->name).size());
    return w;
}

// Long values continue on further lines under the first.
std::string wrapped(const std::string &text, size_t indent, size_t width = 72) {
    if (text.size() <= width) return text;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + width);
        if (end < text.size()) {
            size_t space = text.rfind(' ', end);
            if (space != std::string::npos && space > at) end = space + 1;
        }
        if (!out.empty()) out += '\n' + std::string(indent, ' ');
        out += text.substr(at, end - at);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        at = end;
    }
    return out;
}

} // namespace

const char *const exit_status_help =
    "Exit status: 0 when every file could be read and judged (or made, written,\n"
    "upgraded); 1 when one could not (each named on standard error, the others\n"
    "still taken); 2 for a usage error; 130 when Ctrl-C stopped a run over many\n"
    "files.\n";

namespace {

volatile std::sig_atomic_t interrupt_signal = 0;

extern "C" void note_interrupt(int signal) { interrupt_signal = signal; }


} // namespace

void stop_on_interrupt() {
    // A signal ignored from the start (a background job of a plain shell) stays ignored.
    struct sigaction before {};
    if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    // A second Ctrl-C ends the process at once; each upgrade is all or nothing.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interrupting_signal() { return interrupt_signal; }

Walk walk(const fs::path &root, bool (*wanted)(const fs::path &)) {
    return walk_tree(root, wanted, [] { return interrupting_signal() != 0; });
}

namespace {

// A file to judge, or why a named path gives none.
struct Named {
    fs::path path;
    std::string error;
};

// The files under `paths`: a file as it is, a directory's files of a known
// kind (with `recursive`, at every depth; a link to a file among them) in
// natural order. A directory without `recursive` or one that cannot be read
// is an entry with its error, in its place.
std::vector<Named> files_under(const std::vector<std::string> &paths, bool recursive) {
    std::vector<Named> files;
    for (const std::string &given : paths) {
        fs::path path(given);
        std::error_code ec;
        if (!fs::is_directory(path, ec)) {
            files.push_back({path, {}}); // identify() reports a missing or odd file
            continue;
        }
        if (!recursive) {
            files.push_back({path, fmt::format("{}: is a directory (give -r to walk it)", given)});
            continue;
        }
        Walk found = walk(path, of_known_kind);
        for (const fs::path &link : found.links)
            if (fs::is_regular_file(link, ec)) found.files.push_back(link);
        std::sort(found.files.begin(), found.files.end(), natural_less);
        for (auto &[dir, reason] : found.unreadable)
            files.push_back({dir, fmt::format("{}: cannot be read: {}", dir.string(), reason)});
        for (fs::path &f : found.files) files.push_back({std::move(f), {}});
    }
    return files;
}

} // namespace

namespace {
std::string duration_text(double seconds) {
    if (!std::isfinite(seconds)) return "?";
    auto s = static_cast<long>(seconds + 0.5);
    if (s < 60) return fmt::format("{}s", s);
    if (s < 3600) return fmt::format("{}m{:02}s", s / 60, s % 60);
    return fmt::format("{}h{:02}m", s / 3600, s % 3600 / 60);
}

} // namespace

void draw_progress(size_t done, size_t total, double elapsed) {
    constexpr size_t width = 30;
    size_t filled = total ? done * width / total : width;
    double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    double left = rate > 0 ? static_cast<double>(total - done) / rate : NAN;
    fmt::print(stderr, "\r[{:#<{}}{:.<{}}] {}/{} files, {:.0f} files/s, {} left\x1b[K",
               "", filled, "", width - filled, done, total, rate, duration_text(left));
    std::fflush(stderr);
}


void clear_progress() {
    fmt::print(stderr, "\r\x1b[K");
    std::fflush(stderr);
}

int info(const std::vector<std::string> &paths, const InfoOptions &options, const Common &common) {
    int status = 0;
    const bool json = common.json || options.ndjson;
    Json all = Json::array();
    auto emit = [&](Json entry) {
        if (!options.ndjson) {
            all.push_back(std::move(entry));
            return;
        }
        std::cout << entry.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    };
    stop_on_interrupt();
    const std::vector<Named> named_files = files_under(paths, options.recursive);
    // Progress goes to a terminal on standard error, wherever the lines go.
    const bool progress = ::isatty(STDERR_FILENO) && named_files.size() > 1;
    const auto started = std::chrono::steady_clock::now();
    auto last_drawn = started;
    size_t done = 0;
    for (const Named &named : named_files) {
        if (interrupting_signal()) break;
        std::string path = named.path.string();
        if (progress) clear_progress();
        try {
            if (!named.error.empty()) throw FileError(named.error);
            Identified id = identify(named.path, common.kind);
            if (options.check && !id.damage.empty()) status = 1;
            if (json)
                emit(info_json(path, id));
            else
                fmt::print("{}\n", info_line(path, id));
        } catch (const FileError &e) {
            report(e.what());
            if (json) emit(Json{{"file", path}, {"error", e.what()}});
            status = 1;
        }
        ++done;
        const auto now = std::chrono::steady_clock::now();
        if (progress && (now - last_drawn > std::chrono::milliseconds(100) ||
                         done == named_files.size())) {
            std::fflush(stdout);
            draw_progress(done, named_files.size(),
                          std::chrono::duration<double>(now - started).count());
            last_drawn = now;
        }
    }
    if (progress) clear_progress();
    if (json && !options.ndjson) print_json(all);
    if (int signal = interrupting_signal()) {
        const size_t left = named_files.size() - done;
        report(fmt::format("interrupted: {} file{} not taken", left, left == 1 ? "" : "s"));
        return 128 + signal;
    }
    return status;
}

int show(const std::string &path, const std::vector<std::string> &names, bool partial,
         const Common &common) {
    Reading reading =
        read_file(path, common.kind, names, {encoding_named(common.encoding), partial});
    if (common.json) {
        print_json(show_json(path, reading, partial));
        return 0;
    }
    const std::vector<SectionValues> &values = reading.values;
    fmt::print("{}\n", info_line(path, reading.id));
    for (const Cut &c : reading.cut)
        fmt::print("cut: [{}] {}\n", c.section->name, c.reason);
    size_t name_width = widest_name(values);
    size_t value_column = 2 + name_width + 2 + 7 + 2 + 6 + 2 + 5 + 2;
    for (const SectionValues &s : values) {
        fmt::print("\n[{}]  {}\n", s.section->name, s.section->reader);
        for (const FieldValue &f : s.fields) {
            std::string note = f.substitute ? "  (" + f.substitute_note() + ")" : "";
            fmt::print("  {:<{}}  {:<7}  @{:<5}  {:>5}  {}{}\n", f.field->name, name_width,
                       f.type(), f.offset, f.row->place.width, wrapped(f.text(), value_column),
                       note);
        }
    }
    return 0;
}

int diff(const std::string &a, const std::string &b, const Common &common) {
    Comparison c = compare(a, b, common.kind, encoding_named(common.encoding));
    int status = c.same() ? 0 : 1;
    if (common.json) {
        print_json(diff_json(a, b, c));
        return status;
    }
    std::string text;
    size_t name_width = widest_name(c.values_a);
    if (c.versions_differ())
        text += fmt::format("version: {} | {}\n", float_text(c.a.probe.version),
                            float_text(c.b.probe.version));
    if (c.sizes_differ())
        text += fmt::format("size: {} | {} bytes\n", c.a.probe.size, c.b.probe.size);
    for (size_t s = 0; s < c.values_a.size(); ++s) {
        if (c.differing[s].empty()) continue;
        text += fmt::format("[{}]\n", c.values_a[s].section->name);
        for (size_t f : c.differing[s]) {
            const FieldValue &fa = c.values_a[s].fields[f], &fb = c.values_b[s].fields[f];
            std::string name = fa.field->name;
            for (const std::string &line : difference_lines(fa, fb)) {
                text += fmt::format("  {:<{}}  {}\n", name, name_width, line);
                name.clear();
            }
        }
    }
    fmt::print("--- {}\n+++ {}\n{}", a, b, text);
    fmt::print("{} field{} differ{}\n", c.count, c.count == 1 ? "" : "s", c.count == 1 ? "s" : "");
    return status;
}

namespace {

// The files keep no calibration whose meaning is known: the axis is the
// caller's, and a default one is said so (once an export has it).
void note_default_calibration(const ExportOptions &options) {
    if (std::string note = default_calibration_note(options); !note.empty())
        report("warning: " + note);
}

int export_tree(const std::string &root, const ExportOptions &options, const Common &common) {
    stop_on_interrupt();
    ExportPlan plan = plan_export_tree(root, options.output_dir, options.format,
                                       [] { return interrupting_signal() != 0; });
    BatchSummary summary;
    summary.failed = std::move(plan.failed);
    std::vector<ExportJob> &jobs = plan.jobs;
    std::vector<fs::path> sources;
    for (const ExportJob &j : jobs) sources.push_back(j.source);
    const bool progress = ::isatty(STDERR_FILENO) && !jobs.empty();
    run_batch(by_directory_in_turn(sources), options.jobs, progress,
              [&](size_t i) { run_export(jobs[i], options, common.kind); });

    size_t exported = 0;
    for (const ExportJob &j : jobs) {
        if (!j.done && !j.failed) ++summary.not_taken;
        else if (j.failed) summary.failed.push_back({j.source, j.note});
        else ++exported;
    }
    if (exported) note_default_calibration(options);
    summary.counts = {{"exported", exported}};
    summary.links_skipped = std::move(plan.links);
    report_failures(summary);
    return print_summary(summary, true);
}

} // namespace

int export_spectrum(const std::string &path, const ExportOptions &options, const Common &common) {
    if (options.recursive) return export_tree(path, options, common);
    export_file(path, options, common.kind);
    note_default_calibration(options);
    return 0;
}

int create(const Kind &kind, const std::string &path, bool force) {
    if (!kind.create) throw UsageError(kind.no_creator_note());
    // A name that another kind's extension claims would not read back as this kind.
    if (std::string refusal = name_disagreement(kind, path, "--force"); !force && !refusal.empty())
        throw UsageError(refusal);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec)))
        throw FileError(fmt::format("{}: already exists; `new` makes only new files", path));
    if (fi_status status = kind.create(path.c_str()); status != FI_OK)
        throw call_failure(path, Doing::creating, kind.name, status);
    fmt::print("{}: new {}, {} bytes\n", path, kind.title, fs::file_size(path, ec));
    return 0;
}

} // namespace vorufi::cli
