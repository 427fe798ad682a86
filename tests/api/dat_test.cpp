// The results file through its descriptor: open_dat's cases, every block
// at its offset, the interleaved blocks at 1568 and 1570, descriptors that
// reach no file, threads; and the comma-separated rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}
Bytes slice(const Bytes &image, size_t at, size_t width) {
    if (image.size() < at + width) return {};
    return Bytes(image.begin() + at, image.begin() + at + width);
}
void overlay(Bytes &image, size_t at, const Bytes &bytes) {
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), image.begin() + at);
}
template <class T> Bytes le(T value) {
    Bytes b(sizeof value);
    std::memcpy(b.data(), &value, sizeof value);
    return b;
}
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Cells of fixed-width slots, each holding its string and then a NUL.
Bytes cells(const std::vector<std::string> &values, size_t width) {
    Bytes slots(values.size() * width, 0x5A);
    for (size_t i = 0; i < values.size(); ++i) {
        std::memcpy(slots.data() + i * width, values[i].data(), values[i].size());
        if (values[i].size() < width) slots[i * width + values[i].size()] = 0;
    }
    return slots;
}

class ResultsFile : public ::testing::Test {
protected:
    // A new file open for reading and writing; its descriptor.
    int32_t open_new(uint32_t binary_mode = 1) {
        int32_t d = 0;
        EXPECT_EQ(open_dat(binary_mode, path.c_str(), &d, 0), 0);
        EXPECT_NE(d, 0);
        return d;
    }
    Bytes contents_after_close(int32_t d) {
        close_dat(d);
        return vt::read_file(path);
    }

    vt::TempDir dir;
    std::string path = dir.path("results.dat");
};

TEST_F(ResultsFile, OpenDatInEachCase) {
    int32_t d = -7;
    // Asked for an existing file that is missing: created empty, false.
    EXPECT_EQ(open_dat(1, path.c_str(), &d, 1), 0);
    EXPECT_NE(d, 0);
    close_dat(d);
    EXPECT_TRUE(vt::file_exists(path));
    EXPECT_EQ(vt::read_file(path).size(), 0u);

    // An existing file: kept as it is, true, positioned at 0.
    vt::write_file(path, Bytes(50, 0x33));
    d = 0;
    EXPECT_EQ(open_dat(1, path.c_str(), &d, 1), 1);
    ASSERT_NE(d, 0);
    const Bytes one = cells({"x"}, DAT_CELL_SIZE);
    write_results_data(d, 1, one.data());
    Bytes kept(50, 0x33);
    overlay(kept, 0, text("x\r"));
    EXPECT_EQ(contents_after_close(d), kept);

    // Not asked for the existing file: emptied, false.
    d = 0;
    EXPECT_EQ(open_dat(1, path.c_str(), &d, 0x100), 0); // only the low byte counts
    EXPECT_NE(d, 0);
    EXPECT_EQ(contents_after_close(d).size(), 0u);

    // Nothing can be opened: descriptor 0, false.
    d = -7;
    EXPECT_EQ(open_dat(1, dir.path("no/such/dir/r.dat").c_str(), &d, 1), 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(open_dat(1, path.c_str(), nullptr, 1), 0);
}

struct BlockCase {
    const char *name;
    std::function<void(int32_t)> write;
    std::vector<std::pair<size_t, Bytes>> expected; // on a new file
};

TEST_F(ResultsFile, EveryBlockAtItsOffset) {
    const Bytes n1 = pattern(96, 1), n2 = pattern(96, 2), n3 = pattern(96, 3);
    const Bytes z1 = pattern(48, 4), z2 = pattern(48, 5), z3 = pattern(72, 6);
    const Bytes l1 = pattern(48, 7), l2 = pattern(256, 8);
    const Bytes i1 = pattern(96, 9), i2 = pattern(96, 10), i3 = pattern(96, 11),
                i4 = pattern(96, 12);
    const uint32_t nan_bits = 0x7FA00001u; // a signalling NaN stays as it is
    const BlockCase cases[] = {
        {"type", [](int32_t d) { write_dat_type(d, nan_bits, 0xABCD1234u); },
         {{0, le(FORMAT_VERSION)}, {4, le(nan_bits)}, {64, le<uint16_t>(0x1234)}}},
        {"parm", [](int32_t d) { write_dat_parm(d, 1, 2, nan_bits, 4, 0x50005, 0x60006, 7); },
         {{66, le(1u)}, {70, le(2u)}, {74, le(nan_bits)}, {78, le(4u)},
          {82, le<uint16_t>(5)}, {84, le<uint16_t>(6)}, {86, le(7u)}}},
        {"xrf_parm", [](int32_t d) { write_dat_xrf_parm(d, 0xA1, nan_bits, 0xFFFF0C0C); },
         {{90, le(0xA1u)}, {94, le(nan_bits)}, {98, le<uint16_t>(0x0C0C)}}},
        {"det_type", [](int32_t d) { write_dat_det_type(d, 0x11223344, nan_bits); },
         {{100, le(0x11223344u)}, {104, le(nan_bits)}}},
        {"names", [&](int32_t d) { write_dat_names(d, n1.data(), n2.data(), n3.data()); },
         {{128, n1}, {224, n2}, {320, n3}}},
        {"zlist", [&](int32_t d) { write_dat_zlist(d, 0x7777000F, z1.data(), z2.data(), z3.data()); },
         {{446, le<uint16_t>(15)}, {448, z1}, {496, z2}, {544, z3}}},
        {"label", [&](int32_t d) { write_dat_label(d, l1.data(), l2.data()); },
         {{616, l1}, {664, l2}}},
        {"inten_conc, first slot",
         [&](int32_t d) {
             write_dat_inten_conc(d, i1.data(), nullptr, i3.data(), i4.data(), 0x99990102, 0x100);
         },
         {{1088, i1}, {1280, i3}, {1376, i4}, {1568, le<uint16_t>(0x0102)}}},
        {"inten_conc, second slot",
         [&](int32_t d) {
             write_dat_inten_conc(d, nullptr, i2.data(), i3.data(), i4.data(), 0x0102, 1);
         },
         {{1184, i2}, {1280, i3}, {1376, i4}, {1568, le<uint16_t>(0x0102)}}},
        {"oxide_pei", [&](int32_t d) { write_dat_oxide_pei(d, n1.data(), n2.data()); },
         {{1472, n1}, {1570, n2}}},
    };
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t d = open_new();
        c.write(d);
        Bytes want;
        for (const auto &[at, bytes] : c.expected) overlay(want, at, bytes);
        // Gaps read as zero; the file ends with the last byte written.
        EXPECT_EQ(contents_after_close(d), want);
    }
}

