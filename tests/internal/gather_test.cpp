// Fields that share a transfer: how many transfers a section makes on a
// binary file, and that sharing changes nothing a caller or a file can
// see. The reference is the same section moved one field at a time, which
// is what a file that claims to translate gets.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

#include "frame/frame.h"
#include "spc/core.h"
#include "spc/layout.h"
#include "vorufi/spc.h"
#include "support/test_support.h"

namespace {

using namespace vorufi::frame;
using vorufi::platform::MemoryFile;
using vt::Bytes;

// Counts the transfers made through it and follows the position; with
// `one_at_a_time` it claims to translate, so fields move on their own.
class CountingFile final : public vorufi::platform::File {
public:
    CountingFile(Bytes &image, bool one_at_a_time = false)
        : inner_(image), one_at_a_time_(one_at_a_time) {}
    // A failed seek leaves position as it was, so two files are compared by where their last
    // successful move put them.
    bool seek(int64_t offset) override {
        bool ok = inner_.seek(offset);
        if (ok) position = offset;
        return ok;
    }
    int64_t seek_end(int64_t offset) override { return position = inner_.seek_end(offset); }
    // The call is counted even when it delivers nothing, and position advances by the bytes
    // delivered, not by n. A 10-byte request that meets the end after 4 bytes adds one read and
    // moves the position by 4.
    size_t read(void *buf, size_t n) override {
        ++reads;
        size_t got = inner_.read(buf, n);
        position += static_cast<int64_t>(got);
        return got;
    }
    size_t write(const void *buf, size_t n) override {
        ++writes;
        size_t put = inner_.write(buf, n);
        position += static_cast<int64_t>(put);
        return put;
    }
    std::optional<int64_t> size() override { return inner_.size(); }
    bool translates() const override { return one_at_a_time_; }

    int reads = 0, writes = 0;
    int64_t position = 0;

private:
    MemoryFile inner_;
    bool one_at_a_time_;
};

// Byte i is i * 31 + 7 modulo 256, so image[4] is 131 and image[5] is 162. As 31 is odd, the
// values repeat only after 256 bytes, and a field taken from a slightly wrong offset shows. The
// version overwrites the first four bytes, but an image shorter than that keeps the pattern, which
// gives a version field cut short.
Bytes counting_image(size_t size, float version) {
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 31 + 7);
    if (size >= 4) std::memcpy(image.data(), &version, 4);
    return image;
}

// ---- how many transfers ----

constexpr Row kCoatLike[] = {
    {{1856, 2}, 0, since(0.34f), i16(6)},
    {{1858, 4}, 1, since(0.34f), f32(1.0f)},
    {{1862, 1}, 2, since(0.34f), u8(0)},
};
// The first two fields touch at 5004, while the third starts 4194 bytes after the second ends at
// 5006. In kWithGap the hole, 106 to 200, is 94 bytes: small enough for a read to run across, but
// never to be written over.
constexpr Row kFarApart[] = {{{5000, 4}, 0}, {{5004, 2}, 1}, {{9200, 4}, 2}};
constexpr Row kWithGap[] = {{{100, 4}, 0}, {{104, 2}, 1}, {{200, 4}, 2}};

// The second number of a row picks the buffer by its place in the list {a, b, c}. Four bytes hold
// the widest field of both tables and of kCoatLike.
struct Three {
    uint8_t a[4], b[4], c[4];
};

