// The conventions every command keeps: a file that fails does not stop
// the others, the exit status, numbers that options refuse, names that
// disagree with a kind, and the batch behaviour of upgrade and info -r
// (order, quiet, streamed JSON, progress on a terminal, Ctrl-C).
#include "cli/run_command.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vt::vorufi;

// Makes a spectrum file, with its parent folders, and returns the path so that the call can stand
// in an initializer. The file is created at FORMAT_VERSION and then given another version number
// if one is asked for. The check is an EXPECT because the ASSERT macros need a function that
// returns void, so a failure here is recorded but the test goes on.
std::string spectrum(const std::string &path, float version = FORMAT_VERSION) {
    fs::create_directories(fs::path(path).parent_path());
    uint32_t b = 0, c = 0;
    EXPECT_EQ(create_spc(1, path.c_str(), 0, &b, &c), FI_OK);
    if (version != FORMAT_VERSION) vt::set_version(path, version);
    return path;
}

// Splits at line feeds and drops them. Text that ends in a line feed gives no empty last entry, so
// "a\nb\n" counts as 2 lines, which the size checks below rely on.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

class Conventions : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    vt::TempDir dir;
};

// Every named file gets its line or its JSON entry, whatever fails between.
TEST_F(Conventions, AFileThatFailsDoesNotStopTheOthers) {
    // The two good files stand first and last among the arguments. The line for b can appear only
    // if the command went on after both failures.
    std::string a = spectrum(dir.path("a.spc")), b = spectrum(dir.path("b.spc"));
    std::string folder = dir.path("folder.spc"), missing = dir.path("missing.spc");
    // The folder carries the .spc ending, so its name alone doesn't give it away as something
    // other than a spectrum.
    fs::create_directory(folder);

    vt::Outcome plain = vorufi({"info", a, folder, missing, b});
    EXPECT_EQ(plain.status, 1);
    std::vector<std::string> out = lines_of(plain.out);
    // This stops the test when the count is wrong, because the next lines index into the vector.
    ASSERT_EQ(out.size(), 2u) << plain.out;
    // rfind with position 0 can match only at the start, so this is a "begins with" check.
    EXPECT_EQ(out[0].rfind(a + ": spectrum file", 0), 0u);
    EXPECT_EQ(out[1].rfind(b + ": spectrum file", 0), 0u);
    ASSERT_EQ(plain.err_lines().size(), 2u) << plain.err;
    EXPECT_TRUE(has(plain.err_lines()[0], folder + ": is a directory")) << plain.err;
    EXPECT_TRUE(has(plain.err_lines()[1], missing + ": No such file or directory")) << plain.err;

    vt::Outcome as_json = vorufi({"info", "--json", a, folder, missing, b});
    EXPECT_EQ(as_json.status, 1);
    json doc = json::parse(as_json.out);
    // Plain output splits results and errors over two streams, but the JSON array holds all four
    // in argument order, with an "error" member in the entries that failed.
    ASSERT_EQ(doc.size(), 4u);
    EXPECT_EQ(doc[0]["kind"], "spc");
    EXPECT_EQ(doc[1]["file"], folder);
    EXPECT_TRUE(has(doc[1]["error"], "is a directory"));
    EXPECT_TRUE(has(doc[2]["error"], "No such file or directory"));
    EXPECT_EQ(doc[3]["file"], b);

    // diff names both files that it cannot take: trouble, as cmp says it.
    vt::Outcome diff = vorufi({"diff", missing, folder});
    // For diff, 1 already means that the files differ, so a file it can't read has to give 2,
    // where info above gives 1.
    EXPECT_EQ(diff.status, 2);
    ASSERT_EQ(diff.err_lines().size(), 2u) << diff.err;
    EXPECT_TRUE(has(diff.err_lines()[0], missing));
    EXPECT_TRUE(has(diff.err_lines()[1], folder));
}