TEST_F(ResultsFile, BlocksWriteOnlyTheirOwnBytes) {
    const Bytes old = pattern(1700, 77);
    const Bytes a = pattern(96, 1), b = pattern(96, 2), c = pattern(96, 3), e = pattern(96, 4);
    const Bytes ox = pattern(96, 5), pei = pattern(96, 6);
    // The 16-bit value at 1568 sits between the two oxide/pei blocks:
    // neither function disturbs the other's bytes, in either order.
    for (bool inten_first : {true, false}) {
        SCOPED_TRACE(inten_first);
        vt::write_file(path, old);
        int32_t d = 0;
        ASSERT_EQ(open_dat(1, path.c_str(), &d, 1), 1);
        auto inten = [&] { write_dat_inten_conc(d, a.data(), b.data(), c.data(), e.data(), 0xBEEF, 0); };
        auto oxide = [&] { write_dat_oxide_pei(d, ox.data(), pei.data()); };
        if (inten_first) inten(), oxide();
        else oxide(), inten();
        Bytes want = old;
        overlay(want, 1088, a); // 1184..1279 keep their bytes: slot b was not chosen
        overlay(want, 1280, c);
        overlay(want, 1376, e);
        overlay(want, 1472, ox);
        overlay(want, 1568, le<uint16_t>(0xBEEF));
        overlay(want, 1570, pei);
        EXPECT_EQ(contents_after_close(d), want);
    }
}

TEST_F(ResultsFile, ANewFileHoldingOnlyIntenConc) {
    const Bytes a = pattern(96, 1), b = pattern(96, 2), c = pattern(96, 3), e = pattern(96, 4);
    int32_t d = open_new();
    write_dat_inten_conc(d, a.data(), b.data(), c.data(), e.data(), 0x0202, 0);
    Bytes file = contents_after_close(d);
    ASSERT_EQ(file.size(), 1570u);
    EXPECT_EQ(slice(file, 0, 1088), Bytes(1088, 0));
    EXPECT_EQ(slice(file, 1184, 96), Bytes(96, 0));
    EXPECT_EQ(slice(file, 1472, 96), Bytes(96, 0));
}

