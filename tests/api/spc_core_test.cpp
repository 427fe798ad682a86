// The spectrum file core: header, channel data, parameters, channel export.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <filesystem>
#include <algorithm>
#include <string>
#include <thread>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

// Each test has its own directory, and path doubles as the name that create_spc stores inside the
// file, which lets tests use it to see whether the name field was damaged.
struct Spectrum : ::testing::Test {
    vt::TempDir dir;
    std::string path = dir.path("s.spc");
    // A failed ASSERT in here ends this helper only; the calling test carries on and fails at its
    // own checks. The three patterns differ so that swapped header words show.
    void create() {
        uint32_t b = 0xBBBBBBBBu, c = 0xCCCCCCCCu;
        ASSERT_EQ(create_spc(1, path.c_str(), 0xAAAAAAAAu, &b, &c), FI_OK);
    }
    // A spectrum image of the given version, large enough for every field.
    void write_image(float version, size_t size = 21000) {
        // The default size reaches past the farthest field used here, the float at 20736.
        vt::write_file(path, vt::image_with_version(version, size));
    }
};

TEST_F(Spectrum, CreateLaysDownHeaderAndName) {
    create();
    Bytes image = vt::read_file(path);
    // The file ends with the name's terminating zero and is not filled up to the end of the name
    // field.
    ASSERT_EQ(image.size(), 20224 + path.size() + 1);
    EXPECT_EQ(vt::get<uint32_t>(image, 0), vt::bits(FORMAT_VERSION));
    EXPECT_EQ(vt::get<uint32_t>(image, 4), 0xAAAAAAAAu);
    EXPECT_EQ(vt::get<uint32_t>(image, 8), 0xBBBBBBBBu);
    EXPECT_EQ(vt::get<uint32_t>(image, 12), 0xCCCCCCCCu);
    for (size_t i = 16; i < 20224; ++i) ASSERT_EQ(image[i], 0) << "offset " << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.data() + 20224)), path);
}

// On an existing file creation writes the 16 header bytes, the 16-bit channel count at 332 and the
// name with its zero. The bytes checked on either side of these keep the fill, so old contents
// survive where a new file would hold zeros.
TEST_F(Spectrum, CreateRestampsAnExistingFileAndKeepsTheRest) {
    Bytes old(22000, 0x77);
    vt::write_file(path, old);
    create();
    Bytes image = vt::read_file(path);
    ASSERT_EQ(image.size(), old.size());
    EXPECT_EQ(vt::get<int16_t>(image, 332), 0);
    EXPECT_EQ(image[16], 0x77);
    EXPECT_EQ(image[331], 0x77);
    EXPECT_EQ(image[334], 0x77);
    EXPECT_EQ(image[20224 + path.size() + 1], 0x77);
}

TEST_F(Spectrum, CreateStoresALongPathAsItsFirst254Characters) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows opens no path longer than 259 characters";
#endif
    // Components stay short; the whole path exceeds the 256-byte field.
    std::string name = dir.path(std::string(60, 'd'));
    // Each pass creates the directory named so far and then adds 61 characters. The last name is
    // still to be created when the loop ends, which the call after it does.
    while (name.size() < 280) {
        std::filesystem::create_directory(name);
        name += "/" + std::string(60, 'd');
    }
    std::filesystem::create_directory(name);
    name += "/spectrum.spc";
    Bytes old(21000, 0x77);
    vt::write_file(name, old);
    uint32_t b = 0, c = 0;
    ASSERT_EQ(create_spc(1, name.c_str(), 0, &b, &c), FI_OK);
    Bytes image = vt::read_file(name);
    // The terminating zero sits at index 254 of the field, where this string ends. Without it the
    // comparison would run on into the fill.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.data() + 20224)), name.substr(0, 254));
    EXPECT_EQ(image[20224 + 255], 0x77); // the field's last byte is not written
}

