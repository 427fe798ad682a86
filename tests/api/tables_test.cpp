// The energy table with its numbering from the map, the oxide and pei
// tables, and the extended-scan parameter file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

// Checks the energy, oxide, pei and extended-scan files by writing records, comparing raw slices
// of the file and reading the records back. Byte patterns with different seeds mark where data
// came from, and preset or guarded buffers show what a reader left alone. In the energy table a
// record's number is not stored with its body: the reader rebuilds it from the map. The energy,
// oxide and pei writers need an existing file, while the extended-scan reader makes a default file
// when there is none.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
    return b;
}
// Returns an empty result when the image is too short, so a comparison with real data fails
// instead of reading past the end.
Bytes slice(const Bytes &image, size_t at, size_t width) {
    if (image.size() < at + width) return {};
    return Bytes(image.begin() + at, image.begin() + at + width);
}
// A record starts with its number as a float, so record j has it at j * width; with a width of
// 120, record 1 is read at byte 120. The copy avoids any demand on alignment.
float number_of(const Bytes &records, size_t width, size_t j) {
    float f;
    std::memcpy(&f, records.data() + j * width, 4);
    return f;
}

// The path names a file that does not exist until a test or a creator makes it.
class Tables : public ::testing::Test {
protected:
    vt::TempDir dir;
    std::string path = dir.path("table.bin");
};

// ---- energy table ----

struct Energy {
    int16_t count = 0;
    // Indexed from 0, while the numbers the reader gives out start at 1: map[5] stands for number
    // 6.
    std::vector<int16_t> map = std::vector<int16_t>(ENG_MAX_ENTRIES, 0);
    // Room for the full table, since the reader may fill up to ENG_MAX_ENTRIES records whatever
    // the test expects.
    Bytes a = Bytes(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE, 0);
    Bytes b = Bytes(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE, 0);
};

// Entries with a body pattern of their own; number fields left as garbage
// that the writer must not store.
Energy entries(std::vector<int> present_elements, std::vector<int16_t> absent = {}) {
    Energy e;
    // Gives a value from 1 to 3, as a positive value marks an entry as present: index 5 gets 3 and
    // index 25 gets 2.
    for (int i : present_elements) e.map[i] = 1 + i % 3;
    // These values fill the map from index 0 on, so the list must end before the first present
    // index or it would overwrite that entry.
    for (size_t k = 0; k < absent.size(); ++k) e.map[k] = absent[k];
    // Counts the present entries alone; the absent values do not add to it.
    e.count = static_cast<int16_t>(present_elements.size());
    e.a = pattern(e.a.size(), 3);
    e.b = pattern(e.b.size(), 5);
    return e;
}