TEST_F(ResultsFile, ZlistReadsBackAndAShortFileLeavesTheRest) {
    const Bytes z1 = pattern(48, 4), z2 = pattern(48, 5), z3 = pattern(72, 6);
    int32_t d = open_new();
    write_dat_zlist(d, 0x1234, z1.data(), z2.data(), z3.data());
    int16_t count = 0;
    Bytes r1(48), r2(48), r3(72);
    EXPECT_EQ(read_dat_zlist(d, &count, r1.data(), r2.data(), r3.data()), FI_OK);
    EXPECT_EQ(count, 0x1234);
    EXPECT_EQ(r1, z1);
    EXPECT_EQ(r2, z2);
    EXPECT_EQ(r3, z3);
    close_dat(d);

    Bytes image(520, 0x44); // ends inside the second block
    vt::write_file(path, image);
    ASSERT_EQ(open_dat(1, path.c_str(), &d, 1), 1);
    vt::Guarded g0(2), g1(48), g2(48), g3(72);
    EXPECT_EQ(read_dat_zlist(d, static_cast<int16_t *>(g0.data()), g1.data(), g2.data(), g3.data()),
              FI_OK);
    close_dat(d);
    EXPECT_EQ(Bytes(g1.bytes(), g1.bytes() + 48), Bytes(48, 0x44));
    EXPECT_EQ(Bytes(g2.bytes(), g2.bytes() + 24), Bytes(24, 0x44));
    EXPECT_EQ(Bytes(g2.bytes() + 24, g2.bytes() + 48), Bytes(24, 0xC3));
    EXPECT_TRUE(g3.untouched());
}

TEST_F(ResultsFile, RowsFollowTheLastBlockWritten) {
    int32_t d = open_new();
    write_dat_type(d, 1, 2); // ends at 66
    const Bytes row = cells({"a", "b"}, DAT_CELL_SIZE);
    write_results_data(d, 2, row.data());
    write_results_data(d, 2, row.data());
    Bytes file = contents_after_close(d);
    EXPECT_EQ(slice(file, 66, 10), text("a, b\ra, b\r"));
    EXPECT_EQ(file.size(), 76u);
}

TEST_F(ResultsFile, TextModeTranslatesLfButNotTheLoneCr) {
    int32_t d = open_new(0);
    write_dat_det_type(d, 0x0A, 0x0B); // the LF byte becomes CR LF
    const Bytes row = cells({"a\nb"}, DAT_CELL_SIZE);
    write_results_data(d, 1, row.data());
    Bytes want(100, 0);
    overlay(want, 100, {0x0D, 0x0A, 0, 0, 0, 0x0B, 0, 0, 0});
    overlay(want, 109, text("a\r\nb\r"));
    EXPECT_EQ(contents_after_close(d), want);

    // The second slot ends where the next block starts, yet the next block
    // lands at its seek, 1280, not after the slot that its CR made longer
    // (the slot's last byte, pushed to 1280, is overwritten).
    Bytes slot_b(96, 0x20), c(96, 0x31), e(96, 0x32);
    slot_b[10] = 0x0A;
    d = open_new(0);
    write_dat_inten_conc(d, nullptr, slot_b.data(), c.data(), e.data(), 0x0303, 1);
    Bytes file = contents_after_close(d);
    EXPECT_EQ(slice(file, 1280, 96), c);
}

// A Ctrl-Z ends what a text-mode read delivers, and the read request that
// met it stays taken: the file stands at the end of that field, and the
// later fields' reads neither deliver nor move. A row written next lands
// there.
TEST_F(ResultsFile, TextModeReadsStopAtACtrlZAfterTakingTheWholeField) {
    struct Case {
        size_t ctrl_z_at;
        size_t field_end; // of the count (446) or block (448, 496, 544) that holds it
    };
    const Case cases[] = {{447, 448}, {448, 496}, {470, 496}, {495, 496},
                          {496, 544}, {554, 616}, {615, 616}};
    const Bytes row = cells({"ROW"}, DAT_CELL_SIZE);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ctrl_z_at);
        std::filesystem::remove(path);
        Bytes blocks(616, 0);
        blocks[c.ctrl_z_at] = 0x1A;
        int32_t d = open_new(0);
        const uint32_t count = c.ctrl_z_at == 447 ? 0x1A00 : 0;
        write_dat_zlist(d, count, blocks.data() + 448, blocks.data() + 496, blocks.data() + 544);
        int16_t n = 0;
        Bytes a(48), b(48), z(72);
        EXPECT_EQ(read_dat_zlist(d, &n, a.data(), b.data(), z.data()), FI_OK);
        write_results_data(d, 1, row.data());
        Bytes want = blocks;
        overlay(want, c.field_end, text("ROW\r"));
        EXPECT_EQ(contents_after_close(d), want);
    }
}

