// `vorufi show` and `export` on a spectrum that carries labels, analysis
// blocks and project data: what the command shows is what the readers
// deliver, at the spectrum's own block offsets.
#include "cli/run_command.h"
#include "support/test_support.h"
#include "vorufi/vorufi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

namespace {

using nlohmann::json;
using vt::vorufi;
using vt::set_version;

// Returns only the sections object of the document. A non-zero status is recorded along with the
// command's error text, but the parse still runs, so output that is not JSON throws and ends the
// test.
json shown(const std::string &path) {
    vt::Outcome o = vorufi({"show", "--json", path});
    EXPECT_EQ(o.status, 0) << o.err;
    return json::parse(o.out)["sections"];
}

// A spectrum with a label, two regions of interest and two result lines.
std::string labelled_spectrum(const vt::TempDir &dir) {
    std::string path = dir.path("basalt.spc");
    uint32_t zero = 0;
    // The checks in this helper are EXPECTs because the ASSERT macros return without a value,
    // which a function returning a string cannot do.
    EXPECT_EQ(create_spc(1, path.c_str(), 0, &zero, &zero), FI_OK);
    char label[SPC_LABEL_SIZE] = "Basalt 7, rim";
    EXPECT_EQ(write_spc_spect_label(1, path.c_str(), label), FI_OK);
    // Only two regions count, yet the calls take tables of 48. The slots not named here are zero,
    // so d[1] is 0 although region 1 exists.
    int16_t count = 2, a[48] = {5, 6}, b[48] = {9, 10}, c[48] = {1, 1}, d[48] = {3}, e[48] = {4, 2};
    // Each label has a slot of 8 bytes, so the text copied to labels + 8 is the label of region 1.
    char labels[48 * 8] = {};
    std::strcpy(labels, "Fe Ka");
    std::strcpy(labels + 8, "Si Ka");
    EXPECT_EQ(write_rois(1, SPC_ROI_OFFSET, path.c_str(), &count, a, b, c, labels, d, e), FI_OK);
    char name[256] = "granites", root[256] = "c:\\projects";
    EXPECT_EQ(write_spr_projData(path.c_str(), name, root), FI_OK);
    for (const char *text : {"Fe 12.5", "Si 3.1"}) {
        // A fresh zeroed buffer on each pass keeps the bytes behind the text zero up to
        // RESULT_LINE_SIZE.
        char line[RESULT_LINE_SIZE] = {};
        std::strcpy(line, text);
        EXPECT_EQ(write_spr_QuantResult(path.c_str(), line), FI_OK);
    }
    return path;
}

TEST(SpectrumCommand, ShowsLabelsBlocksAndProjectDataAsTheReadersDeliverThem) {
    vt::TempDir dir;
    std::string path = labelled_spectrum(dir);
    json s = shown(path);

    EXPECT_EQ(s["spect_label"]["fields"]["spect_label"]["value"], "Basalt 7, rim");
    EXPECT_EQ(s["file_name"]["fields"]["file_name"]["value"], path);

    int16_t count, a[48], b[48], c[48], d[48], e[48];
    char labels[48 * 8];
    // The arrays above are uninitialised, so a failed read has to stop the test before they are
    // compared.
    ASSERT_EQ(read_rois(1, SPC_ROI_OFFSET, path.c_str(), &count, a, b, c, labels, d, e), FI_OK);
    const json &rois = s["rois"]["fields"];
    EXPECT_EQ(rois["roi_count"]["value"], count);
    EXPECT_EQ(rois["roi_count"]["offset"], SPC_ROI_OFFSET);
    // The labels follow the count and the three tables a, b and c: 2 + 3 * 48 * 2 = 290 bytes.
    EXPECT_EQ(rois["roi_labels"]["offset"], SPC_ROI_OFFSET + 290);
    ASSERT_EQ(rois["roi_labels"]["value"].size(), 48u);
    EXPECT_EQ(rois["roi_labels"]["value"][1], "Si Ka");
    // All 48 slots are compared, including those beyond the count of 2.
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(rois["roi_a"]["value"][i], a[i]);
        EXPECT_EQ(rois["roi_e"]["value"][i], e[i]);
    }

    float percents[64];
    ASSERT_EQ(read_bg_percents(1, path.c_str(), SPC_BG_PERCENTS_OFFSET, percents), FI_OK);
    // A JSON number is held as a double, so it is narrowed to float before it is compared with the
    // reader's value.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(s["bg_percents"]["fields"]["bg_percents"]["value"][i].get<float>(), percents[i]);
    EXPECT_EQ(s["background"]["fields"]["background_table"]["offset"], SPC_BACKGROUND_OFFSET + 14);
    EXPECT_EQ(s["concen_bg"]["fields"]["concen_bg_flag"]["type"], "flag");

    EXPECT_EQ(s["proj_name"]["fields"]["proj_name"]["value"], "granites");
    EXPECT_EQ(s["proj_root"]["fields"]["proj_root"]["value"], "c:\\projects");
    // The fixture wrote these lines without line ends; the expected texts carry the \r\n with
    // which they are read back.
    EXPECT_EQ(s["result_lines"]["fields"]["result_lines"]["value"],
              json({"Fe 12.5\r\n", "Si 3.1\r\n"}))
        << "every line that read_spr_NumQuantLines counts, by index";
    EXPECT_EQ(s["result_lines"]["fields"]["result_lines"]["offset"], RESULT_LINES_OFFSET);

    // The spectrum label is the MSA title.
    vt::Outcome msa = vorufi({"export", "--format", "msa", path});
    EXPECT_NE(msa.out.find("#TITLE       : Basalt 7, rim\r\n"), std::string::npos) << msa.out;
}

TEST(SpectrumCommand, MarksWhatAnOlderSpectrumGetsInstead) {
    vt::TempDir dir;
    std::string path = labelled_spectrum(dir);
    // The version is restamped after the data are in place, so this spectrum starts from the same
    // content as the one in the test above.
    set_version(path, 0.05f);
    json s = shown(path);
    int32_t type = 7;
    ASSERT_EQ(read_analyzer_type(1, path.c_str(), &type), FI_OK);
    struct Case {
        const char *section, *field;
        bool substitute;
    };
    // Substitution is marked per field, not per section: in rois the labels are replaced while
    // roi_a still comes from the file.
    const Case cases[] = {
        {"analyzer_type", "analyzer_type", true}, {"escape_removed", "escape_removed", true},
        {"z_list", "z_list_count", true},         {"xrf", "xrf_c", true},
        {"mdx", "mdx_a", true},                   {"disp_labels", "disp_label_text", true},
        {"rois", "roi_labels", true},             {"rois", "roi_a", false},
        {"concen_bg", "concen_bg_a", true},       {"spect_label", "spect_label", false},
        {"proj_name", "proj_name", false},
    };
    for (const Case &c : cases) {
        // Since s is not const, a missing name is inserted as null; looking up "substitute" in
        // that null through the const reference throws, so a misspelt case cannot pass.
        const json &f = s[c.section]["fields"][c.field];
        EXPECT_EQ(f["substitute"], c.substitute) << c.section << "." << c.field;
    }
    EXPECT_EQ(s["analyzer_type"]["fields"]["analyzer_type"]["value"], type);
    EXPECT_EQ(s["xrf"]["fields"]["xrf_a"]["value"], 45) << "the reader's default";
    // The note gives the version that introduced the field; 0.05 lies below 0.58, so the reader's
    // substitute is shown.
    EXPECT_EQ(s["z_list"]["fields"]["z_list_count"]["note"], "substitute: not in files before 0.58");
}

} // namespace