TEST_F(Tables, EnergyEntriesAreNumberedFromTheMap) {
    // Elements 5 and 25 present; -1 and 0 elsewhere mean absent.
    Energy written = entries({5, 25}, {-1, 0, -32768});
    vt::write_file(path, Bytes(16, 0xEE));
    ASSERT_EQ(write_eng_table(1, path.c_str(), &written.count, written.map.data(),
                              written.a.data(), written.b.data()),
              FI_OK);
    Bytes file = vt::read_file(path);
    // The bodies start at 240 and take 196 bytes each, 116 from record A and 80 from record B. The
    // 4-byte number at the front of either record is left out.
    ASSERT_EQ(file.size(), 240u + 2 * 196);
    EXPECT_EQ(vt::get<uint32_t>(file, 0), vt::bits(FORMAT_VERSION));
    EXPECT_EQ(vt::get<uint32_t>(file, 4), vt::bits(FORMAT_VERSION)); // not the 0xEE it held
    EXPECT_EQ(slice(file, 10, 6), Bytes(6, 0xEE)); // the unused bytes are not written
    // The bodies alone, without their numbers.
    EXPECT_EQ(slice(file, 240, 116), slice(written.a, 4, 116));
    EXPECT_EQ(slice(file, 356, 80), slice(written.b, 4, 80));
    // The second pair starts at 240 + 196 = 436. In memory its bodies lie at 120 + 4 and 84 + 4,
    // behind the numbers.
    EXPECT_EQ(slice(file, 436, 116), slice(written.a, 124, 116));
    EXPECT_EQ(slice(file, 552, 80), slice(written.b, 88, 80));

    Energy read;
    ASSERT_EQ(read_eng_table(0, path.c_str(), &read.count, read.map.data(), read.a.data(),
                             read.b.data()),
              FI_OK);
    EXPECT_EQ(read.count, 2);
    // The absent values -1, 0 and -32768 come back as they were written, not reduced to a single
    // mark.
    EXPECT_EQ(read.map, written.map);
    for (size_t j : {0u, 1u}) {
        // Indexes 5 and 25 of the map give the numbers 6 and 26, in rising order of the map.
        const float number = j == 0 ? 6.0f : 26.0f;
        EXPECT_EQ(number_of(read.a, ENG_RECORD_A_SIZE, j), number);
        EXPECT_EQ(number_of(read.b, ENG_RECORD_B_SIZE, j), number);
        EXPECT_EQ(slice(read.a, j * 120 + 4, 116), slice(written.a, j * 120 + 4, 116));
        EXPECT_EQ(slice(read.b, j * 84 + 4, 80), slice(written.b, j * 84 + 4, 80));
    }
    EXPECT_EQ(slice(read.a, 240, 120), Bytes(120, 0)); // no third record
}

TEST_F(Tables, EnergyCountZeroAndBadFiles) {
    Energy none = entries({});
    vt::write_file(path, Bytes(8, 0));
    ASSERT_EQ(write_eng_table(1, path.c_str(), &none.count, none.map.data(), none.a.data(),
                              none.b.data()),
              FI_OK);
    // With no bodies the file ends where the map does, 20 + 100 * 2, and is not filled up to 240.
    EXPECT_EQ(vt::read_file(path).size(), 220u);
    vt::Guarded count(2), map(200), a(ENG_RECORD_A_SIZE), b(ENG_RECORD_B_SIZE);
    ASSERT_EQ(read_eng_table(1, path.c_str(), static_cast<int16_t *>(count.data()),
                             static_cast<int16_t *>(map.data()), a.data(), b.data()),
              FI_OK);
    EXPECT_EQ(vt::get<int16_t>(Bytes(count.bytes(), count.bytes() + 2), 0), 0);
    EXPECT_TRUE(a.untouched() && b.untouched());

    // Below 0.02: nothing delivered. Missing: nothing created by either.
    vt::write_file(path, vt::image_with_version(0.01f, 2000, 0x01));
    vt::Guarded c2(2), m2(200), a2(ENG_RECORD_A_SIZE), b2(ENG_RECORD_B_SIZE);
    EXPECT_EQ(read_eng_table(1, path.c_str(), static_cast<int16_t *>(c2.data()),
                             static_cast<int16_t *>(m2.data()), a2.data(), b2.data()),
              FI_BAD_VERSION);
    EXPECT_TRUE(c2.untouched() && m2.untouched() && a2.untouched() && b2.untouched());
    const std::string missing = dir.path("missing.eng");
    EXPECT_EQ(read_eng_table(1, missing.c_str(), static_cast<int16_t *>(c2.data()),
                             static_cast<int16_t *>(m2.data()), a2.data(), b2.data()),
              FI_OPEN_FAILED);
    EXPECT_EQ(write_eng_table(1, missing.c_str(), &none.count, none.map.data(), none.a.data(),
                              none.b.data()),
              FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(missing));
}

