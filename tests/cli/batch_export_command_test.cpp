// `vorufi export -r`: a tree of spectra mirrored under --output-dir, one
// export each, as the single export makes it; what is already there is
// kept without --force; a damaged spectrum fails and the others go on.
#include "cli/run_command.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using vt::vorufi;

// Runs `export -r` over a small tree of spectra in a temporary directory and judges it by its exit
// status, its summary and the files it leaves. The fixture builds the tree before each test,
// `exported()` lists what came out, and `single()` makes the reference bytes with the single-file
// command, so that no expected export is stored here.
bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

class BatchExport : public ::testing::Test {
protected:
    // Stays ahead of `tree` and `out`: members are initialised in the order of their declaration,
    // and both call `dir.path`.
    vt::TempDir dir;
    std::string tree = dir.path("tree"), out = dir.path("out");

    // Spectra with channels of their own, so that a mix-up shows.
    void spectrum(const std::string &relative, int32_t first) {
        std::string path = tree + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        uint32_t b = 0, c = 0;
        ASSERT_EQ(create_spc(1, path.c_str(), 0, &b, &c), FI_OK);
        int32_t channels[3] = {first, first + 1, first + 2};
        int16_t count = 3;
        ASSERT_EQ(write_spc_data(1, path.c_str(), &count, channels), FI_OK);
    }

    // The export of one spectrum by the single-file command.
    vt::Bytes single(const std::string &relative, const std::string &format) {
        std::string to = dir.path("single." + format);
        // Spectra of one format share this target, so the earlier export goes first; a command
        // that wrote nothing cannot then pass with old bytes.
        fs::remove(to);
        vt::Outcome o = vorufi({"export", tree + "/" + relative, "--format", format, "-o", to});
        EXPECT_EQ(o.status, 0) << o.err;
        return vt::read_file(to);
    }

    // Paths relative to `out`, as a set, so the order of the walk does not matter. The iterator
    // throws when `out` does not exist, so a run that creates it has to come first.
    std::set<std::string> exported() {
        std::set<std::string> found;
        for (const auto &entry : fs::recursive_directory_iterator(out))
            if (!entry.is_directory()) found.insert(entry.path().lexically_relative(out).string());
        return found;
    }

    void SetUp() override {
        // Starting ten apart with three channels each (10 to 12, 20 to 22 and so on), no two
        // spectra share a value. The capital extension of the last must be taken as well.
        spectrum("a.spc", 10);
        spectrum("sub/b.spc", 20);
        spectrum("sub/deep/2.spc", 30);
        spectrum("sub/deep/10.SPC", 40);
        vt::write_file(tree + "/sub/notes.txt", vt::Bytes{'x'});
        fs::create_symlink(tree + "/a.spc", tree + "/sub/link.spc");
    }
};