TEST(Gathering, TransfersOfTableMadeSections) {
    struct Case {
        const char *what;
        Rows rows;
        bool checks_header;
        int reads;
    };
    const Case cases[] = {
        {"version joined to a section within the first span", kCoatLike, true, 1},
        {"a section far from the version", kFarApart, true, 3}, // version, 5000..5006, 9200
        {"rows near each other without a version", kWithGap, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The written version opens the gates of kCoatLike. The count for the translating file
        // relies on this, since it expects one read for each row.
        Bytes image = counting_image(12000, FORMAT_VERSION);
        CountingFile file(image);
        Three out;
        Reader reader{descriptor(vorufi::platform::DescriptorMode::read), c.checks_header, c.rows};
        ASSERT_EQ(read_section(file, reader, {out.a, out.b, out.c}), FI_OK);
        EXPECT_EQ(file.reads, c.reads);
        CountingFile text(image, true);
        ASSERT_EQ(read_section(text, reader, {out.a, out.b, out.c}), FI_OK);
        // Nothing is shared here, so each row costs a read and the version one more: 4, 4 and 3
        // for the three cases, against 1, 3 and 1 above.
        EXPECT_EQ(text.reads, static_cast<int>(c.rows.size()) + (c.checks_header ? 1 : 0));
    }
}

TEST(Gathering, WritesThatFollowEachOtherAreOne) {
    Bytes image(12000, 0);
    CountingFile file(image);
    uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8}, c[4] = {9, 10, 11, 12};
    ASSERT_EQ(write_section(file, Writer{descriptor(vorufi::platform::DescriptorMode::write), kWithGap},
                            {a, b, c}),
              FI_OK);
    // Unlike a read, a write cannot run across the hole from 106 to 200 without changing bytes
    // that belong to no row. Nor may it read them first to put them back, hence no reads at all.
    EXPECT_EQ(file.writes, 2); // 100..106, 200..204: no bytes between are written
    EXPECT_EQ(file.reads, 0);
    EXPECT_EQ(image[99], 0);
    EXPECT_EQ(image[106], 0);
    EXPECT_EQ(vt::get<uint32_t>(image, 100), 0x04030201u);
    // The row is two bytes wide, so only 5 and 6 are taken from the four in b. With the low byte
    // first they make 0x0605.
    EXPECT_EQ(vt::get<uint16_t>(image, 104), 0x0605u);
    EXPECT_EQ(vt::get<uint32_t>(image, 200), 0x0C0B0A09u);
}

TEST(Gathering, TransfersOfTheSpectrumCore) {
    namespace spc = vorufi::spc;
    Bytes image = counting_image(24000, FORMAT_VERSION);
    // The header has to hold a usable channel offset and count, because the counting pattern would
    // put arbitrary numbers there. The blocks below share this image, and what one writes stays
    // for the next; each makes its own CountingFile so that the counts start at zero.
    vt::put<int32_t>(image, 28, CHANNEL_DATA_OFFSET);
    vt::put<int16_t>(image, 32, 100);
    {
        CountingFile file(image);
        uint8_t block[92];
        float a, b, d;
        int16_t c;
        uint32_t e, f;
        spc::read_parameters(file, block, &a, &b, &c, &d, &e, &f);
        // The float ends at 20740, well inside the 24000 bytes, so both reads are complete. It
        // lies too far from the first 540 bytes to join them.
        EXPECT_EQ(file.reads, 2) << "0..540 and the float at 20736";
    }
    {
        CountingFile file(image);
        int16_t count;
        std::vector<int32_t> values(MAX_CHANNELS);
        spc::read_channels(file, &count, values.data());
        EXPECT_EQ(file.reads, 2) << "0..34 and the channels";
    }
    {
        CountingFile file(image);
        const int16_t count = 100;
        std::vector<int32_t> values(MAX_CHANNELS, 5);
        spc::write_channels(file, &count, values.data());
        // The header fields are adjacent and go out as one write; the channel values start
        // elsewhere and need a second.
        EXPECT_EQ(file.writes, 2) << "24..34 and the channels";
    }
    {
        CountingFile file(image);
        uint8_t block[92] = {};
        float a = 1, b = 2, d = 3;
        int16_t c = 4;
        uint32_t e = 5, f = 6;
        spc::write_parameters(file, block, &a, &b, &c, &d, &e, &f);
        EXPECT_EQ(file.reads, 1);
        EXPECT_EQ(file.writes, 3) << "380..404, the block and the float";
    }
    {
        CountingFile file(image);
        uint32_t b = 1, c = 2;
        spc::stamp_header(file, "name", 7, &b, &c);
        EXPECT_EQ(file.writes, 3) << "0..16, item_c and the name";
    }
}

// A transfer gathers a bounded number of fields: many touching one-byte
// fields go in groups, and land as they would one at a time.
TEST(Gathering, ManyTouchingFieldsGoInGroups) {
    std::vector<Row> rows;
    // The rows cover 100 to 1600 without a hole and all name parameter 0, so each of them writes
    // the same byte, 0x5C.
    for (uint32_t i = 0; i < 1500; ++i) rows.push_back({{100 + i, 1}, 0});
    const uint8_t source[1] = {0x5C};
    Bytes image(2000, 0), expected(2000, 0);
    CountingFile gathering(image), reference(expected, true);
    {
        // The cursor's scope closes before anything is compared, so whatever it does to the file
        // on destruction is included in the result.
        Cursor c(gathering);
        write_rows(c, FORMAT_VERSION, rows, {source}, false);
    }
    {
        Cursor c(reference);
        write_rows(c, FORMAT_VERSION, rows, {source}, false);
    }
    EXPECT_EQ(image, expected);
    EXPECT_EQ(gathering.position, reference.position);
    // 1500 fields make groups of 512, 512 and 476. A change of the group size changes this count,
    // but must not change the image or the final position.
    EXPECT_EQ(gathering.writes, 3) << "512 fields a transfer";
}