// A count the map does not back, or beyond what the format holds: the
// records past the map's numbers get 0.0, and never more than 100 are
// filled, however many bodies the file holds.
TEST_F(Tables, EnergyCountBeyondTheMap) {
    // Holds 150 complete bodies, so a reader that trusted the count of 150 would find data for
    // each of them.
    Bytes image = vt::image_with_version(FORMAT_VERSION, 240 + 150 * 196, 0);
    vt::put<int16_t>(image, 8, 150);
    // Index 9 lies at byte 38 and stands for number 10.
    vt::put<int16_t>(image, 20 + 2 * 9, 1); // only entry 10 present
    // The value rises by one every 196 bytes, so the same position in the next body differs by 1.
    // The highest value is 151, which fits a byte.
    for (size_t i = 240; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i / 196);
    vt::write_file(path, image);
    // The buffers end exactly after 100 records, so a 101st would hit the guards.
    vt::Guarded count(2), map(200), a(ENG_MAX_ENTRIES * ENG_RECORD_A_SIZE),
        b(ENG_MAX_ENTRIES * ENG_RECORD_B_SIZE);
    ASSERT_EQ(read_eng_table(1, path.c_str(), static_cast<int16_t *>(count.data()),
                             static_cast<int16_t *>(map.data()), a.data(), b.data()),
              FI_OK);
    EXPECT_TRUE(a.guards_intact() && b.guards_intact());
    Bytes ra(a.bytes(), a.bytes() + a.size()), rb(b.bytes(), b.bytes() + b.size());
    EXPECT_EQ(number_of(ra, ENG_RECORD_A_SIZE, 0), 10.0f);
    EXPECT_EQ(number_of(rb, ENG_RECORD_B_SIZE, 0), 10.0f);
    EXPECT_EQ(number_of(ra, ENG_RECORD_A_SIZE, 1), 0.0f);
    EXPECT_EQ(number_of(rb, ENG_RECORD_B_SIZE, 99), 0.0f);
    // Record 99 has no entry in the map and gets the number 0.0, yet its body is still taken from
    // the file.
    EXPECT_EQ(slice(ra, 99 * 120 + 4, 116), slice(image, 240 + 99 * 196, 116));
    EXPECT_EQ(slice(rb, 99 * 84 + 4, 80), slice(image, 240 + 99 * 196 + 116, 80));
}

// A count above the table's size, as a damaged file gives it back: the
// count is stored as given, but no more bodies are taken from the caller's
// arrays than read_eng_table fills.
TEST_F(Tables, EnergyWriterTakesAtMostTheTable) {
    // Room for 120 bodies, 20 more than the table has, so that writing past the hundredth would
    // show in the 0xEE bytes.
    Bytes before = vt::image_with_version(FORMAT_VERSION, 240 + 120 * 196, 0xEE);
    vt::write_file(path, before);
    Energy written = entries({0, 1, 2});
    vt::Guarded a(written.a.size()), b(written.b.size());
    std::memcpy(a.data(), written.a.data(), a.size());
    std::memcpy(b.data(), written.b.data(), b.size());
    const int16_t count = 30000;
    ASSERT_EQ(write_eng_table(1, path.c_str(), &count, written.map.data(), a.data(), b.data()), FI_OK);
    Bytes image = vt::read_file(path);
    EXPECT_EQ(vt::get<int16_t>(image, 8), 30000);
    // The map marks three entries, but the writer goes by the count, limited to 100, and so stores
    // body 99 as well.
    EXPECT_EQ(slice(image, 240 + 99 * 196, 116), slice(written.a, 99 * 120 + 4, 116));
    EXPECT_EQ(slice(image, 240 + 100 * 196, 20 * 196), slice(before, 240 + 100 * 196, 20 * 196));
    EXPECT_EQ(image.size(), before.size());
}

