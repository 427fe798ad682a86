// The SEM parameter file: the default record in its four cases, the reader
// that lays down a missing or short file and upgrades older records in
// memory only, and the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace {

using vt::Bytes;

void set_drive(const char *value) {
#ifdef _WIN32
    SetEnvironmentVariableA("VORUFI_DRIVE_C", value);
#else
    if (value)
        setenv("VORUFI_DRIVE_C", value, 1);
    else
        unsetenv("VORUFI_DRIVE_C");
#endif
}

// A drive C of its own for each test: the hardware settings file and the
// microscope data file are there or not, as the test says.
class SemFile : public ::testing::Test {
protected:
    void SetUp() override { set_drive(drive.path("").c_str()); }
    void TearDown() override { set_drive(nullptr); }

    void analyzer_type(const std::string &line) {
        std::filesystem::create_directories(drive.path("voru32/sys"));
        const std::string text = "[Analyzer 1]\n" + line + "\n";
        vt::write_file(drive.path("voru32/sys/tnhw32.ini"), Bytes(text.begin(), text.end()));
    }
    void microscope_data_file() {
        std::filesystem::create_directories(drive.path("XL/MC"));
        const std::string text = "MD_WORKDIST_EUC 10.0\n";
        vt::write_file(drive.path("XL/MC/MD.TXT"), Bytes(text.begin(), text.end()));
    }

    vt::TempDir drive;
    vt::TempDir dir;
    std::string path = dir.path("sem.prm");
};

struct Pairs {
    int32_t p1_low, p1_high, p2_low, p2_high, p3_low, p3_high, p4_high, p4_low;
};

// The default record as the file holds it.
Bytes expected_record(const Pairs &p, bool data_file, uint32_t value_a, uint32_t value_b) {
    Bytes r(SEM_RECORD_SIZE, 0);
    std::memcpy(r.data(), "ZEZIDA32", 8);
    vt::put(r, 12, 0.55f);
    vt::put(r, 16, value_a);
    vt::put(r, 20, value_b);
    const int32_t head[] = {500,       500,        65536,     51200,      0,         p.p1_low,
                            p.p1_high, p.p2_low,   p.p2_high, p.p3_low,   p.p3_high, 1,
                            1,         0};
    for (size_t i = 0; i < std::size(head); ++i) vt::put(r, 24 + 4 * i, head[i]);
    for (size_t i = 0; i < 16; ++i) vt::put<int32_t>(r, 80 + 4 * i, data_file ? 0 : 1);
    vt::put<int32_t>(r, 144, data_file ? 0 : 1);
    vt::put(r, 148, p.p4_high);
    vt::put(r, 152, p.p4_low);
    vt::put(r, 156, 128.0f);
    vt::put(r, 160, 100.0f);
    return r;
}

struct DefaultCase {
    const char *name;
    const char *ini_line; // null: no hardware settings file
    bool data_file;
    Pairs pairs;
};

const DefaultCase kDefaultCases[] = {
    {"no settings file, no data file", nullptr, false, {0, 16000, 0, 16000, 2500, 6000, 0, 0}},
    {"type 1, no data file", "AnalyzerType=1", false, {0, 16000, 0, 16000, 2500, 6000, 0, 0}},
    {"type 2, no data file", "AnalyzerType=2", false,
     {-1000, 10000, -1000, 9300, -25000, 2800, 2400, -15000}},
    {"type 1, data file", nullptr, true,
     {-1808, 13857, -983, 19586, 12431, 20339, 20339, 12431}},
    {"type 2, data file", "analyzertype=2", true,
     {-808, 9857, -983, 12586, -20766, 12339, 12339, -20766}},
};