TEST_F(Spectrum, ChannelsRoundTripAndFillTheAreaExactly) {
    create();
    std::vector<int32_t> values(MAX_CHANNELS);
    for (int i = 0; i < MAX_CHANNELS; ++i) values[i] = i * 1000 - 7;
    int16_t count = MAX_CHANNELS;
    ASSERT_EQ(write_spc_data(1, path.c_str(), &count, values.data()), FI_OK);
    Bytes image = vt::read_file(path);
    // Offset 24 holds where the data ends, CHANNEL_DATA_OFFSET + 4 * MAX_CHANNELS. A full spectrum
    // ends at 20224, exactly where the name begins, so one value more would overwrite the name.
    EXPECT_EQ(vt::get<int32_t>(image, 24), 20224);
    EXPECT_EQ(vt::get<int32_t>(image, 28), CHANNEL_DATA_OFFSET);
    EXPECT_EQ(vt::get<int16_t>(image, 32), MAX_CHANNELS);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.data() + 20224)), path);

    int16_t read_count = 0;
    std::vector<int32_t> read_values(MAX_CHANNELS);
    ASSERT_EQ(read_spc_data(1, path.c_str(), &read_count, read_values.data()), FI_OK);
    EXPECT_EQ(read_count, MAX_CHANNELS);
    EXPECT_EQ(read_values, values);
}

TEST_F(Spectrum, ZeroChannelsWriteTheHeaderFieldsOnly) {
    create();
    size_t before = vt::read_file(path).size();
    int16_t count = 0;
    // A null array is accepted when the count is 0. The end of the data at offset 24 then equals
    // its start.
    ASSERT_EQ(write_spc_data(1, path.c_str(), &count, nullptr), FI_OK);
    Bytes image = vt::read_file(path);
    EXPECT_EQ(image.size(), before);
    EXPECT_EQ(vt::get<int32_t>(image, 24), CHANNEL_DATA_OFFSET);
    vt::Guarded values(16);
    int16_t read_count = -1;
    ASSERT_EQ(read_spc_data(1, path.c_str(), &read_count, static_cast<int32_t *>(values.data())), FI_OK);
    EXPECT_EQ(read_count, 0);
    EXPECT_TRUE(values.untouched());
}

TEST_F(Spectrum, ChannelsAreReadWhereTheFileSaysTheyAre) {
    // The image ends with the third value, 1000 + 3 * 4 = 1012. The start comes from offset 28 and
    // the count from offset 32, so a reader that went to CHANNEL_DATA_OFFSET instead would miss
    // these values.
    Bytes image = vt::image_with_version(FORMAT_VERSION, 1012);
    vt::put<int32_t>(image, 28, 1000);
    vt::put<int16_t>(image, 32, 3);
    vt::put<int32_t>(image, 1000, 11);
    vt::put<int32_t>(image, 1004, -22);
    vt::put<int32_t>(image, 1008, 33);
    vt::write_file(path, image);
    int16_t count = 0;
    int32_t values[3] = {};
    ASSERT_EQ(read_spc_data(1, path.c_str(), &count, values), FI_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[0], 11);
    EXPECT_EQ(values[1], -22);
    EXPECT_EQ(values[2], 33);
}