TEST_F(Tables, EnergyShortFileLeavesWhatItLacks) {
    Energy written = entries({0, 1, 2});
    vt::write_file(path, Bytes(8, 0));
    write_eng_table(1, path.c_str(), &written.count, written.map.data(), written.a.data(),
                    written.b.data());
    Bytes file = vt::read_file(path);
    // Cuts the file at 486: the first pair is complete, and 50 of the 116 bytes of the second body
    // A remain.
    file.resize(240 + 196 + 50); // the second body A ends early
    vt::write_file(path, file);
    Energy read;
    std::fill(read.a.begin(), read.a.end(), 0xC3);
    std::fill(read.b.begin(), read.b.end(), 0xC3);
    ASSERT_EQ(read_eng_table(1, path.c_str(), &read.count, read.map.data(), read.a.data(),
                             read.b.data()),
              FI_OK);
    // The third record has no body left in the file but still gets its number, because the map is
    // intact.
    EXPECT_EQ(number_of(read.a, 120, 2), 3.0f);
    EXPECT_EQ(slice(read.a, 120 + 4, 50), slice(written.a, 120 + 4, 50));
    // The 50 bytes present fill positions 4 to 53 of the record; the other 66 keep the caller's
    // content.
    EXPECT_EQ(slice(read.a, 120 + 54, 66), Bytes(66, 0xC3));
    EXPECT_EQ(slice(read.b, 84 + 4, 80), Bytes(80, 0xC3));
}

// ---- oxide and pei tables ----

TEST_F(Tables, OxideTable) {
    ASSERT_EQ(create_oxide(1, path.c_str(), 0x01020304u), FI_OK);
    const Bytes table = pattern(OXIDE_TABLE_SIZE, 9);
    ASSERT_EQ(write_oxide_table(1, path.c_str(), table.data()), FI_OK);
    Bytes file = vt::read_file(path);
    ASSERT_EQ(file.size(), 464u);
    EXPECT_EQ(vt::get<uint32_t>(file, 4), 0x01020304u);
    // Bytes 8 to 63 stay zero when the table is written.
    EXPECT_EQ(slice(file, 8, 56), Bytes(56, 0));
    Bytes got(OXIDE_TABLE_SIZE);
    EXPECT_EQ(read_oxide_table(1, path.c_str(), got.data()), FI_OK);
    EXPECT_EQ(got, table);

    // The writer judges no version; the reader does.
    vt::put(file, 0, 0.01f);
    vt::write_file(path, file);
    // The write succeeds and leaves the version at 0.01, so FI_OK from the writer does not mean
    // that the reader will accept the file.
    EXPECT_EQ(write_oxide_table(1, path.c_str(), table.data()), FI_OK);
    EXPECT_EQ(vt::get<float>(vt::read_file(path), 0), 0.01f);
    vt::Guarded g(OXIDE_TABLE_SIZE);
    EXPECT_EQ(read_oxide_table(1, path.c_str(), g.data()), FI_BAD_VERSION);
    EXPECT_TRUE(g.untouched());
    EXPECT_EQ(write_oxide_table(1, dir.path("missing").c_str(), table.data()), FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(dir.path("missing")));
}

struct Pei {
    float a = 0;
    // Kept as raw words, so that a bit pattern that is no ordinary float survives a round trip.
    uint32_t b = 0, c = 0;
    Bytes block = Bytes(PEI_BLOCK_SIZE, 0);
    std::vector<float> values = std::vector<float>(PEI_VALUES, 0.0f);
};

fi_status read_pei(const std::string &path, Pei &p) {
    return read_pei_table(1, path.c_str(), &p.a, &p.b, &p.c, p.block.data(), p.values.data());
}