// A descriptor that is 0, closed, or never handed out reaches no file:
// neither another results file nor anything else the process holds open.
TEST_F(ResultsFile, DescriptorsWithoutAFileWriteNothing) {
    int32_t closed = open_new();
    close_dat(closed);
    std::string other_path = dir.path("other.dat");
    int32_t live = 0;
    ASSERT_EQ(open_dat(1, other_path.c_str(), &live, 0), 0);
    ASSERT_NE(live, closed); // numbers are not reused at once
    const Bytes block = pattern(96, 1);
    const Bytes row = cells({"x"}, DAT_CELL_SIZE);
    std::vector<int32_t> unknown = {0, closed, 1, 2, 3, -1, 0x7FFFFFFF, live + 1000};
    unknown.erase(std::remove(unknown.begin(), unknown.end(), live), unknown.end());
    for (int32_t d : unknown) {
        SCOPED_TRACE(d);
        EXPECT_EQ(write_dat_type(d, 1, 2), FI_OK);
        EXPECT_EQ(write_dat_parm(d, 1, 2, 3, 4, 5, 6, 7), FI_OK);
        EXPECT_EQ(write_dat_xrf_parm(d, 1, 2, 3), FI_OK);
        EXPECT_EQ(write_dat_det_type(d, 1, 2), FI_OK);
        EXPECT_EQ(write_dat_names(d, block.data(), block.data(), block.data()), FI_OK);
        EXPECT_EQ(write_dat_zlist(d, 1, block.data(), block.data(), block.data()), FI_OK);
        EXPECT_EQ(write_dat_label(d, block.data(), block.data()), FI_OK);
        EXPECT_EQ(write_dat_inten_conc(d, block.data(), block.data(), block.data(), block.data(),
                                       1, 0),
                  FI_OK);
        EXPECT_EQ(write_dat_oxide_pei(d, block.data(), block.data()), FI_OK);
        EXPECT_EQ(write_results_data(d, 1, row.data()), FI_OK);
        EXPECT_EQ(write_results_nocr(d, 1, row.data()), FI_OK);
        vt::Guarded count(2), a(48), b(48), c(72);
        EXPECT_EQ(read_dat_zlist(d, static_cast<int16_t *>(count.data()), a.data(), b.data(),
                                 c.data()),
                  FI_OK);
        EXPECT_TRUE(count.untouched() && a.untouched() && b.untouched() && c.untouched());
        close_dat(d); // closes nothing
    }
    close_dat(live);
    EXPECT_EQ(vt::read_file(other_path).size(), 0u);
    EXPECT_EQ(vt::read_file(path).size(), 0u);
}

TEST_F(ResultsFile, DescriptorsServeEveryThread) {
    constexpr int kThreads = 8, kRows = 200;
    // One file per thread, opened in one thread and used and closed in
    // another; and one file that every thread writes rows to at once.
    std::vector<int32_t> own(kThreads);
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        paths.push_back(dir.path("own" + std::to_string(t) + ".dat"));
        ASSERT_EQ(open_dat(1, paths.back().c_str(), &own[t], 0), 0);
    }
    int32_t shared = open_new();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string cell(30, static_cast<char>('A' + t));
            const Bytes row = cells({cell, cell, cell}, DAT_CELL_SIZE);
            for (int k = 0; k < kRows; ++k) {
                write_results_data(own[t], 3, row.data());
                write_results_data(shared, 3, row.data());
            }
            close_dat(own[t]);
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::string cell(30, static_cast<char>('A' + t));
        const std::string line = cell + ", " + cell + ", " + cell + "\r";
        std::string want;
        for (int k = 0; k < kRows; ++k) want += line;
        EXPECT_EQ(vt::read_file(paths[t]), text(want)) << t;
    }
    // Rows on the shared descriptor never mix: each is one whole line.
    Bytes all = contents_after_close(shared);
    ASSERT_EQ(all.size(), size_t{kThreads} * kRows * 95);
    for (size_t at = 0; at < all.size(); at += 95) {
        const char c = static_cast<char>(all[at]);
        const std::string cell(30, c);
        ASSERT_EQ(slice(all, at, 95), text(cell + ", " + cell + ", " + cell + "\r")) << at;
    }
}

// ---- rows ----

struct RowCase {
    const char *name;
    std::vector<std::string> values;
    int32_t count;
    std::string data, nocr;
};