TEST_F(SemFile, DefaultRecordOfEachCaseByteForByte) {
    for (const DefaultCase &c : kDefaultCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(drive.path("voru32"));
        std::filesystem::remove_all(drive.path("XL"));
        if (c.ini_line) analyzer_type(c.ini_line);
        if (c.data_file) microscope_data_file();
        std::filesystem::remove(path);
        // A signalling-NaN pattern shows the creator values are kept raw.
        ASSERT_EQ(create_def_sem(1, path.c_str(), 0x7FA00001u, 0xDEADBEEFu), FI_OK);
        EXPECT_EQ(vt::read_file(path), expected_record(c.pairs, c.data_file, 0x7FA00001u, 0xDEADBEEFu));
    }
}

// Only a file that opens counts: a directory of that name is no data file.
TEST_F(SemFile, AnUnopenableDataFileCountsAsAbsent) {
    std::filesystem::create_directories(drive.path("XL/MC/MD.TXT"));
    ASSERT_EQ(create_def_sem(1, path.c_str(), 0, 0), FI_OK);
    EXPECT_EQ(vt::read_file(path), expected_record(kDefaultCases[0].pairs, false, 0, 0));
}

TEST_F(SemFile, CreatorKeepsWhatLiesPastTheRecord) {
    vt::write_file(path, Bytes(2000, 0xEE));
    ASSERT_EQ(create_def_sem(1, path.c_str(), 1, 2), FI_OK);
    Bytes file = vt::read_file(path);
    ASSERT_EQ(file.size(), 2000u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + SEM_RECORD_SIZE),
              expected_record(kDefaultCases[0].pairs, false, 1, 2));
    EXPECT_EQ(Bytes(file.begin() + SEM_RECORD_SIZE, file.end()), Bytes(2000 - SEM_RECORD_SIZE, 0xEE));
    EXPECT_EQ(create_def_sem(1, dir.path("no/such/dir/sem.prm").c_str(), 1, 2), FI_OPEN_FAILED);
}

TEST_F(SemFile, MissingOrShortFileIsLaidDownAndRead) {
    const Bytes recreated = expected_record(kDefaultCases[0].pairs, false, vt::bits(3.2f), 0);
    for (size_t size : {size_t{0}, size_t{100}, size_t{SEM_RECORD_SIZE - 1}, size_t{~0u}}) {
        SCOPED_TRACE(size);
        std::filesystem::remove(path);
        if (size != ~0u) vt::write_file(path, Bytes(size, 0x41)); // ~0u: no file at all
        vt::Guarded record(SEM_RECORD_SIZE);
        ASSERT_EQ(read_sem_params(1, path.c_str(), record.data()), FI_OK);
        EXPECT_EQ(Bytes(record.bytes(), record.bytes() + SEM_RECORD_SIZE), recreated);
        EXPECT_EQ(vt::read_file(path), recreated);
        EXPECT_TRUE(record.guards_intact());
    }
}

TEST_F(SemFile, ReadFailsWhenTheFileCannotBeMade) {
    vt::Guarded record(SEM_RECORD_SIZE);
    EXPECT_EQ(read_sem_params(1, dir.path("no/such/dir/sem.prm").c_str(), record.data()),
              FI_OPEN_FAILED);
    EXPECT_TRUE(record.untouched());
#ifndef _WIN32
    // Opens and accepts the default record, yet never holds one: made once,
    // then a failure rather than another round.
    EXPECT_EQ(read_sem_params(1, "/dev/null", record.data()), FI_OPEN_FAILED);
    EXPECT_TRUE(record.untouched());
#endif
}

// A stored record with every byte distinct from its defaults.
Bytes stored_record(float version) {
    Bytes r(SEM_RECORD_SIZE);
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i * 7 + 1);
    vt::put(r, 12, version);
    return r;
}