TEST_F(Tables, PeiDefaultsAndRoundTrip) {
    ASSERT_EQ(create_pei(1, path.c_str(), 0xCAFEF00Du), FI_OK);
    Bytes file = vt::read_file(path);
    ASSERT_EQ(file.size(), size_t{PEI_DEFAULT_FILE_SIZE});
    EXPECT_EQ(vt::get<uint32_t>(file, 0), vt::bits(FORMAT_VERSION));
    EXPECT_EQ(vt::get<uint32_t>(file, 4), 0xCAFEF00Du);
    Pei p;
    // Presets that differ from the defaults, so the values checked below must have come from the
    // file.
    p.a = -1;
    p.b = p.c = 0x55555555;
    std::fill(p.block.begin(), p.block.end(), 0x66);
    ASSERT_EQ(read_pei(path, p), FI_OK);
    EXPECT_EQ(p.a, 15.0f);
    EXPECT_EQ(p.b, 0u);
    EXPECT_EQ(p.c, 0u);
    EXPECT_EQ(p.block, Bytes(PEI_BLOCK_SIZE, 0));
    EXPECT_EQ(p.values, std::vector<float>(PEI_VALUES, 1.0f));

    Pei w;
    // As a float, 0x7FA00001 would be a signalling NaN, whose bits can change when it is handled
    // as a float and which is not equal to itself. An integer comparison shows any changed bit.
    w.a = 2.5f, w.b = 0x7FA00001u, w.c = 3;
    w.block = pattern(PEI_BLOCK_SIZE, 1);
    // Eighths of small integers are exact in binary, so comparing for equality is sound.
    for (size_t i = 0; i < PEI_VALUES; ++i) w.values[i] = static_cast<float>(i) / 8;
    ASSERT_EQ(write_pei_table(1, path.c_str(), &w.a, &w.b, &w.c, w.block.data(), w.values.data()),
              FI_OK);
    Pei r;
    ASSERT_EQ(read_pei(path, r), FI_OK);
    EXPECT_EQ(r.a, w.a);
    EXPECT_EQ(r.b, w.b);
    EXPECT_EQ(r.c, w.c);
    EXPECT_EQ(r.block, w.block);
    EXPECT_EQ(r.values, w.values);
}

TEST_F(Tables, PeiCreatorKeepsTheBytesItDoesNotWrite) {
    const Bytes old = pattern(2000, 42);
    vt::write_file(path, old);
    ASSERT_EQ(create_pei(1, path.c_str(), 7), FI_OK);
    Bytes file = vt::read_file(path);
    ASSERT_EQ(file.size(), 2000u);
    // The four slices compared here are the parts that must survive. That leaves 0 to 7, 64 to 75,
    // 128 to 207 and 256 to 1215 for the creator to write.
    EXPECT_EQ(slice(file, 8, 56), slice(old, 8, 56));
    EXPECT_EQ(slice(file, 76, 52), slice(old, 76, 52));
    EXPECT_EQ(slice(file, 208, 48), slice(old, 208, 48));
    EXPECT_EQ(slice(file, 1216, 784), slice(old, 1216, 784));
    Pei p;
    EXPECT_EQ(read_pei_table(1, dir.path("missing").c_str(), &p.a, &p.b, &p.c, p.block.data(),
                             p.values.data()),
              FI_OPEN_FAILED);
    EXPECT_EQ(write_pei_table(1, dir.path("missing").c_str(), &p.a, &p.b, &p.c, p.block.data(),
                              p.values.data()),
              FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(dir.path("missing")));
}

// ---- extended-scan parameters ----

Bytes default_extscan(float a, uint32_t b) {
    Bytes r(EXTSCAN_RECORD_SIZE, 0);
    // Eight bytes are the seven letters and the NUL; bytes 8 to 11 stay zero, and the version
    // follows at 12, not at 0 as in the other tables.
    std::memcpy(r.data(), "ExtScan", 8);
    vt::put(r, 12, 0.2f);
    vt::put(r, 16, a);
    vt::put(r, 20, b);
    vt::put<int32_t>(r, 44, 1);
    return r;
}

