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
    Walk found;
    std::vector<fs::path> pending{root};
    while (!pending.empty() && !interrupting_signal()) {
        fs::path dir = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry &entry = *it;
            std::error_code type_ec;
            if (entry.is_symlink(type_ec)) {
                if (wanted(entry.path())) found.links.push_back(entry.path());
            } else if (entry.is_directory(type_ec)) {
                pending.push_back(entry.path());
            } else if (entry.is_regular_file(type_ec) && wanted(entry.path())) {
                found.files.push_back(entry.path());
            }
        }
        // A directory that cannot be read is a failure, not a silent gap.
        if (ec) found.unreadable.emplace_back(dir, ec.message());
    }
    std::sort(found.files.begin(), found.files.end(), natural_less);
    std::sort(found.links.begin(), found.links.end(), natural_less);
    return found;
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

// Why `output` could not be written: the system's reason where the failed
// call left one, else what the path is.
std::string unwritable(const std::string &output, int code) {
    std::error_code ec;
    fs::path parent = fs::path(output).parent_path();
    if (fs::is_directory(output, ec)) code = EISDIR;
    else if (!parent.empty() && !fs::is_directory(parent, ec)) code = ENOENT;
    if (code == 0) return fmt::format("{}: cannot be written", output);
    return fmt::format("{}: cannot be written: {}", output, system_reason(code));
}

struct Channels {
    std::vector<int32_t> values;
};

Channels read_channels(const Identified &id, const std::string &path) {
    auto sections = select_sections(*id.kind, {"data"});
    SectionValues data = read_section(id, path, *sections.front());
    const FieldValue &channels = data.fields.at(1);
    Channels out;
    out.values.resize(channels.bytes.size() / 4);
    if (!channels.bytes.empty())
        std::memcpy(out.values.data(), channels.bytes.data(), channels.bytes.size());
    return out;
}

// The spectrum's label when the kind describes one, else the file's stem;
// at most 64 characters of one line, each run of control characters (a
// line break, a tab) one space so that words stay apart.
std::string title_of(const Identified &id, const std::string &path) {
    std::string title = fs::path(path).stem().string();
    for (const frame::Section *s : id.kind->sections())
        for (size_t i = 0; i < s->rows.size(); ++i)
            if (std::string_view(s->rows[i].place.name) == "spect_label") {
                SectionValues v = read_section(id, path, *s);
                Json label = v.fields[i].value();
                if (label.is_array() && !label.empty()) label = label.front();
                if (label.is_string() && !label.get<std::string>().empty())
                    title = label.get<std::string>();
            }
    std::string clean;
    for (unsigned char c : title) {
        bool control = c < 0x20 || c == 0x7F;
        if (!control)
            clean += static_cast<char>(c);
        else if (!clean.empty() && clean.back() != ' ')
            clean += ' ';
    }
    if (clean.size() > 64) clean.resize(64);
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    return clean;
}

std::string msa_text(const std::string &title, const Channels &channels, const ExportOptions &o) {
    std::string out;
    auto line = [&](std::string_view keyword, const std::string &value) {
        out += fmt::format("{:<13}: {}\r\n", keyword, value);
    };
    line("#FORMAT", "EMSA/MAS Spectral Data File");
    line("#VERSION", "1.0");
    line("#TITLE", title);
    line("#DATE", "");
    line("#TIME", "");
    line("#OWNER", "");
    line("#NPOINTS", std::to_string(channels.values.size()));
    line("#NCOLUMNS", "1");
    line("#XUNITS", "eV");
    line("#YUNITS", "counts");
    line("#DATATYPE", "Y");
    line("#XPERCHAN", fmt::format("{}", o.ev_per_channel));
    line("#OFFSET", fmt::format("{}", o.offset_ev));
    // The workstation's spectra are taken on the SEM; EDS_SEM, rather than
    // the bare EDS, makes common readers load an EDS SEM spectrum.
    line("#SIGNALTYPE", "EDS_SEM");
    line("#SPECTRUM", "Spectral Data Starts Here");
    for (int32_t v : channels.values) out += fmt::format("{}\r\n", v);
    line("#ENDOFDATA", "End Of Data and File");
    return out;
}