// ---- sharing changes nothing ----

// Random tables of rows: fields near each other, some touching, some
// overlapping, gated and moved, read from images cut anywhere.
struct RandomTable {
    std::vector<Row> rows;
    std::vector<size_t> widths; // caller buffer of each param
};

// Row i uses parameter i, and at most seven rows are made because both callers pass exactly seven
// pointers. The generator is the caller's, with a fixed seed, so a failing round comes back on the
// next run; adding or reordering a draw changes all the tables that follow.
RandomTable random_table(std::mt19937 &rng) {
    RandomTable t;
    size_t n = 1 + rng() % 7;
    // A third of the tables start at 4, right behind the version, where the first field can share
    // the transfer that reads the version.
    uint32_t at = rng() % 3 == 0 ? 4 : rng() % 6000;
    const Gate gates[] = {always, since(0.34f), above(0.03f), since(0.6f)};
    for (size_t i = 0; i < n; ++i) {
        // One width in five is drawn from 1 to 5000 and the others from 1 to 48, which mixes long
        // fields with short ones that can share.
        auto width = static_cast<uint16_t>(rng() % 5 == 0 ? 1 + rng() % 5000 : 1 + rng() % 48);
        Place place{at, width};
        if (rng() % 4 == 0) place = place.moved(at + 1 + rng() % 300, 0.59f);
        // Braces evaluate their contents from left to right, so the gate is drawn before the
        // substitute and the sequence does not depend on the compiler. The halved width rounds
        // down: 7 gives 3.
        Row row{place, static_cast<uint8_t>(i), gates[rng() % 4],
                rng() % 2 ? i16(0x1234, static_cast<uint16_t>(width / 2)) : untouched};
        // The caller's buffer is exactly as wide as the field, so a longer substitute would run
        // past its end.
        if (row.substitute.bytes > width) row.substitute = untouched;
        t.rows.push_back(row);
        t.widths.push_back(width);
        // The next field is placed from the offset before any move. The overlapping case can add
        // 0, the same start again, or the whole width, which only touches. The last case steps
        // back by at most 49 and only from above 50, so the unsigned offset cannot wrap.
        switch (rng() % 5) {
        case 0: at += width; break;                 // touching
        case 1: at += width + rng() % 200; break;   // a gap
        case 2: at = rng() % 9000; break;           // anywhere
        case 3: at += rng() % (width + 1); break;   // overlapping
        default: at = at > 50 ? at - rng() % 50 : at; // backwards
        }
    }
    return t;
}

TEST(Gathering, ReadsDeliverWhatOneFieldAtATimeDelivers) {
    std::mt19937 rng(20261224);
    const float versions[] = {FORMAT_VERSION, 0.59f, 0.34f, 0.02f,
                              std::numeric_limits<float>::quiet_NaN()};
    for (int round = 0; round < 3000; ++round) {
        RandomTable t = random_table(rng);
        // A third of the images are under 16 bytes, which cuts the version or the fields right
        // behind it; the others end anywhere below 16000.
        size_t length = rng() % 3 == 0 ? rng() % 16 : rng() % 16000;
        Bytes image = counting_image(length, versions[rng() % 5]);
        Reader reader{descriptor(vorufi::platform::DescriptorMode::read), rng() % 2 == 0, t.rows};
        vt::GuardedBuffers shared(t.widths), alone(t.widths);
        std::vector<void *> a(shared.pointers(), shared.pointers() + t.widths.size());
        std::vector<void *> b(alone.pointers(), alone.pointers() + t.widths.size());
        // The lists below take seven pointers whatever the table's size. The null ones are never
        // named by a row, as the parameters stop at the number of widths.
        a.resize(7, nullptr), b.resize(7, nullptr);
        CountingFile gathering(image), reference(image, true);
        fi_status s1 = read_section(gathering, reader, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]});
        fi_status s2 = read_section(reference, reader, {b[0], b[1], b[2], b[3], b[4], b[5], b[6]});
        SCOPED_TRACE(round);
        // The statuses are compared with each other and not with FI_OK, since a short image or an
        // odd version may rightly fail; both ways have to fail alike.
        ASSERT_EQ(s1, s2);
        ASSERT_EQ(shared.first_breached(), -1);
        // Whole buffers are compared, so bytes that one way fills and the other leaves alone count
        // as a difference too.
        for (size_t i = 0; i < t.widths.size(); ++i)
            ASSERT_EQ(0, std::memcmp(a[i], b[i], t.widths[i])) << "param " << i + 3;
        ASSERT_EQ(gathering.position, reference.position) << "where the file is left";
    }
}

