// The microscope data probe over file bytes: the line form it accepts and
// each of its results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg/md_probe.h"
#include "platform/file.h"

namespace {

using vorufi::cfg::md_probe_file;

struct Probe {
    int result;
    float value;
};
Probe probe(const std::string &text, const char *key = "MD_WORKDIST_EUC") {
    std::vector<uint8_t> image(text.begin(), text.end());
    vorufi::platform::MemoryFile file(image);
    Probe p{0, -99.0f};
    p.result = md_probe_file(file, key, p.value);
    return p;
}

TEST(MdProbe, FindsTheValueBeforeTheSlashAndKey) {
    struct Case {
        std::string text;
        int result;
        float value; // -99: out left alone
    } cases[] = {
        {"\n 12 // MD_WORKDIST_EUC\r", 0, 12.0f},
        {"\n 12.25 / MD_WORKDIST_EUC\r", 0, 12.25f},
        {"\n 7 x MD_WORKDIST_EUC\r\n 12 // MD_WORKDIST_EUC\r", 0, 12.0f}, // no slash: next line
        {"\n 1.2.3 //MD_WORKDIST_EUC\r", 0, 1.2f},
        {"\n 4294967296 // MD_WORKDIST_EUC\r", 0, 2147483647.0f}, // held to a long
        {"ab 12 /   MD_WORKDIST_EUC\r", 0, 12.0f},   // slash four characters before the key
        {"ab 12 /    MD_WORKDIST_EUC\r", -2, -99.0f}, // five: not taken, and no other line
        {"\n 12 // MD_WORKDIST_EU\r", -2, -99.0f},
        {"\n 12 // md_workdist_euc\r", -2, -99.0f},
        {"\n 12 // MD_WORKDIST_EUC", -2, -99.0f}, // the last line needs its CR
        {"\n 12 // MD_WORKDIST_EUC\n", -2, -99.0f},
        {"\n x // MD_WORKDIST_EUC\r", -2, -99.0f},  // no digit before the slash
        {"1 // MD_WORKDIST_EUC\r", -2, -99.0f},     // the digit is the first byte
        {"\n12 // MD_WORKDIST_EUC\r", -3, -99.0f},  // the number starts at index 1
        {"1.5 // MD_WORKDIST_EUC\r", -3, -99.0f},   // and at index 0
        {"", -2, -99.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Probe p = probe(c.text);
        EXPECT_EQ(p.result, c.result);
        EXPECT_EQ(p.value, c.value);
    }
}

// Twelve bytes with the CR and any leading LF are too short to count.
TEST(MdProbe, ShortLinesAreSkipped) {
    EXPECT_EQ(probe("\n 9 //KEY_X\r", "KEY_X").result, -2); // 12 bytes
    EXPECT_EQ(probe("\n 9 // KEY_X\r", "KEY_X").result, 0); // 13 bytes
}

// A line longer than the 256-byte line buffer is skipped whole, CR and all;
// one that fits exactly is read.
TEST(MdProbe, OverlongLinesAreSkipped) {
    const std::string tail = " 12 // MD_WORKDIST_EUC\r";
    const std::string fits = std::string(256 - tail.size(), 'x') + tail;
    const std::string too_long = "x" + fits;
    EXPECT_EQ(probe(fits).result, 0);
    EXPECT_EQ(probe(too_long).result, -2);
    Probe after = probe(too_long + "\n 34 // MD_WORKDIST_EUC\r");
    EXPECT_EQ(after.result, 0);
    EXPECT_EQ(after.value, 34.0f);
    EXPECT_EQ(probe(std::string(100000, 'y') + "\r\n 5 // MD_WORKDIST_EUC\r").value, 5.0f);
}

} // namespace
