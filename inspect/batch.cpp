/*
 * Exports spectra as CSV or MSA text, singly or for a whole tree, finds the files an upgrade
 * should take, and words the summary of a batch. A tree export has two stages: plan_export_tree
 * walks the root and pairs each spectrum with a target without writing anything, then run_export
 * carries out one such job through export_file. Both tree functions share walk_tree, which polls a
 * stop callback, so an interrupted walk hands back what it had found so far. Errors are thrown as
 * exceptions up to run_export, which turns them into the job's note so that one bad file does not
 * end the batch.
 */
#include "batch.h"

#include "report.h"
#include "upgrades.h"
#include "vorufi/spc.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <unistd.h>

namespace vorufi::cli {
namespace fs = std::filesystem;

// Walks with a stack of pending directories instead of recursion. The stop callback is asked
// between directories only, so a directory once begun is listed to its end.
Walk walk_tree(const fs::path &root, bool (*wanted)(const fs::path &),
               const std::function<bool()> &stopped) {
    Walk found;
    std::vector<fs::path> pending{root};
    while (!pending.empty() && !stopped()) {
        fs::path dir = std::move(pending.back());
        pending.pop_back();
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        // The error_code overloads keep a failing directory from throwing. A failed step ends the
        // loop, entries already collected stay in the result, and the reason is recorded below.
        for (; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry &entry = *it;
            // The link test has to come first: is_directory and is_regular_file look through a
            // link to its target, so a link to a parent directory would otherwise send the walk
            // round in a circle.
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
    // Directory order is unspecified and the stack takes the last subdirectory found first, so
    // sorting is what makes the result repeatable.
    std::sort(found.files.begin(), found.files.end(), natural_less);
    std::sort(found.links.begin(), found.links.end(), natural_less);
    return found;
}

namespace {

// Why `output` could not be written: the system's reason where the failed
// call left one, else what the path is.
std::string unwritable(const std::string &output, int code) {
    std::error_code ec;
    // An output without a directory part has an empty parent and is taken relative to the working
    // directory, so the parent test is skipped for it.
    fs::path parent = fs::path(output).parent_path();
    if (fs::is_directory(output, ec)) code = EISDIR;
    else if (!parent.empty() && !fs::is_directory(parent, ec)) code = ENOENT;
    if (code == 0) return fmt::format("{}: cannot be written", output);
    return fmt::format("{}: cannot be written: {}", output, system_reason(code));
}

struct Channels {
    std::vector<int32_t> values;
};

// Takes the second field of the "data" section as the channels, four bytes to a value in the
// machine's own byte order: 4096 bytes give 1024 channels. An empty field gives no channels.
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
    // An empty or non-text label leaves the file's stem in place. The search does not stop at a
    // match, so a later non-empty label replaces an earlier one.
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
        // A control character adds a space only after a character that is not one, so "a", CR, LF,
        // tab, "b" becomes "a b" and leading control characters vanish.
        bool control = c < 0x20 || c == 0x7F;
        if (!control)
            clean += static_cast<char>(c);
        else if (!clean.empty() && clean.back() != ' ')
            clean += ' ';
    }
    // The cut comes before the trimming because it can itself leave a space at the end.
    if (clean.size() > 64) clean.resize(64);
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    return clean;
}

std::string msa_text(const std::string &title, const Channels &channels, const ExportOptions &o) {
    std::string out;
    auto line = [&](std::string_view keyword, const std::string &value) {
        // Keywords are padded to 13 columns so that the colons line up: "#FORMAT" gets six spaces
        // before its colon. Every line ends in CR LF.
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
    // Readers take what follows this line as the values, so every header keyword must be written
    // before it and the channels directly after it.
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
        // The library call returns only a status. Clearing errno first keeps an older, unrelated
        // error from being reported as the reason.
        errno = 0;
        if (spc2csv(output.c_str(), channels.values.data(), count) != FI_OK)
            throw FileError(unwritable(output, errno));
        return;
    }
    // A private directory of its own: nothing another user made is written through.
    std::string scratch_template = (fs::temp_directory_path() / "vorufi-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the template must be writable and holds
    // the real directory name afterwards.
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
    // The scratch directory is removed before the status is looked at, so that a failed export
    // leaves nothing behind either.
    fs::remove_all(scratch_dir, ec);
    if (status != FI_OK)
        throw FileError(fmt::format("{}: the channel text could not be made", path));
    std::cout << text;
}

} // namespace

// Only the MSA text carries an energy axis; the CSV export never uses the calibration, so it gets
// an empty note.
std::string default_calibration_note(const ExportOptions &options) {
    if (options.format != "msa" || options.ev_per_channel_given) return {};
    return "no --ev-per-channel given: the MSA axis is " + assumed_calibration_words();
}

void export_file(const std::string &path, const ExportOptions &options, const Kind *kind) {
    Identified id = whole_file(path, kind);
    if (id.kind->name != "spc")
        throw FileError(fmt::format("{}: is a {}; only spectra export", path, id.kind->title));
    std::error_code ec;
    // Compares the files themselves, not their spelling, so a link or another path to the spectrum
    // is caught too. An output that does not exist yet gives an error code and false, and the
    // export goes on. This must run before the output is opened, as opening truncates it.
    if (!options.output.empty() && fs::equivalent(path, options.output, ec))
        throw UsageError(fmt::format("{}: the output would replace the spectrum itself", path));
    Channels channels = read_channels(id, path);
    if (options.format == "csv") {
        write_csv(channels, options.output, path);
        return;
    }
    // The whole text is built before the output is opened, so a spectrum that cannot be read
    // leaves an existing output as it was.
    std::string text = msa_text(title_of(id, path), channels, options);
    if (options.output.empty()) {
        std::cout << text;
        return;
    }
    errno = 0;
    std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
    // The reason for a failed open is saved at once, since the write and close that follow may
    // change errno.
    int open_error = out ? 0 : errno;
    out << text;
    out.close();
    // Tested after close because buffered text may reach the disk only then; a full disk can first
    // show here.
    if (!out) throw FileError(unwritable(options.output, open_error ? open_error : errno));
}

namespace {

bool spectrum_named(const fs::path &p) {
    static const Kind *const spectra = kind_named("spc");
    return has_extension_of(*spectra, p);
}

} // namespace

std::string failures_text(const BatchSummary &summary) {
    std::string text;
    for (const Noted &n : summary.failed)
        text += fmt::format("vorufi: {}: {}\n", n.path.string(), n.note);
    for (const Noted &n : summary.warned)
        text += fmt::format("vorufi: {}: warning: {}\n", n.path.string(), n.note);
    return text;
}

// Without lists only the totals appear. Failed and warnings are printed even at zero, the links
// line only when there are some.
std::string summary_text(const BatchSummary &summary, bool lists, int signal) {
    std::string text;
    for (const auto &[what, count] : summary.counts) text += fmt::format("{}: {}\n", what, count);
    text += fmt::format("failed: {}\n", summary.failed.size());
    if (lists)
        for (const Noted &n : summary.failed)
            text += fmt::format("  {}: {}\n", n.path.string(), n.note);
    text += fmt::format("warnings: {}\n", summary.warned.size());
    if (lists)
        for (const Noted &n : summary.warned)
            text += fmt::format("  {}: {}\n", n.path.string(), n.note);
    if (!summary.links_skipped.empty()) {
        text += fmt::format("skipped (symbolic links, not followed): {}\n",
                            summary.links_skipped.size());
        if (lists)
            for (const fs::path &link : summary.links_skipped)
                text += fmt::format("  {}\n", link.string());
    }
    if (signal)
        text += fmt::format("interrupted: {} file{} not taken\n", summary.not_taken,
                            summary.not_taken == 1 ? "" : "s");
    return text;
}

// A signal outranks failures and follows the shell's convention: SIGINT, 2, gives 130. Warnings
// alone still give 0.
int summary_status(const BatchSummary &summary, int signal) {
    if (signal) return 128 + signal;
    return summary.failed.empty() ? 0 : 1;
}

Walk spectra_under(const fs::path &root, const std::function<bool()> &stopped) {
    return walk_tree(root, spectrum_named, stopped);
}

void run_export(ExportJob &job, const ExportOptions &options, const Kind *kind) {
    // Counted as failed from the start, so each early return below needs to set only the note;
    // success alone clears it.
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
        // O_EXCL makes the check and the creation one step. The empty file left here is then
        // reopened and filled by export_file.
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
        export_file(job.source.string(), one, kind);
        job.failed = false;
    } catch (const std::exception &e) {
        // A message about the spectrum begins with its path, which the summary gives.
        std::string message = e.what(), prefix = job.source.string() + ": ";
        // For example, "a/x.spc: is a ..." is noted as "is a ...", while a message about the
        // target keeps its whole text.
        job.note = message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
        // Only a file created by this call is removed. With --force the target may have existed
        // before, and may even be the spectrum itself, which export_file refuses to overwrite.
        if (claimed) fs::remove(job.target, ec);
    }
    job.done = true;
}

ExportPlan plan_export_tree(const std::string &root, const std::string &output_dir,
                            const std::string &format, const std::function<bool()> &stopped) {
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        throw UsageError(fmt::format("{}: is not a directory (a tree's export takes one)", root));
    Walk walked = spectra_under(root, stopped);
    ExportPlan plan;
    for (const auto &[dir, reason] : walked.unreadable)
        plan.failed.push_back({dir, fmt::format("cannot be read: {}", reason)});
    const std::string extension = "." + format;
    std::map<fs::path, fs::path> first_of_target; // x.spc and x.SPC would both be x.csv
    for (const fs::path &source : walked.files) {
        // The tree's shape is kept below the output directory: with root "in", output "out" and
        // format "csv", "in/a/x.spc" goes to "out/a/x.csv".
        fs::path target =
            fs::path(output_dir) / source.lexically_relative(root).replace_extension(extension);
        // emplace leaves an existing entry alone, so the first source in sorted order keeps the
        // target and later ones are refused, naming it.
        auto [at, fresh] = first_of_target.emplace(target, source);
        if (!fresh) {
            plan.failed.push_back(
                {source, fmt::format("its export would be {}, as that of {}", target.string(),
                                     at->second.string())});
            continue;
        }
        plan.jobs.push_back({source, target, false, false, {}});
    }
    plan.links = std::move(walked.links);
    return plan;
}

namespace {

// The extension is lowered before the comparison, so ".SPC" matches a listed ".spc"; the table's
// own entries are compared as they stand. Null means that no kind with an upgrade has this
// extension.
const Kind *upgradable_kind_of(const fs::path &path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Kind &kind : kinds())
        if (kind.upgrade)
            for (std::string_view e : kind.extensions)
                if (e == ext) return &kind;
    return nullptr;
}

} // namespace