// A damaged count never overruns the caller's array of MAX_CHANNELS, and
// the count delivered is the number of values read.
TEST_F(Spectrum, DamagedCountsAreHeldToTheChannelArea) {
    struct Case {
        int16_t stored;
        int32_t offset;
        int16_t delivered;
    };
    // Counts above the limit are cut to MAX_CHANNELS and negative ones become 0. With a start of
    // -4 the call still succeeds and delivers 10, yet the array is left alone, so there the count
    // does not tell how many values arrived.
    const Case cases[] = {{5000, 3840, MAX_CHANNELS}, {32767, 3840, MAX_CHANNELS},
                          {-5, 3840, 0}, {10, -4, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // At 60000 bytes the file really holds 5000 values from 3840 on (they end at 23840), so it
        // is the limit and not the end of the file that stops the read.
        Bytes image = vt::image_with_version(FORMAT_VERSION, 60000, 0x11);
        vt::put<int32_t>(image, 28, c.offset);
        vt::put<int16_t>(image, 32, c.stored);
        vt::write_file(path, image);
        vt::Guarded count(2), values(4 * MAX_CHANNELS);
        ASSERT_EQ(read_spc_data(1, path.c_str(), static_cast<int16_t *>(count.data()),
                                static_cast<int32_t *>(values.data())),
                  FI_OK);
        EXPECT_TRUE(values.guards_intact());
        EXPECT_EQ(vt::get<int16_t>(Bytes(count.bytes(), count.bytes() + 2), 0), c.delivered);
        if (c.delivered == 0 || c.offset < 0) { EXPECT_TRUE(values.untouched()); }
    }
}

TEST_F(Spectrum, WritingNeverReachesPastTheChannelArea) {
    create();
    std::vector<int32_t> values(5000, 0x01010101);
    // The full write comes first, so the second pass also shows the stored count and end going
    // back to 0 channels. The array has 5000 entries to back the largest count asked for.
    for (int16_t count : {int16_t{5000}, int16_t{-3}}) {
        ASSERT_EQ(write_spc_data(1, path.c_str(), &count, values.data()), FI_OK);
        Bytes image = vt::read_file(path);
        int16_t stored = vt::get<int16_t>(image, 32);
        // The sign of count is examined after the call, so this relies on the writer not storing
        // its corrected value back into the caller's variable.
        EXPECT_EQ(stored, count < 0 ? 0 : MAX_CHANNELS);
        EXPECT_EQ(vt::get<int32_t>(image, 24), CHANNEL_DATA_OFFSET + 4 * stored);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(image.data() + 20224)), path);
    }
}

TEST_F(Spectrum, ShortFileLeavesTheCallersVariablesUnchanged) {
    // 30 bytes end before the count at offset 32. The call reports success even so, which means a
    // caller has to set its variables beforehand to notice that nothing arrived.
    vt::write_file(path, vt::image_with_version(FORMAT_VERSION, 30));
    vt::Guarded count(2), values(64);
    ASSERT_EQ(read_spc_data(1, path.c_str(), static_cast<int16_t *>(count.data()),
                            static_cast<int32_t *>(values.data())),
              FI_OK);
    EXPECT_TRUE(count.untouched());
    EXPECT_TRUE(values.untouched());
}

// One set of arguments for both pairs of calls: a serves the ones ending in 2, which take it as a
// float, and a_int those that take an integer.
struct Parameters {
    uint8_t block[92] = {};
    float a = 0, b = 0, d = 0;
    int32_t a_int = 0;
    int16_t c = 0;
    uint32_t e = 0, f = 0;
};

TEST_F(Spectrum, ParametersKeepBothFormsOfAAndB) {
    create();
    Parameters in;
    in.a = 2.5f;
    in.b = 39.9f;
    in.c = -12;
    in.d = 0.125f;
    in.e = 0xE0E0E0E0u;
    in.f = 0xF0F0F0F0u;
    for (int i = 0; i < 92; ++i) in.block[i] = static_cast<uint8_t>(i + 1);
    ASSERT_EQ(write_spc_parameters2(1, path.c_str(), in.block, &in.a, &in.b, &in.c, &in.d, &in.e, &in.f),
              FI_OK);
    Bytes image = vt::read_file(path);
    // a is kept as a float at 380 and cut to an integer at 384, so 2.5 is also stored as 2. b is
    // cut to 16 bits at 388, 39.9 becoming 39, with its float far behind at 20736.
    EXPECT_EQ(vt::get<float>(image, 380), 2.5f);
    EXPECT_EQ(vt::get<int32_t>(image, 384), 2);
    EXPECT_EQ(vt::get<int16_t>(image, 388), 39);
    EXPECT_EQ(vt::get<float>(image, 20736), 39.9f);

    Parameters out;
    ASSERT_EQ(read_spc_parameters2(1, path.c_str(), out.block, &out.a, &out.b, &out.c, &out.d, &out.e,
                                   &out.f),
              FI_OK);
    EXPECT_EQ(out.a, 2.5f);
    EXPECT_EQ(out.b, 39.9f);
    EXPECT_EQ(out.c, -12);
    EXPECT_EQ(out.d, 0.125f);
    EXPECT_EQ(out.e, in.e);
    EXPECT_EQ(out.f, in.f);
    EXPECT_EQ(0, std::memcmp(out.block, in.block, 92));
    ASSERT_EQ(read_spc_parameters(1, path.c_str(), out.block, &out.a_int, &out.b, &out.c, &out.d,
                                  &out.e, &out.f),
              FI_OK);
    EXPECT_EQ(out.a_int, 2);

    // The integer call fills both forms too, so a file written through it can be read through
    // either call.
    int32_t whole = -7;
    ASSERT_EQ(write_spc_parameters(1, path.c_str(), in.block, &whole, &in.b, &in.c, &in.d, &in.e, &in.f),
              FI_OK);
    image = vt::read_file(path);
    EXPECT_EQ(vt::get<float>(image, 380), -7.0f);
    EXPECT_EQ(vt::get<int32_t>(image, 384), -7);
}