// The text export of the library, to a file or through a scratch file to
// standard output.
void write_csv(const Channels &channels, const std::string &output, const std::string &path) {
    auto count = static_cast<int32_t>(channels.values.size());
    if (!output.empty()) {
        errno = 0;
        if (spc2csv(output.c_str(), channels.values.data(), count) != FI_OK)
            throw FileError(unwritable(output, errno));
        return;
    }
    // A private directory of its own: nothing another user made is written through.
    std::string scratch_template = (fs::temp_directory_path() / "vorufi-XXXXXX").string();
    if (!::mkdtemp(scratch_template.data()))
        throw FileError(fmt::format("{}: no scratch directory for the channel text", path));
    fs::path scratch_dir = scratch_template;
    fs::path scratch = scratch_dir / "channels.csv";
    fi_status status = spc2csv(scratch.c_str(), channels.values.data(), count);
    std::string text;
    if (status == FI_OK) {
        std::ifstream in(scratch, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::error_code ec;
    fs::remove_all(scratch_dir, ec);
    if (status != FI_OK)
        throw FileError(fmt::format("{}: the channel text could not be made", path));
    std::cout << text;
}

// The export of one spectrum; a failure throws.
void export_file(const std::string &path, const ExportOptions &options, const Common &common) {
    Identified id = whole_file(path, common.kind);
    if (id.kind->name != "spc")
        throw FileError(fmt::format("{}: is a {}; only spectra export", path, id.kind->title));
    std::error_code ec;
    if (!options.output.empty() && fs::equivalent(path, options.output, ec))
        throw UsageError(fmt::format("{}: the output would replace the spectrum itself", path));
    Channels channels = read_channels(id, path);
    if (options.format == "csv") {
        write_csv(channels, options.output, path);
        return;
    }
    std::string text = msa_text(title_of(id, path), channels, options);
    if (options.output.empty()) {
        std::cout << text;
        return;
    }
    errno = 0;
    std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
    int open_error = out ? 0 : errno;
    out << text;
    out.close();
    if (!out) throw FileError(unwritable(options.output, open_error ? open_error : errno));
}

// The files keep no calibration whose meaning is known: the axis is the
// caller's, and a default one is said so (once an export has it).
void note_default_calibration(const ExportOptions &options) {
    if (options.format == "msa" && !options.ev_per_channel_given)
        report(fmt::format("warning: no --ev-per-channel given: the MSA axis is {} eV per "
                           "channel, which the files do not say",
                           options.ev_per_channel));
}

bool spectrum_named(const fs::path &p) {
    static const Kind *const spectra = kind_named("spc");
    return has_extension_of(*spectra, p);
}

// One export of the tree; `note` the reason it failed.
struct ExportJob {
    fs::path source, target;
    bool done = false, failed = false;
    std::string note;
};

void run_export(ExportJob &job, const ExportOptions &options, const Common &common) {
    job.failed = true;
    std::error_code ec;
    fs::create_directories(job.target.parent_path(), ec);
    if (ec) {
        job.note = fmt::format("{}: cannot be written: {}", job.target.parent_path().string(),
                               ec.message());
        return;
    }
    // The target is claimed before it is written, so that no file is replaced
    // without --force, not even one made meanwhile.
    bool claimed = false;
    if (!options.force) {
        int fd = ::open(job.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            job.note = errno == EEXIST
                           ? fmt::format("{}: already exists (give --force to replace it)",
                                         job.target.string())
                           : unwritable(job.target.string(), errno);
            return;
        }
        ::close(fd);
        claimed = true;
    }
    ExportOptions one = options;
    one.output = job.target.string();
    try {
        export_file(job.source.string(), one, common);
        job.failed = false;
    } catch (const std::exception &e) {
        // A message about the spectrum begins with its path, which the summary gives.
        std::string message = e.what(), prefix = job.source.string() + ": ";
        job.note = message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
        if (claimed) fs::remove(job.target, ec);
    }
    job.done = true;
}

int export_tree(const std::string &root, const ExportOptions &options, const Common &common) {
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw UsageError(fmt::format("{}: is not a directory (-r exports a tree)", root));
    stop_on_interrupt();
    Walk walked = walk(root, spectrum_named);
    BatchSummary summary;
    for (const auto &[dir, reason] : walked.unreadable)
        summary.failed.push_back({dir, fmt::format("cannot be read: {}", reason)});
    const std::string extension = "." + options.format;
    std::vector<ExportJob> jobs;
    std::map<fs::path, fs::path> first_of_target; // x.spc and x.SPC would both be x.csv
    std::vector<fs::path> sources;
    for (const fs::path &source : walked.files) {
        fs::path target = fs::path(options.output_dir) /
                          source.lexically_relative(root).replace_extension(extension);
        auto [at, fresh] = first_of_target.emplace(target, source);
        if (!fresh) {
            summary.failed.push_back(
                {source, fmt::format("its export would be {}, as that of {}", target.string(),
                                     at->second.string())});
            continue;
        }
        jobs.push_back({source, target, false, false, {}});
        sources.push_back(source);
    }
    const bool progress = ::isatty(STDERR_FILENO) && !jobs.empty();
    run_batch(by_directory_in_turn(sources), options.jobs, progress,
              [&](size_t i) { run_export(jobs[i], options, common); });

    size_t exported = 0;
    for (const ExportJob &j : jobs) {
        if (!j.done && !j.failed) ++summary.not_taken;
        else if (j.failed) summary.failed.push_back({j.source, j.note});
        else ++exported;
    }
    if (exported) note_default_calibration(options);
    summary.counts = {{"exported", exported}};
    summary.links_skipped = std::move(walked.links);
    report_failures(summary);
    return print_summary(summary, true);
}

} // namespace

int export_spectrum(const std::string &path, const ExportOptions &options, const Common &common) {
    if (options.recursive) return export_tree(path, options, common);
    export_file(path, options, common);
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