TEST_F(Conventions, EveryCommandsHelpStatesTheExitStatus) {
    // diff is left out of this loop because its exit statuses have other meanings; its own wording
    // is checked below.
    for (const char *command : {"info", "show", "export", "new", "upgrade"}) {
        vt::Outcome help = vorufi({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(has(help.out, "Exit status: 0 when every file could be read and judged"))
            << command;
    }
    // The line break is part of the expected text, so wrapping this help text at another place
    // fails the test.
    EXPECT_TRUE(has(vorufi({"info", "--help"}).out, "only\nwith --check"));
    EXPECT_TRUE(has(vorufi({"diff", "--help"}).out,
                    "0 the files are the same, 1 they differ, 2 trouble"));
    EXPECT_TRUE(has(vorufi({"export", "--help"}).out, "at most 64 characters"));
}

// Impossible axis numbers are a usage error that names the option and the
// range in plain numbers; no file is written.
TEST_F(Conventions, ExportRefusesImpossibleAxisNumbers) {
    std::string path = spectrum(dir.path("s.spc")), out = dir.path("s.msa");
    struct Case {
        const char *option, *value, *range;
    };
    // The values cover different ways to be wrong: not finite, on the excluded bound (0),
    // negative, too large for a double (1e400), and a number followed by other text (10eV).
    const Case cases[] = {
        {"--ev-per-channel", "nan", "above 0 and at most 1000000"},
        {"--ev-per-channel", "inf", "above 0 and at most 1000000"},
        {"--ev-per-channel", "0", "above 0 and at most 1000000"},
        {"--ev-per-channel", "-5", "above 0 and at most 1000000"},
        {"--ev-per-channel", "1e400", "above 0 and at most 1000000"},
        {"--ev-per-channel", "10eV", "above 0 and at most 1000000"},
        {"--offset-ev", "nan", "from -1000000 to 1000000"},
        {"--offset-ev", "-inf", "from -1000000 to 1000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        // Option and value are joined by "=" into one argument, so that a value such as -5 or -inf
        // can't be taken for an option of its own.
        vt::Outcome o = vorufi({"export", path, "--format", "msa", "-o", out,
                                std::string(c.option) + "=" + c.value});
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(has(o.err, c.option)) << o.err;
        EXPECT_TRUE(has(o.err, c.range)) << o.err;
        // All cases share one output path, so a file written by a refused call would also fail the
        // cases after it. The accepted call must therefore stay behind the loop.
        EXPECT_FALSE(fs::exists(out));
    }
    // The lower bound of the offset belongs to its range: exactly -1000000 is accepted.
    EXPECT_EQ(vorufi({"export", path, "--format", "msa", "-o", out, "--ev-per-channel", "2.5",
                      "--offset-ev=-1000000"})
                  .status,
              0);
}

// Line breaks and tabs of the label part words in the one-line title.
TEST_F(Conventions, TheMsaTitleKeepsItsWordBreaks) {
    std::string path = spectrum(dir.path("s.spc"));
    // The carriage return and line feed together must become one space, the tab another, and the
    // trailing 0x7f must vanish, which gives "Fe Ka line".
    char label[SPC_LABEL_SIZE] = "Fe\r\nKa\tline\x7f";
    ASSERT_EQ(write_spc_spect_label(1, path.c_str(), label), FI_OK);
    vt::Outcome o = vorufi({"export", path, "--format", "msa"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(has(o.out, "#TITLE       : Fe Ka line\r\n")) << o.out;
    EXPECT_TRUE(has(o.out, "#SIGNALTYPE  : EDS_SEM\r\n")) << o.out;
}

// The export loads in HyperSpy (where it is installed) as an EDS SEM
// spectrum, with no warning about its signal type.
TEST_F(Conventions, HyperSpyLoadsTheMsaExportAsAnEdsSemSpectrum) {
    std::string python;
    // The first interpreter that can import hyperspy is taken; an exit status of 0 from the shell
    // command means that the import worked.
    for (const char *candidate : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(candidate) +
                         " -c 'import hyperspy' >/dev/null 2>&1").c_str()) == 0) {
            python = candidate;
            break;
        }
    if (python.empty()) GTEST_SKIP() << "HyperSpy is not installed";
    std::string path = spectrum(dir.path("s.spc")), msa = dir.path("s.msa");
    ASSERT_EQ(vorufi({"export", path, "--format", "msa", "-o", msa}).status, 0);
    std::string report = dir.path("report.txt");
    // The script is handed to the shell inside double quotes, so it must hold no double quote,
    // dollar sign or backquote; the Python strings use single quotes for that reason.
    std::string script =
        "import logging, warnings, hyperspy.api as hs\n"
        "logging.captureWarnings(True)\n"
        "with warnings.catch_warnings(record=True) as caught:\n"
        "    warnings.simplefilter('always')\n"
        "    s = hs.load('" + msa + "')\n"
        "print(type(s).__name__)\n";
    // Standard error goes into the same report, so a logged message that mentions signal_type is
    // seen by the last check.
    std::string command = python + " -c \"" + script + "\" >" + report + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    vt::Bytes bytes = vt::read_file(report);
    std::string said(bytes.begin(), bytes.end());
    EXPECT_TRUE(has(said, "EDSSEMSpectrum\n")) << said;
    EXPECT_FALSE(has(said, "signal_type")) << said;
}

TEST_F(Conventions, NewRefusesAnotherKindsExtensionUnlessForced) {
    struct Case {
        const char *kind, *name;
        int status;
    };
    // Letter case doesn't matter: x.SPC is refused for qzf and x.Spc is accepted for spc. The
    // verdict depends on the pair, as x.cfg is refused for spc but accepted for csp.
    const Case cases[] = {
        {"spc", "x.qzf", 2}, {"qzf", "x.SPC", 2}, {"spc", "x.cfg", 2},
        {"spc", "x.Spc", 0}, {"csp", "x.cfg", 0}, {"cfg", "x.cfg2", 0}, // unknown: --kind reads it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name);
        std::string path = dir.path(c.name);
        vt::Outcome o = vorufi({"new", c.kind, path});
        EXPECT_EQ(o.status, c.status) << o.err;
        // A refusal must leave nothing on disk, so the file exists exactly when the status is 0.
        EXPECT_EQ(fs::exists(path), c.status == 0);
        if (c.status) {
            EXPECT_TRUE(has(o.err, "--force")) << o.err;
            EXPECT_EQ(vorufi({"new", "--force", c.kind, path}).status, 0);
            // The forced file has a name that points to another kind, so info is told which kind
            // to read.
            EXPECT_EQ(vorufi({"info", "--kind", c.kind, path}).status, 0);
        }
        // x.cfg occurs twice. Without this removal, the forced spc file of the third case would
        // still be there when the fifth case makes a csp file.
        fs::remove(path);
    }
}

// The summary counts a path cut short as a warning; the file is upgraded.
TEST_F(Conventions, UpgradeWarnsOfAStoredPathCutShort) {
    // Two folder names of 120 bytes keep each name short while the whole path grows: 120 + 1 + 120
    // bytes and the 8 of "/old.spc" make 249 before the temporary folder is counted. The ASSERT
    // below confirms that the total passes 255.
    std::string deep = dir.path(std::string(120, 'd') + "/" + std::string(120, 'e'));
    std::string cut = spectrum(deep + "/old.spc", 0.45f);
    std::string whole = spectrum(dir.path("old.spc"), 0.45f);
    std::string full = fs::absolute(cut).lexically_normal().string();
    ASSERT_GT(full.size(), 255u);

    vt::Outcome o = vorufi({"upgrade", cut, whole});
    EXPECT_EQ(o.status, 0) << o.err;
    // One string covers the counts and the warning below them, so their order is checked too. The
    // file with the cut path counts among the 2 upgraded and not as failed.
    EXPECT_TRUE(has(o.out, "upgraded: 2\nalready current: 0\nfailed: 0\nwarnings: 1\n  " + cut +
                               ": its full path (" + std::to_string(full.size()) + " bytes)"))
        << o.out;
    ASSERT_EQ(o.err_lines().size(), 1u) << o.err;
    EXPECT_TRUE(has(o.err, cut + ": warning: its full path")) << o.err;
    EXPECT_TRUE(has(o.err, "is longer than the 255 bytes the file keeps of it")) << o.err;
    char stored[SPC_LABEL_SIZE] = {};
    ASSERT_EQ(read_spc_filename(cut.c_str(), stored), FI_OK);
    EXPECT_EQ(full.rfind(stored, 0), 0u) << "the start of the path is kept";
}

// Walks go in natural order; --quiet gives only the summary's counts;
// --ndjson gives one object a line.
TEST_F(Conventions, WalksInNaturalOrderQuietAndStreamed) {
    // The files are created out of order. Natural order compares digit runs as numbers, so a9
    // comes before a10 and s2 before s10, where a plain text sort would reverse both pairs.
    for (const char *name : {"s10.spc", "s2.spc", "s1.spc", "b/s1.spc", "a10/s.spc", "a9/s.spc"})
        spectrum(dir.path("tree/") + name, 0.45f);
    vt::write_file(dir.path("tree/broken.spc"), {1, 2, 3}); // damaged: a finding, not a failure
    const std::vector<std::string> order = {"a9/s.spc", "a10/s.spc", "b/s1.spc", "broken.spc",
                                            "s1.spc",   "s2.spc",    "s10.spc"};
    std::string tree = dir.path("tree");

    std::vector<std::string> listed;
    vt::Outcome streamed = vorufi({"info", "-r", "--ndjson", tree});
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    // Each line is parsed on its own, so an object spread over several lines would make the parser
    // throw.
    for (const std::string &line : lines_of(streamed.out))
        listed.push_back(fs::path(json::parse(line)["file"].get<std::string>())
                             .lexically_relative(tree)
                             .string());
    EXPECT_EQ(listed, order);

    vt::Outcome dry = vorufi({"upgrade", "-r", "--dry-run", tree});
    listed.clear();
    // The prefix "would upgrade " is 14 characters long. The path starts there, with the slash
    // that the test also matches, and ends before " (". Other lines of the output are passed over.
    for (const std::string &line : lines_of(dry.out))
        if (line.rfind("would upgrade /", 0) == 0)
            listed.push_back(
                fs::path(line.substr(14, line.find(" (") - 14)).lexically_relative(tree).string());
    std::vector<std::string> upgradable = order;
    // Index 3 is broken.spc, the one file that can't be upgraded; it must follow any change to the
    // list above.
    upgradable.erase(upgradable.begin() + 3);
    EXPECT_EQ(listed, upgradable) << dry.out;

    // This run also shows that the dry run changed nothing, since all 6 files are still there to
    // upgrade. The damaged file, only a finding for info, is a failure here and gives status 1.
    vt::Outcome quiet = vorufi({"upgrade", "-r", "--quiet", tree});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "upgraded: 6\nalready current: 0\nfailed: 1\nwarnings: 0\n");
    EXPECT_EQ(quiet.err, "");
}

// Progress goes to a terminal on standard error while the summary goes to
// a file; Ctrl-C stops after the files in flight with the summary so far.
TEST_F(Conventions, UpgradeShowsProgressOnATerminalAndStopsCleanlyOnCtrlC) {
    // The model lies outside the tree, so the walk doesn't meet it and the totals below stay at
    // the number of copies.
    spectrum(dir.path("model.spc"), 0.45f);
    vt::Bytes old = vt::read_file(dir.path("model.spc"));
    const size_t files = 1500;
    for (int d = 0; d < 10; ++d) fs::create_directories(dir.path("tree/d" + std::to_string(d)));
    for (size_t i = 0; i < files; ++i)
        vt::write_file(dir.path("tree/d" + std::to_string(i % 10) + "/" + std::to_string(i) +
                                ".spc"),
                       old);
    bool sent = false;
    // The callback gets the terminal text and the process id. The flag limits it to one SIGINT
    // however often it is called, and tells afterwards whether a progress line was seen at all.
    vt::Outcome o = vt::vorufi_on_terminal({"upgrade", "-r", "-j", "2", dir.path("tree")},
                                       [&](const std::string &terminal, int pid) {
                                           if (!sent && has(terminal, "files/s")) {
                                               kill(pid, SIGINT);
                                               sent = true;
                                           }
                                       });
    ASSERT_TRUE(sent) << "no progress line on the terminal: " << o.err << o.out;
    // 130 is the shell convention for an end by SIGINT: 128 + 2.
    EXPECT_EQ(o.status, 130) << o.out;
    EXPECT_FALSE(has(o.out, "files/s")) << "the progress stays off the summary";

    // The files themselves are counted by the version number at their start, independently of what
    // the command reports, and the two counts are then compared with the summary.
    size_t upgraded = 0, untouched = 0;
    for (const auto &entry : fs::recursive_directory_iterator(dir.path("tree")))
        if (entry.is_regular_file()) {
            ASSERT_EQ(entry.path().extension(), ".spc") << "a temporary file left behind";
            float version = vt::get<float>(vt::read_file(entry.path().string()), 0);
            (version == FORMAT_VERSION ? upgraded : untouched) += 1;
        }
    EXPECT_EQ(upgraded + untouched, files);
    // With nothing left untouched, the interruption would not have been tested. If 400 files were
    // upgraded, for example, the summary must say that 1100 were not taken.
    EXPECT_GT(untouched, 0u) << "the upgrade ran to its end before Ctrl-C";
    EXPECT_TRUE(has(o.out, "upgraded: " + std::to_string(upgraded) +
                               "\nalready current: 0\nfailed: 0\n"))
        << o.out;
    EXPECT_TRUE(has(o.out, "interrupted: " + std::to_string(untouched) + " files not taken\n"))
        << o.out;
}

// info over a large tree keeps the same conventions: progress on the
// terminal, and Ctrl-C ends it with the lines so far and what was not taken.
TEST_F(Conventions, InfoShowsProgressOnATerminalAndStopsCleanlyOnCtrlC) {
    // The number must be large enough that info is still running when the progress line appears
    // and the signal arrives; with too few files the checks on sent or on the line count fail.
    const size_t files = 20000;
    fs::create_directories(dir.path("many"));
    for (size_t i = 0; i < files; ++i)
        vt::write_file(dir.path("many/" + std::to_string(i) + ".spc"), {});
    bool sent = false;
    vt::Outcome o = vt::vorufi_on_terminal({"info", "-r", dir.path("many")},
                                       [&](const std::string &terminal, int pid) {
                                           if (!sent && has(terminal, "files/s")) {
                                               kill(pid, SIGINT);
                                               sent = true;
                                           }
                                       });
    ASSERT_TRUE(sent) << "no progress line on the terminal: " << o.err;
    EXPECT_EQ(o.status, 130);
    EXPECT_FALSE(has(o.out, "files/s")) << "the progress stays off the lines";
    // info leaves no trace in the files, so the lines on standard output tell how many were taken,
    // one for each file, empty as it is.
    const size_t lines = static_cast<size_t>(std::count(o.out.begin(), o.out.end(), '\n'));
    EXPECT_LT(lines, files) << "info ran to its end before Ctrl-C";
    // The two numbers must add up to all files: 3000 lines printed leave 17000 not taken. Here the
    // notice goes to standard error, while upgrade puts it in its summary on standard output.
    EXPECT_TRUE(has(o.err, "interrupted: " + std::to_string(files - lines) + " files not taken"))
        << o.err;
}

} // namespace