// Older files: a and b from their integer forms, d stored as an integer.
TEST_F(Spectrum, OlderFilesUseTheOlderEncodings) {
    struct Case {
        float version;
        float a, b, d;
    };
    // All three rows write a = 3.75, b = 39.9 and d = 0.75. At 0.60 only a loses its fraction; at
    // 0.50 b comes back as 39 as well; at 0.06 d is cut to the integer 0.
    const Case cases[] = {{0.60f, 3.0f, 39.9f, 0.75f}, {0.50f, 3.0f, 39.0f, 0.75f},
                          {0.06f, 3.0f, 39.0f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        write_image(c.version);
        Parameters in;
        in.a = 3.75f;
        in.b = 39.9f;
        in.d = 0.75f;
        ASSERT_EQ(write_spc_parameters2(1, path.c_str(), in.block, &in.a, &in.b, &in.c, &in.d, &in.e,
                                        &in.f),
                  FI_OK);
        Bytes image = vt::read_file(path);
        // The writer goes by the version of the file it finds: below 0.51 no float of b appears at
        // 20736, and below 0.07 the four bytes at 392 hold d as an integer.
        if (c.version < 0.51f) { EXPECT_EQ(vt::get<uint32_t>(image, 20736), 0u); }
        if (c.version < 0.07f) { EXPECT_EQ(vt::get<int32_t>(image, 392), 0); }
        Parameters out;
        ASSERT_EQ(read_spc_parameters2(1, path.c_str(), out.block, &out.a, &out.b, &out.c, &out.d,
                                       &out.e, &out.f),
                  FI_OK);
        EXPECT_EQ(out.a, c.a);
        EXPECT_EQ(out.b, c.b);
        EXPECT_EQ(out.d, c.d);
    }
}

TEST_F(Spectrum, ZeroBlockFloatsReadAsDefaultsWhileTheFileKeepsZeros) {
    write_image(FORMAT_VERSION);
    Parameters out;
    // Filled with 0xEE so that the 0 at block[0] must have come from the file.
    std::memset(out.block, 0xEE, sizeof out.block);
    ASSERT_EQ(read_spc_parameters2(1, path.c_str(), out.block, &out.a, &out.b, &out.c, &out.d, &out.e,
                                   &out.f),
              FI_OK);
    float at4, at20;
    std::memcpy(&at4, out.block + 4, 4);
    std::memcpy(&at20, out.block + 20, 4);
    // The block starts at 448 in the file, so these floats are the ones at 452 and 468. The
    // replacement happens in the caller's copy; both are still zero on disk.
    EXPECT_EQ(at4, 20.0f);
    EXPECT_EQ(at20, 1.0f);
    EXPECT_EQ(out.block[0], 0);
    Bytes image = vt::read_file(path);
    EXPECT_EQ(vt::get<uint32_t>(image, 452), 0u);
    EXPECT_EQ(vt::get<uint32_t>(image, 468), 0u);
}

// A file that ends inside the block fills only its leading bytes; only
// floats that came from the file are defaulted.
TEST_F(Spectrum, AFileEndingInsideTheBlockFillsItsLeadingBytes) {
    // The file ends 12 bytes into the block. The float at +4 is complete and zero, so it becomes
    // 20.0, while the one at +20 was not read and must keep the guard pattern 0xC3 instead of
    // becoming 1.0.
    write_image(FORMAT_VERSION, 448 + 12);
    vt::Guarded block(92), a(4), b(4), c(2), d(4), e(4), f(4);
    ASSERT_EQ(read_spc_parameters2(1, path.c_str(), block.data(), static_cast<float *>(a.data()),
                                   static_cast<float *>(b.data()), static_cast<int16_t *>(c.data()),
                                   static_cast<float *>(d.data()), e.data(), f.data()),
              FI_OK);
    EXPECT_EQ(vt::get<float>(vt::Bytes(block.bytes(), block.bytes() + 8), 4), 20.0f);
    for (size_t i = 12; i < 92; ++i) ASSERT_EQ(block.bytes()[i], 0xC3) << i;
    EXPECT_TRUE(b.untouched()); // 20736 lies beyond the end
    // a lies at 380, before the end of the file, and is delivered although the block behind it is
    // cut short.
    EXPECT_FALSE(a.untouched());
    EXPECT_TRUE(block.guards_intact());
}

TEST_F(Spectrum, ExportWritesCrLfLines) {
    std::string csv = dir.path("s.csv");
    const int32_t two[] = {7, -1};
    ASSERT_EQ(spc2csv(csv.c_str(), two, 2), FI_OK);
    // The text is "1, 7" and "2, -1", each line closed by CR LF. Numbering starts at 1, and
    // comparing bytes shows that no platform translation added a second CR.
    Bytes expected = {0x31, 0x2C, 0x20, 0x37, 0x0D, 0x0A, 0x32, 0x2C, 0x20, 0x2D, 0x31, 0x0D, 0x0A};
    EXPECT_EQ(vt::read_file(csv), expected);

    const int32_t one[] = {-25};
    ASSERT_EQ(spc2csv(csv.c_str(), one, 1), FI_OK); // replaces the old text
    EXPECT_EQ(vt::read_file(csv), (Bytes{0x31, 0x2C, 0x20, 0x2D, 0x32, 0x35, 0x0D, 0x0A}));

    // With no values the array may be null, and the file is emptied. A negative count does the
    // same.
    ASSERT_EQ(spc2csv(csv.c_str(), nullptr, 0), FI_OK);
    EXPECT_TRUE(vt::read_file(csv).empty());
    ASSERT_EQ(spc2csv(csv.c_str(), nullptr, -4), FI_OK);
    EXPECT_TRUE(vt::read_file(csv).empty());
    EXPECT_EQ(spc2csv(dir.path("no/dir.csv").c_str(), one, 1), FI_OPEN_FAILED);
}

TEST_F(Spectrum, ExportOfManyValuesMatchesTheFormat) {
    std::string csv = dir.path("big.csv");
    std::vector<int32_t> values(20000);
    std::string expected;
    for (size_t i = 0; i < values.size(); ++i) {
        // The product is cut to its low 32 bits, which spreads the values over both signs and many
        // lengths: i = 1 gives -1640531535, so the second line reads "2, -1640531535".
        values[i] = static_cast<int32_t>(i * 2654435761u);
        expected += std::to_string(i + 1) + ", " + std::to_string(values[i]) + "\r\n";
    }
    ASSERT_EQ(spc2csv(csv.c_str(), values.data(), static_cast<int32_t>(values.size())), FI_OK);
    Bytes image = vt::read_file(csv);
    EXPECT_EQ(std::string(image.begin(), image.end()), expected);
}

TEST_F(Spectrum, ReadersRejectBadVersionsWithoutTouchingTheCaller) {
    write_image(0.01f);
    vt::Guarded block(92), a(4), b(4), c(2), d(4), e(4), f(4);
    EXPECT_EQ(read_spc_parameters2(1, path.c_str(), block.data(), static_cast<float *>(a.data()),
                                   static_cast<float *>(b.data()), static_cast<int16_t *>(c.data()),
                                   static_cast<float *>(d.data()), e.data(), f.data()),
              FI_BAD_VERSION);
    // Each output still holds its guard pattern, so the version is judged before anything is
    // delivered.
    for (auto *g : {&block, &a, &b, &c, &d, &e, &f}) EXPECT_TRUE(g->untouched());
    EXPECT_EQ(read_spc_parameters(1, dir.path("none").c_str(), block.data(),
                                  static_cast<int32_t *>(a.data()), static_cast<float *>(b.data()),
                                  static_cast<int16_t *>(c.data()), static_cast<float *>(d.data()),
                                  e.data(), f.data()),
              FI_OPEN_FAILED);
}

// Calls keep nothing between them and share nothing: threads on files of
// their own never disturb each other, and threads on one file are kept
// apart by its exclusive opens (a call either runs whole or fails to open).
TEST(SpectrumThreads, ConcurrentCallsStayApart) {
    vt::TempDir dir;
    std::string shared = dir.path("shared.spc");
    uint32_t b = 0, c = 0;
    ASSERT_EQ(create_spc(1, shared.c_str(), 0, &b, &c), FI_OK);
    constexpr int kThreads = 6, kRounds = 150;
    // One slot per thread, so no lock is needed as long as each thread touches its own. The slots
    // are read after the joins.
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running.
        // The rest is shared by reference and outlives them, since they are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            std::string own = dir.path("own" + std::to_string(t) + ".spc");
            uint32_t hb = 0, hc = 0;
            if (create_spc(1, own.c_str(), 0, &hb, &hc) != FI_OK) ++faults[t];
            std::vector<int32_t> values(64), back(64);
            for (int r = 0; r < kRounds; ++r) {
                // i stays under 100 and r * 100 + i under 100000, so no two threads or rounds
                // write the same value and a stale or foreign one is recognized.
                for (int i = 0; i < 64; ++i) values[i] = t * 100000 + r * 100 + i;
                // The count runs from 1 to 64 and starts again, so a shorter spectrum also follows
                // a longer one. Only that many values are compared.
                int16_t count = static_cast<int16_t>(1 + r % 64), read_count = 0;
                if (write_spc_data(1, own.c_str(), &count, values.data()) != FI_OK) ++faults[t];
                if (read_spc_data(1, own.c_str(), &read_count, back.data()) != FI_OK) ++faults[t];
                if (read_count != count || !std::equal(values.begin(), values.begin() + count, back.begin()))
                    ++faults[t];
                // On the shared file every value of a complete write is t's.
                std::vector<int32_t> mine(64, t);
                int16_t n = 64;
                fi_status w = write_spc_data(1, shared.c_str(), &n, mine.data());
                fi_status rd = read_spc_data(1, shared.c_str(), &read_count, back.data());
                // Failing to open is a normal outcome while another thread holds the shared file;
                // any other error counts as a fault.
                if ((w != FI_OK && w != FI_OPEN_FAILED) || (rd != FI_OK && rd != FI_OPEN_FAILED)) ++faults[t];
                // The result is tested first because a failed read may leave read_count and back
                // from the read of the thread's own file. A count other than 64 is passed over, as
                // the shared file has no channels until its first write. The values must agree
                // with each other, whichever thread wrote them.
                if (rd == FI_OK && read_count == 64 &&
                    !std::all_of(back.begin(), back.end(), [&](int32_t v) { return v == back[0]; }))
                    ++faults[t];
            }
        });
    }
    for (auto &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

} // namespace