TEST_F(BatchExport, MirrorsTheTreeWithTheSingleExportOfEachSpectrum) {
    for (std::string format : {"csv", "msa"}) {
        SCOPED_TRACE(format);
        // Without this the second pass would also find the csv files of the first in `exported()`.
        fs::remove_all(out);
        vt::Outcome o =
            vorufi({"export", "-r", tree, "--output-dir", out, "--format", format, "-j", "3"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(has(o.out, "exported: 4\nfailed: 0\nwarnings: 0\n")) << o.out;
        EXPECT_TRUE(has(o.out, "skipped (symbolic links, not followed): 1\n  " + tree +
                                   "/sub/link.spc\n"))
            << o.out;
        std::string f = "." + format;
        EXPECT_EQ(exported(), (std::set<std::string>{"a" + f, "sub/b" + f, "sub/deep/2" + f,
                                                     "sub/deep/10" + f}));
        for (const char *spectrum : {"a", "sub/b", "sub/deep/2"})
            EXPECT_EQ(vt::read_file(out + "/" + spectrum + f),
                      single(std::string(spectrum) + ".spc", format))
                << spectrum;
        EXPECT_EQ(vt::read_file(out + "/sub/deep/10" + f), single("sub/deep/10.SPC", format));
        // The default axis is said once for the run, and only where there is one.
        size_t said = 0;
        // `has` adds 1 for a line with the notice and 0 for another, so `said` is the number of
        // such lines.
        for (const std::string &line : o.err_lines()) said += has(line, "10 eV per channel");
        EXPECT_EQ(said, format == "msa" ? 1u : 0u) << o.err;
    }
    // A directory of its own, as `out` still holds the msa files of the last pass. With the axis
    // given the notice goes, and standard error is empty.
    vt::Outcome calibrated = vorufi({"export", "-r", tree, "--output-dir", dir.path("given"),
                                     "--format", "msa", "--ev-per-channel", "5"});
    EXPECT_EQ(calibrated.status, 0);
    EXPECT_EQ(calibrated.err, "");

    for (std::vector<std::string> usage : {
             // Only the first list names its type, from which the element type of the whole is
             // deduced. The four mistakes are a missing output directory, an output directory
             // without -r, -o beside -r, and -r on a file.
             std::vector<std::string>{"export", "-r", tree},
             {"export", "--output-dir", out, tree + "/a.spc"},
             {"export", "-r", tree, "--output-dir", out, "-o", dir.path("x.csv")},
             {"export", "-r", tree + "/a.spc", "--output-dir", out},
         })
        EXPECT_EQ(vorufi(usage).status, 2) << usage.back();
}

TEST_F(BatchExport, NothingIsReplacedWithoutForce) {
    fs::create_directories(out + "/sub");
    vt::write_file(out + "/sub/b.csv", vt::Bytes{'m', 'i', 'n', 'e'});
    vt::Outcome o = vorufi({"export", "-r", tree, "--output-dir", out});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(has(o.out, "exported: 3\nfailed: 1\n  " + tree + "/sub/b.spc: " + out +
                               "/sub/b.csv: already exists (give --force to replace it)\n"))
        << o.out;
    EXPECT_EQ(vt::read_file(out + "/sub/b.csv"), (vt::Bytes{'m', 'i', 'n', 'e'}));

    // The three exports of the first run are in the way now too, so --force has to replace all
    // four.
    vt::Outcome forced = vorufi({"export", "-r", tree, "--output-dir", out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(has(forced.out, "exported: 4\nfailed: 0\n")) << forced.out;
    EXPECT_EQ(vt::read_file(out + "/sub/b.csv"), single("sub/b.spc", "csv"));
}

TEST_F(BatchExport, ADamagedSpectrumFailsWithItsReasonAndTheOthersAreExported) {
    vt::Bytes whole = vt::read_file(tree + "/a.spc");
    vt::write_file(tree + "/sub/cut.spc", vt::Bytes(whole.begin(), whole.begin() + 100));
    // The axis is given to keep the default-axis notice off standard error, where exactly one line
    // is expected below.
    vt::Outcome o = vorufi({"export", "-r", tree, "--output-dir", out, "--format", "msa",
                            "--ev-per-channel", "20"});
    EXPECT_EQ(o.status, 1);
    std::string failure = tree + "/sub/cut.spc: damaged: shorter than its layout";
    ASSERT_EQ(o.err_lines().size(), 1u) << o.err;
    EXPECT_TRUE(has(o.err_lines()[0], "vorufi: " + failure)) << o.err;
    EXPECT_TRUE(has(o.out, "exported: 4\nfailed: 1\n  " + failure)) << o.out;
    EXPECT_EQ(exported().count("sub/cut.msa"), 0u) << "no export is left of it";
    EXPECT_EQ(exported().size(), 4u);
}

// As upgrade: progress on a terminal, and Ctrl-C stops after the exports in
// flight with the summary so far, leaving no export half made.
TEST_F(BatchExport, ShowsProgressOnATerminalAndStopsCleanlyOnCtrlC) {
    // Read before the tree is removed; every file of the new tree gets these bytes, so one
    // reference export serves for all of them.
    vt::Bytes model = vt::read_file(tree + "/a.spc");
    const size_t files = 1500;
    fs::remove_all(tree);
    for (size_t i = 0; i < files; ++i) {
        std::string path = tree + "/d" + std::to_string(i % 10) + "/" + std::to_string(i) + ".spc";
        fs::create_directories(fs::path(path).parent_path());
        vt::write_file(path, model);
    }
    bool sent = false;
    vt::Outcome o = vt::vorufi_on_terminal({"export", "-r", "-j", "2", tree, "--output-dir", out},
                                           [&](const std::string &terminal, int pid) {
                                               // The first progress text shows that the run is
                                               // under way; `sent` keeps a later call from
                                               // signalling again.
                                               if (!sent && has(terminal, "files/s")) {
                                                   kill(pid, SIGINT);
                                                   sent = true;
                                               }
                                           });
    ASSERT_TRUE(sent) << "no progress line on the terminal: " << o.err << o.out;
    // 128 plus 2, the number of SIGINT.
    EXPECT_EQ(o.status, 130) << o.out;
    EXPECT_FALSE(has(o.out, "files/s")) << "the progress stays off the summary";
    vt::Bytes whole = single("d0/0.spc", "csv");
    size_t made = 0;
    for (const std::string &name : exported()) {
        EXPECT_EQ(vt::read_file(out + "/" + name), whole) << name;
        ++made;
    }
    EXPECT_LT(made, files) << "the export ran to its end before Ctrl-C";
    // Exported and not taken add up to the 1500: with 200 files made, 1300 must be reported.
    EXPECT_TRUE(has(o.out, "exported: " + std::to_string(made) + "\nfailed: 0\n")) << o.out;
    EXPECT_TRUE(has(o.out, "interrupted: " + std::to_string(files - made) + " files not taken\n"))
        << o.out;
}

} // namespace