UpgradeTargets find_upgrades(const std::vector<std::string> &paths, bool recursive,
                             const std::function<bool()> &stopped) {
    UpgradeTargets found;
    // One job per file, however often it is named: keyed by its path with
    // every link resolved (for a walked file, that of the walk's root, as
    // the walk follows no link below it).
    std::set<fs::path> seen;
    auto canonical = [](const fs::path &path) {
        std::error_code ec;
        // weakly_canonical also accepts a path whose last parts do not exist. If resolving fails,
        // the path as given serves as the key.
        fs::path key = fs::weakly_canonical(fs::absolute(path), ec);
        return ec ? path : key;
    };
    auto add = [&](const fs::path &path, const fs::path &key) {
        // The first spelling of a file is the one kept and reported; later names with the same key
        // are dropped silently.
        if (seen.insert(key).second) found.files.push_back(path);
    };
    auto refuse = [&](const fs::path &path, std::string reason) {
        found.refused.push_back({path, std::move(reason)});
    };
    for (const std::string &given : paths) {
        fs::path path(given);
        std::error_code ec;
        if (std::string reason = named_path_refusal(path, recursive); !reason.empty()) {
            refuse(path, std::move(reason));
        } else if (fs::is_directory(fs::status(path, ec))) {
            Walk walked = walk_tree(
                path, [](const fs::path &p) { return upgradable_kind_of(p) != nullptr; }, stopped);
            for (const auto &[dir, reason] : walked.unreadable)
                refuse(dir, fmt::format("cannot be read: {}", reason));
            // The root is resolved once and each file's relative part joined to it, which gives
            // the same key as naming the file directly. Naming both "d" and "d/x" therefore yields
            // one job for x.
            fs::path root = canonical(path);
            for (const fs::path &f : walked.files) add(f, root / f.lexically_relative(path));
            found.links_skipped.insert(found.links_skipped.end(), walked.links.begin(),
                                       walked.links.end());
        } else {
            // A file named outright is not filtered by extension here, unlike those a walk finds.
            add(path, canonical(path));
        }
    }
    return found;
}

} // namespace vorufi::cli
