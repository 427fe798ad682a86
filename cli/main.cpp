// vorufi: inspect, compare, export, create and upgrade the workstation's files.
#include "commands.h"
#include "vorufi/version.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <string>

using namespace vorufi::cli;

namespace {

// A finite number from `low` to `high` (above `low` when `low_open`), or
// what the option takes, in plain numbers.
CLI::Validator finite_between(double low, double high, bool low_open, const char *what) {
    // The lambda outlives this call, so it captures by value. Of `what` only the pointer is
    // copied: the text must live as long as the validator, as a literal does.
    return CLI::Validator(
        [=](std::string &text) -> std::string {
            std::string range = low_open ? fmt::format("above {} and at most {}", low, high)
                                         : fmt::format("from {} to {}", low, high);
            // How many characters std::stod took, by which trailing text is noticed.
            size_t used = 0;
            double value = 0;
            try {
                // std::stod reads the longest number at the front and ignores the rest: "5eV"
                // gives 5 with used 1 of 3 characters. It throws when there is no number or when
                // the value overflows, as with "1e999".
                value = std::stod(text, &used);
            } catch (const std::exception &) {
                // Zero marks the failure for the test below, so one message serves every refusal.
                used = 0;
            }
            // An empty text has used equal to its size, both 0, hence the separate test for 0.
            // "nan" and "inf" are numbers to std::stod, hence isfinite. With low 0, high 1e6 and
            // low_open, 0 is refused and 1000000 accepted; without low_open both ends are
            // accepted.
            if (used != text.size() || used == 0 || !std::isfinite(value) ||
                (low_open ? value <= low : value < low) || value > high)
                return fmt::format("{} must be a number {}, not {}", what, range, text);
            // To CLI11 an empty string means the value is accepted; any other is the error
            // message.
            return {};
        },
        fmt::format("{} {} to {}", what, low, high));
}

} // namespace