TEST_F(Tables, ExtscanIsMadeOnFirstRead) {
    // Preset to 0xC3, so the zero bytes of the default record must really be delivered.
    Bytes got(EXTSCAN_RECORD_SIZE, 0xC3);
    ASSERT_EQ(read_extscan_params(1, path.c_str(), got.data()), FI_OK);
    EXPECT_EQ(got, default_extscan(3.2f, 0));
    EXPECT_EQ(vt::read_file(path), default_extscan(3.2f, 0));
    EXPECT_EQ(vt::get<uint32_t>(got, 12), 0x3E4CCCCDu);
    // The reader cannot make the default file without its directory, so the failed creation is
    // reported as a failed open.
    EXPECT_EQ(read_extscan_params(1, dir.path("no/such/dir/x.prm").c_str(), got.data()),
              FI_OPEN_FAILED);

    // The file exists by now: this creator replaces its content, whereas the reader would have
    // kept it.
    ASSERT_EQ(create_def_extscan_prms(1, path.c_str(), -7.5f, 0xFFFFFFFFu), FI_OK);
    EXPECT_EQ(vt::read_file(path), default_extscan(-7.5f, 0xFFFFFFFFu));
}

TEST_F(Tables, ExtscanVersionAtTwelveAndShortFiles) {
    // The version decides, not the signature.
    Bytes signed_old = default_extscan(1, 2);
    vt::put(signed_old, 12, 0.01f);
    vt::write_file(path, signed_old);
    vt::Guarded g(EXTSCAN_RECORD_SIZE);
    EXPECT_EQ(read_extscan_params(1, path.c_str(), g.data()), FI_BAD_VERSION);
    EXPECT_TRUE(g.untouched());
    // The file ends exactly where the version would begin. It is judged as a bad file, not as a
    // missing one to be made anew.
    vt::write_file(path, Bytes(12, 0x20)); // no version at all
    EXPECT_EQ(read_extscan_params(1, path.c_str(), g.data()), FI_BAD_VERSION);
    EXPECT_TRUE(g.untouched());

    // The pattern puts other bytes where the signature belongs; the version of 0.2 alone gets the
    // file accepted.
    Bytes unsigned_file = pattern(EXTSCAN_RECORD_SIZE, 1);
    vt::put(unsigned_file, 12, 0.2f);
    vt::write_file(path, unsigned_file);
    Bytes got(EXTSCAN_RECORD_SIZE);
    EXPECT_EQ(read_extscan_params(1, path.c_str(), got.data()), FI_OK);
    EXPECT_EQ(got, unsigned_file);

    // Bytes a short file lacks arrive as zero.
    Bytes short_file = slice(unsigned_file, 0, 16);
    vt::write_file(path, short_file);
    // The preset shows that the missing bytes are set to zero, unlike in the energy reader, which
    // leaves them as the caller had them.
    std::fill(got.begin(), got.end(), 0xC3);
    EXPECT_EQ(read_extscan_params(1, path.c_str(), got.data()), FI_OK);
    short_file.resize(EXTSCAN_RECORD_SIZE, 0);
    EXPECT_EQ(got, short_file);
}

TEST_F(Tables, ExtscanWriteAndReadBack) {
    Bytes record = pattern(EXTSCAN_RECORD_SIZE, 3);
    // The reader judges these four bytes, so the pattern must give way to a version it accepts;
    // 0.3, above the default of 0.2, passes.
    vt::put(record, 12, 0.3f);
    // Unlike the reader, the writer does not make a missing file.
    EXPECT_EQ(write_extscan_params(1, path.c_str(), record.data()), FI_OPEN_FAILED);
    EXPECT_FALSE(vt::file_exists(path));
    vt::write_file(path, Bytes(2000, 0x11));
    ASSERT_EQ(write_extscan_params(1, path.c_str(), record.data()), FI_OK);
    Bytes file = vt::read_file(path);
    // The record replaces only the start of the file; the length of 2000 is kept.
    EXPECT_EQ(file.size(), 2000u);
    Bytes got(EXTSCAN_RECORD_SIZE);
    ASSERT_EQ(read_extscan_params(1, path.c_str(), got.data()), FI_OK);
    EXPECT_EQ(got, record);
}

} // namespace