const RowCase kRowCases[] = {
    {"count 0", {"a"}, 0, "\r", ""},
    {"negative count", {"a"}, -3, "\r", ""},
    {"only the low half counts", {"a", "b"}, 0x00010002, "a, b\r", "a, b, "},
    {"0xFFFF is -1", {"a"}, 0xFFFF, "\r", ""},
    {"one cell", {"abc"}, 1, "abc\r", "abc, "},
    {"three cells", {"1", "2", "3"}, 3, "1, 2, 3\r", "1, 2, 3, "},
    {"an empty cell", {"a", "", "b"}, 3, "a, , b\r", "a, , b, "},
    {"only empty cells", {"", ""}, 2, ", \r", ", , "},
};

TEST_F(ResultsFile, RowBytes) {
    for (const RowCase &c : kRowCases) {
        SCOPED_TRACE(c.name);
        const Bytes slots = cells(c.values, DAT_CELL_SIZE);
        int32_t d = open_new();
        EXPECT_EQ(write_results_data(d, c.count, slots.data()), FI_OK);
        EXPECT_EQ(contents_after_close(d), text(c.data));
        d = open_new();
        EXPECT_EQ(write_results_nocr(d, c.count, slots.data()), FI_OK);
        EXPECT_EQ(contents_after_close(d), text(c.nocr));

        const Bytes xrf_slots = cells(c.values, XRF_CSV_CELL_SIZE);
        EXPECT_EQ(write_xrf_csv_data(path.c_str(), 1, c.count, xrf_slots.data()), FI_OK);
        EXPECT_EQ(vt::read_file(path), text(c.data));
    }
}

TEST_F(ResultsFile, NocrCallsClosedByDataGiveOneRow) {
    const Bytes first = cells({"1", "22"}, DAT_CELL_SIZE), second = cells({""}, DAT_CELL_SIZE),
                last = cells({"4444", "5"}, DAT_CELL_SIZE),
                all = cells({"1", "22", "", "4444", "5"}, DAT_CELL_SIZE);
    int32_t d = open_new();
    write_results_nocr(d, 2, first.data());
    write_results_nocr(d, 1, second.data());
    write_results_data(d, 2, last.data());
    const Bytes pieces = contents_after_close(d);
    d = open_new();
    write_results_data(d, 5, all.data());
    EXPECT_EQ(pieces, contents_after_close(d));
    EXPECT_EQ(pieces, text("1, 22, , 4444, 5\r"));
}

// Longer than either row buffer, with cells that fill their slots without a
// NUL: the row is whole, and no cell reads into the next slot.
TEST_F(ResultsFile, LongRowsAndCellsWithoutNul) {
    for (size_t width : {size_t{DAT_CELL_SIZE}, size_t{XRF_CSV_CELL_SIZE}}) {
        SCOPED_TRACE(width);
        const int count = width == DAT_CELL_SIZE ? 10 : 120; // > 127 and > 14999 characters
        std::vector<std::string> values;
        std::string want;
        for (int i = 0; i < count; ++i) {
            values.push_back(std::string(width, static_cast<char>('a' + i % 26)));
            want += values.back() + (i + 1 < count ? ", " : "\r");
        }
        Bytes slots = cells(values, width); // exactly count slots: ASan sees a read past them
        if (width == DAT_CELL_SIZE) {
            int32_t d = open_new();
            write_results_data(d, count, slots.data());
            EXPECT_EQ(contents_after_close(d), text(want));
        } else {
            EXPECT_EQ(write_xrf_csv_data(path.c_str(), 1, count, slots.data()), FI_OK);
            EXPECT_EQ(vt::read_file(path), text(want));
        }
    }
}

TEST_F(ResultsFile, XrfCsvCreatesOrAppends) {
    const Bytes one = cells({"Fe", "12.5"}, XRF_CSV_CELL_SIZE);
    const Bytes two = cells({"Si"}, XRF_CSV_CELL_SIZE);
    EXPECT_EQ(write_xrf_csv_data(path.c_str(), 0, 2, one.data()), FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(path));
    vt::write_file(path, text("old contents"));
    EXPECT_EQ(write_xrf_csv_data(path.c_str(), 0, 2, one.data()), FI_OK);
    EXPECT_EQ(write_xrf_csv_data(path.c_str(), 0x100, 1, two.data()), FI_OK); // low byte: append
    EXPECT_EQ(vt::read_file(path), text("old contentsFe, 12.5\rSi\r"));
    EXPECT_EQ(write_xrf_csv_data(path.c_str(), 1, 1, two.data()), FI_OK);
    EXPECT_EQ(vt::read_file(path), text("Si\r"));
    EXPECT_EQ(write_xrf_csv_data(dir.path("no/such/dir/x.csv").c_str(), 1, 1, two.data()),
              FI_OPEN_FAILED);
}

} // namespace