TEST(Gathering, WritesLeaveWhatOneFieldAtATimeLeaves) {
    std::mt19937 rng(4096);
    for (int round = 0; round < 2000; ++round) {
        RandomTable t = random_table(rng);
        Bytes source = counting_image(12000, 1.0f);
        std::vector<const void *> p;
        // Starting each parameter 37 bytes further on gives them different contents: byte 4 is 131
        // for the first and 254 for the second. The last starts at 222, so even a 5000-byte field
        // stays within the source.
        for (size_t i = 0; i < 7; ++i) p.push_back(source.data() + 37 * i);
        // The second declarator copies the first, so both start equal. The image may end before or
        // inside a field, and the comparison below covers its length as well as its bytes. Where
        // rows overlap, the result depends on the order of writing, which sharing has to keep.
        Bytes image = Bytes(rng() % 8000, 0xEE), expected = image;
        float version = rng() % 2 ? FORMAT_VERSION : 0.2f;
        bool honours = rng() % 2;
        CountingFile gathering(image), reference(expected, true);
        {
            Cursor c(gathering);
            write_rows(c, version, t.rows, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]}, honours);
        }
        {
            Cursor c(reference);
            write_rows(c, version, t.rows, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]}, honours);
        }
        SCOPED_TRACE(round);
        ASSERT_EQ(image, expected);
        ASSERT_EQ(gathering.position, reference.position);
        // Equal counts are allowed because a table of one row, or of rows that do not follow each
        // other, has nothing to join.
        ASSERT_LE(gathering.writes, reference.writes);
    }
}

// The spectrum core's own readers, on every length of file up to past the
// last field they read.
TEST(Gathering, SpectrumReadersOnEveryLengthOfFile) {
    namespace spc = vorufi::spc;
    Bytes full = counting_image(20741, FORMAT_VERSION);
    vt::put<int32_t>(full, 28, 4000);
    vt::put<int16_t>(full, 32, 30);
    for (float version : {FORMAT_VERSION, 0.5f}) {
        vt::put(full, 0, version);
        // Below 700 the length grows by one, so the fields in the first 540 bytes are cut at each
        // possible byte. After that it grows by 13, which still lands inside the channels at 4000
        // to 4120, first at 4002.
        for (size_t length = 0; length <= full.size(); length += length < 700 ? 1 : 13) {
            Bytes image(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
            vt::GuardedBuffers shared({92, 4, 4, 2, 4, 4, 4}), alone({92, 4, 4, 2, 4, 4, 4});
            // Each run opens a new file on the same image, so both start with no position or count
            // left over from the other.
            auto run = [&](vt::GuardedBuffers &g, bool one_at_a_time) {
                CountingFile file(image, one_at_a_time);
                void *const *p = g.pointers();
                return spc::read_parameters(file, p[0], static_cast<float *>(p[1]),
                                            static_cast<float *>(p[2]), static_cast<int16_t *>(p[3]),
                                            static_cast<float *>(p[4]), p[5], p[6]);
            };
            ASSERT_EQ(run(shared, false), run(alone, true));
            for (size_t i = 0; i < 7; ++i)
                ASSERT_EQ(0, std::memcmp(shared.pointers()[i], alone.pointers()[i],
                                         i == 0 ? 92 : i == 3 ? 2 : 4))
                    << "length " << length << " param " << i;
            // The sizes follow from the count of 30 stored at 32: two bytes for the count itself
            // and 120 for the values. Raising that count means widening these buffers.
            vt::GuardedBuffers c1({2, 4 * 30}), c2({2, 4 * 30});
            auto channels = [&](vt::GuardedBuffers &g, bool one_at_a_time) {
                CountingFile file(image, one_at_a_time);
                return spc::read_channels(file, static_cast<int16_t *>(g.pointers()[0]),
                                          static_cast<int32_t *>(g.pointers()[1]));
            };
            ASSERT_EQ(channels(c1, false), channels(c2, true));
            ASSERT_EQ(0, std::memcmp(c1.pointers()[0], c2.pointers()[0], 2)) << length;
            ASSERT_EQ(0, std::memcmp(c1.pointers()[1], c2.pointers()[1], 120)) << length;
        }
    }
}

} // namespace