// Declares the subcommands, parses, then runs the one chosen and turns its exceptions into exit
// statuses. The options write into locals of this function by reference, so those must be declared
// before their option and live until the command has run.
int main(int argc, char **argv) {
    CLI::App app{"Inspect, compare, export, create and upgrade the files of the microanalysis "
                 "workstation, through the vorufi32 library.",
                 "vorufi"};
    // Exactly one subcommand must be given; the dispatch at the end relies on it.
    app.require_subcommand(1);
    app.set_version_flag("--version", "vorufi " + float_text(FORMAT_VERSION));

    // One string and one Common serve all subcommands, since only one of them runs.
    std::string kind_name;
    Common common;
    // For commands that read files by kind: info, show, diff and export. "new" takes its kind as
    // an argument, and "upgrade" has no such option.
    auto add_kind = [&](CLI::App *command) {
        command->add_option("--kind", kind_name, "File kind when the extension does not tell it")
            ->check(CLI::IsMember([] {
                // Built from the registry and called on the spot, so a kind added there is
                // accepted here without a change. Because other names are refused at parsing,
                // kind_named() finds every name that gets through.
                std::vector<std::string> names;
                for (const Kind &k : kinds()) names.emplace_back(k.name);
                return names;
            }()));
    };

    const char *json_numbers_help =
        "JSON has no NaN or infinity: such a version or float value is null, and the\n"
        "document says why in a \"note\" member beside it.\n";

    std::vector<std::string> info_paths;
    InfoOptions info_options;
    auto *info_cmd = app.add_subcommand("info", "Kind, version, size and state of each file");
    info_cmd->add_option("FILE", info_paths, "Files, or directories with -r")->required();
    info_cmd->add_flag("-r,--recursive", info_options.recursive,
                       "Every file of a known kind under directories, in natural order (2 "
                       "before 10)");
    info_cmd->add_flag("--json", common.json, "One JSON document");
    info_cmd->add_flag("--ndjson", info_options.ndjson,
                       "JSON, one object a line as each file is judged (for large trees)");
    info_cmd->add_flag("--check", info_options.check,
                       "Exit status 1 also when a file is damaged");
    info_cmd->footer(std::string(exit_status_help) +
                     "A damaged file is a finding, not a failure: it makes the status 1 only\n"
                     "with --check. Stored counts out of their field's room are damage.\n"
                     "Over many files a progress line goes to standard error when it is a\n"
                     "terminal; Ctrl-C stops with the lines so far (exit status 130).\n" +
                     json_numbers_help);
    add_kind(info_cmd);

    // Only for show and diff. capture_default_str() takes the default for the help from the
    // variable as it is now, so common.encoding must already hold it.
    auto add_encoding = [&](CLI::App *command) {
        command
            ->add_option("--encoding", common.encoding,
                         "How stored text is shown: cp1252 (the workstation's code page), "
                         "utf-8 (archives written on Linux) or latin-1; bytes that do not "
                         "decode are shown as \\xNN")
            ->check(CLI::IsMember({"cp1252", "utf-8", "latin-1"}))
            ->capture_default_str();
    };

    std::string show_path;
    std::vector<std::string> show_sections;
    bool show_partial = false;
    auto *show_cmd =
        app.add_subcommand("show", "Every section of a file as its readers deliver it");
    show_cmd->add_option("FILE", show_path, "The file")->required();
    show_cmd->add_option("--section", show_sections, "Only this section (repeatable)");
    show_cmd->add_flag("--json", common.json, "One JSON document");
    show_cmd->add_flag("--partial", show_partial,
                       "A damaged file too: every section it holds whole, naming those cut");
    add_kind(show_cmd);
    add_encoding(show_cmd);

    std::string diff_a, diff_b;
    auto *diff_cmd =
        app.add_subcommand("diff", "The fields that differ between two files of one kind");
    diff_cmd->add_option("A", diff_a, "First file")->required();
    diff_cmd->add_option("B", diff_b, "Second file")->required();
    diff_cmd->add_flag("--json", common.json, "One JSON document");
    add_kind(diff_cmd);
    add_encoding(diff_cmd);
    diff_cmd->footer(
        "Sizes and versions are compared too. Arrays list only the elements that differ\n"
        "([index] old -> new), raw fields the byte ranges; a text that reads the same\n"
        "but whose bytes after its NUL differ is shown with those bytes (\\x00 for NUL).\n\n"
        "Exit status (as cmp): 0 the files are the same, 1 they differ, 2 trouble (a\n"
        "file that could not be read or compared, or a usage error).\n" +
        std::string(json_numbers_help));

    std::string export_path;
    ExportOptions export_options;
    auto *export_cmd =
        app.add_subcommand("export", "A spectrum's channels as CSV or EMSA/MSA text");
    export_cmd->add_option("SPECTRUM", export_path, "The spectrum file, or with -r a directory")
        ->required();
    export_cmd
        ->add_option("--format", export_options.format,
                     "csv (the library's own) or msa (EMSA/MSA 1.0, titled with the spectrum's "
                     "label, at most 64 characters on one line)")
        ->check(CLI::IsMember({"csv", "msa"}))
        ->capture_default_str();
    // The option is kept because -r has to exclude it further down: one output file cannot take a
    // whole tree.
    auto *export_output = export_cmd->add_option("-o,--output", export_options.output,
                                                 "Output file (default: standard output)");
    // Kept so that, after parsing, its count tells whether the user gave a value.
    auto *ev_per_channel =
        export_cmd
            ->add_option("--ev-per-channel", export_options.ev_per_channel,
                         "MSA axis: eV per channel, above 0 and at most 1000000")
            ->check(finite_between(0, 1e6, true, "eV per channel"))
            ->capture_default_str();
    // Unlike the width of a channel, the offset may be zero or negative, so the lower bound is
    // itself allowed.
    export_cmd
        ->add_option("--offset-ev", export_options.offset_ev,
                     "MSA axis: eV of the first channel, from -1000000 to 1000000")
        ->check(finite_between(-1e6, 1e6, false, "the offset in eV"))
        ->capture_default_str();
    add_kind(export_cmd);
    auto *export_recursive = export_cmd->add_flag(
        "-r,--recursive", export_options.recursive,
        "Every spectrum under the directory, in natural order (symbolic links are skipped)");
    auto *export_dir = export_cmd->add_option(
        "--output-dir", export_options.output_dir,
        "With -r: where the tree is mirrored, one export per spectrum (sub/x.spc to "
        "OUT/sub/x.csv or .msa)");
    // -r and --output-dir need each other, so either alone is a usage error, and -r together with
    // -o is one too. needs() returns the option it was called on, so excludes() applies to -r as
    // well.
    export_recursive->needs(export_dir)->excludes(export_output);
    export_dir->needs(export_recursive);
    // Giving -j without -r is refused, but the default of the variable does not count as given, so
    // a single export is not affected.
    export_cmd->add_option("-j,--jobs", export_options.jobs, "With -r: exports run at a time")
        ->check(CLI::Range(1, 256))
        ->capture_default_str()
        ->needs(export_recursive);
    export_cmd
        ->add_flag("--force", export_options.force,
                   "With -r: replace exports already there (else each is a failure)")
        ->needs(export_recursive);

    std::string new_kind, new_path;
    auto *new_cmd = app.add_subcommand("new", "The default file of a kind, made by its creator");
    // Only kinds with a creator are offered, which leaves out eng. The dispatch dereferences the
    // looked-up kind without a test and depends on this check.
    new_cmd->add_option("KIND", new_kind, "File kind")->required()->check(CLI::IsMember([] {
        std::vector<std::string> names;
        for (const Kind &k : kinds())
            if (k.create) names.emplace_back(k.name);
        return names;
    }()));
    new_cmd->add_option("PATH", new_path, "The file to make (must not exist)")->required();
    bool new_force = false;
    new_cmd->add_flag("--force", new_force,
                      "Make it although the extension is another kind's (it then needs --kind "
                      "to be read)");

    std::vector<std::string> upgrade_paths;
    UpgradeOptions upgrade_options;
    auto *upgrade_cmd = app.add_subcommand(
        "upgrade", "Bring old spectra and configuration files to the current version, each all "
                   "or nothing");
    upgrade_cmd->add_option("PATH", upgrade_paths, "Files, or directories with -r")->required();
    upgrade_cmd->add_flag("-r,--recursive", upgrade_options.recursive,
                          "Every upgradable file under directories (symbolic links are skipped)");
    upgrade_cmd->add_flag("--dry-run", upgrade_options.dry_run,
                          "Say what would be upgraded and change nothing");
    // Both ends of the range are allowed. The check keeps 0 and negative counts from reaching the
    // batch, which takes this as its number of threads.
    upgrade_cmd->add_option("-j,--jobs", upgrade_options.jobs, "Upgrades run at a time")
        ->check(CLI::Range(1, 256))
        ->capture_default_str();
    upgrade_cmd->add_flag("-q,--quiet", upgrade_options.quiet,
                          "Only the summary's counts: no progress, no line for each file");
    upgrade_cmd->footer(
        "Files are taken in natural order (2 before 10). The progress line goes to\n"
        "standard error when it is a terminal. A spectrum whose full path is longer than\n"
        "its file name field holds is upgraded with a warning (the stored name is cut\n"
        "short). Ctrl-C lets the files in flight finish and prints the summary so far.\n\n" +
        std::string(exit_status_help) + "Warnings leave the status 0.\n");
    show_cmd->footer(std::string(exit_status_help) + json_numbers_help);
    // The default axis is formatted into the text from its constant, so the help follows when that
    // changes. Only this first part goes through fmt; the rest is appended as it stands.
    export_cmd->footer(
        fmt::format("The files keep no calibration: without --ev-per-channel the MSA axis is {} eV\n",
                    default_ev_per_channel) +
        "per channel, and standard error says so. With -r a summary goes to standard\n"
        "output and the progress line to standard error when it is a terminal; Ctrl-C\n"
        "lets the exports in flight finish and prints the summary so far.\n\n" +
        std::string(exit_status_help));
    new_cmd->footer(exit_status_help);

    try {
        // Nothing bound above holds the user's values before this call returns.
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // --help and --version arrive here as exceptions too: exit() prints their text and returns
        // 0. For real errors it prints the message and returns a CLI11 code of its own, which is
        // replaced by 2, the status the help promises for usage errors.
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    // Null means that no --kind was given, which leaves the choice to the file's extension.
    common.kind = kind_name.empty() ? nullptr : kind_named(kind_name);
    // Asked of the option and not of the value: typing the default number still counts as giving
    // it, which comparing with the default would miss.
    export_options.ev_per_channel_given = ev_per_channel->count() > 0;
    try {
        // A subcommand converts to true when it was on the command line, so exactly one of these
        // tests holds.
        if (*info_cmd) return info(info_paths, info_options, common);
        if (*show_cmd) return show(show_path, show_sections, show_partial, common);
        if (*diff_cmd) {
            // As cmp: trouble is 2, which 1 (different) cannot be mistaken for.
            try {
                // Caught here, before the outer handlers: they would turn a FileError into 1,
                // which for diff means that the files differ.
                return diff(diff_a, diff_b, common);
            } catch (const std::exception &e) {
                report(e.what());
                return 2;
            }
        }
        if (*export_cmd) return export_spectrum(export_path, export_options, common);
        // The kind cannot be null here, as KIND was checked against names taken from the registry.
        if (*new_cmd) return create(*kind_named(new_kind), new_path, new_force);
        if (*upgrade_cmd) return upgrade(upgrade_paths, upgrade_options);
    } catch (const UsageError &e) {
        // Handlers are tried from the top, so the two particular ones must stay before the general
        // one, or a usage error could end as 1.
        report(e.what());
        return 2;
    } catch (const FileError &e) {
        report(e.what());
        return 1;
    } catch (const std::exception &e) {
        // Anything else thrown, such as std::bad_alloc, also ends as a message and status 1 and
        // not in std::terminate.
        report(e.what());
        return 1;
    }
    // Not reached while one subcommand is required; a subcommand added above without a line in the
    // dispatch would end here, as a usage error.
    return 2;
}