TEST_F(SemFile, OlderRecordsAreBroughtUpToDateInMemoryOnly) {
    struct Case {
        float version;
        bool fourth_pair_filled, floats_filled;
    };
    for (const Case &c : {Case{0.51f, true, true}, Case{0.52f, true, true},
                          Case{std::nextafter(0.54f, 0.0f), true, true}, Case{0.54f, false, true},
                          Case{0.55f, false, false}, Case{5.0f, false, false}}) {
        SCOPED_TRACE(c.version);
        const Bytes stored = stored_record(c.version);
        vt::write_file(path, stored);
        Bytes want = stored;
        if (c.fourth_pair_filled) {
            vt::put<int32_t>(want, 144, 1);
            vt::put(want, 148, vt::get<int32_t>(stored, 64));
            vt::put(want, 152, vt::get<int32_t>(stored, 60));
        }
        if (c.floats_filled) {
            vt::put(want, 12, 0.55f);
            vt::put(want, 156, 128.0f);
            vt::put(want, 160, 100.0f);
        }
        Bytes got(SEM_RECORD_SIZE);
        ASSERT_EQ(read_sem_params(1, path.c_str(), got.data()), FI_OK);
        EXPECT_EQ(got, want);
        EXPECT_EQ(vt::read_file(path), stored);
    }
}

TEST_F(SemFile, RecordsBelowTheMinimumAreRejectedUntouched) {
    for (float v : {0.50f, std::nextafter(0.51f, 0.0f), 0.01f, 0.0f,
                    std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(v);
        const Bytes stored = stored_record(v);
        vt::write_file(path, stored);
        vt::Guarded record(SEM_RECORD_SIZE);
        EXPECT_EQ(read_sem_params(1, path.c_str(), record.data()), FI_BAD_VERSION);
        EXPECT_TRUE(record.untouched());
        EXPECT_EQ(vt::read_file(path), stored);
    }
}

// Text mode delivers a record holding CR LF pairs short; it is a stored
// record all the same and must not be replaced by defaults.
TEST_F(SemFile, TextModeShortReadKeepsTheStoredRecord) {
    Bytes stored = stored_record(0.55f);
    for (size_t i = 16; i < stored.size(); ++i)
        if (stored[i] == 0x0D || stored[i] == 0x0A || stored[i] == 0x1A) stored[i] = 0x20;
    stored[200] = 0x0D, stored[201] = 0x0A;
    stored[500] = 0x1A; // Ctrl-Z ends a text-mode read
    vt::write_file(path, stored);
    Bytes got(SEM_RECORD_SIZE, 0xC3);
    ASSERT_EQ(read_sem_params(0, path.c_str(), got.data()), FI_OK);
    EXPECT_EQ(vt::read_file(path), stored);
    // What arrived (the bytes before 200, one LF for the pair, the bytes up
    // to the Ctrl-Z), then zeros.
    Bytes want(stored.begin(), stored.begin() + 200);
    want.push_back(0x0A);
    want.insert(want.end(), stored.begin() + 202, stored.begin() + 500);
    want.resize(SEM_RECORD_SIZE, 0);
    EXPECT_EQ(got, want);
}

TEST_F(SemFile, WriterCreatesAndStoresTheRecordAsGiven) {
    Bytes record = stored_record(0.52f);
    record[0] = 0x0A; // binary_mode is not used: no text translation
    ASSERT_EQ(write_sem_params(0, path.c_str(), record.data()), FI_OK);
    EXPECT_EQ(vt::read_file(path), record);
    // Over a longer file: the record at 0, nothing truncated.
    vt::write_file(path, Bytes(3000, 0x11));
    ASSERT_EQ(write_sem_params(1, path.c_str(), record.data()), FI_OK);
    Bytes file = vt::read_file(path);
    ASSERT_EQ(file.size(), 3000u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + SEM_RECORD_SIZE), record);
    EXPECT_EQ(write_sem_params(1, dir.path("no/such/dir/sem.prm").c_str(), record.data()),
              FI_OPEN_FAILED);
#ifndef _WIN32
    // Unlike the other writers, this one reports a write that fails.
    EXPECT_EQ(write_sem_params(1, "/dev/full", record.data()), FI_OPEN_FAILED);
#endif
}

} // namespace
