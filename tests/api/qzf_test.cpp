// The quantification settings file: both creators, every section at its
// current and older positions, the version gates and their substitutes,
// the methods writer, and the peak-to-background check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "vorufi/vorufi.h"

namespace {

using vt::Bytes;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint8_t kFill = 0xC3; // what vt::Guarded buffers start as

// Repeats the value count times in the host's byte order, which equals the file's order on a
// little-endian machine: le<int16_t>(1, 2) gives 01 00 01 00. The template type sets the width, so
// integer literals need it spelled out.
template <class T> Bytes le(T value, int count = 1) {
    Bytes out(sizeof value * static_cast<size_t>(count));
    for (size_t at = 0; at < out.size(); at += sizeof value) std::memcpy(out.data() + at, &value, sizeof value);
    return out;
}
// The terminating NUL is part of the result, since a stored path is compared together with its
// end.
Bytes text(const char *s) { return Bytes(s, s + std::strlen(s) + 1); }
Bytes zeros(size_t n) { return Bytes(n, 0); }

// No period that any relocation distance (48 .. 436 bytes) could hide.
Bytes patterned(float version, size_t size = 7000) {
    // The size must be at least 4, because the version overwrites the first bytes. The default of
    // 7000 reaches past the last field of the layout, which ends at 6342.
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    vt::put(image, 0, version);
    return image;
}

// Nothing is checked here: the caller must make sure that at + width lies inside the image.
Bytes slice(const Bytes &image, size_t at, size_t width) {
    return Bytes(image.begin() + at, image.begin() + at + width);
}
// Growing with zeros mirrors what a file holds when a write starts beyond its end. The cases that
// start from an empty or two-byte image depend on this.
void overlay(Bytes &image, size_t at, const Bytes &bytes) {
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), image.begin() + at);
}

// The next float on either side of a threshold. Stepping towards 0 and towards 1 goes down and up
// only for values between the two, which holds for the thresholds used here.
float below(float t) { return std::nextafter(t, 0.0f); }
float above(float t) { return std::nextafter(t, 1.0f); }

// ---- the layout as the tests know it ----

// What a reader stores when the field is absent: bytes at positions in
// the caller's buffer; every other byte keeps its content.
using Patches = std::vector<std::pair<size_t, Bytes>>;

// One parameter of a section: where its bytes lie, from which version they exist, and what the
// reader stores otherwise. An empty substitute means that the caller's bytes stay as they are.
struct Field {
    uint32_t at, width;
    uint32_t older = 0;   // position in files before 0.59; 0: never moved
    float since = 0;      // present from this version; 0: always
    bool strict = false;  // present only above `since`
    Patches substitute;

    // A NaN version fails both comparisons, so a gated field counts as absent, while a field
    // without a gate is present for any version.
    bool present(float v) const { return since == 0 || (strict ? v > since : v >= since); }
    // Written as a negated >= so that NaN also selects the older position. Zero can stand for
    // "never moved" because offset 0 belongs to the version and no field starts there.
    uint32_t position(float v) const { return older && !(v >= 0.59f) ? older : at; }
};
Field always(uint32_t at, uint32_t width) { return {at, width, 0, 0, false, {}}; }
Field from(float since, uint32_t at, uint32_t width, Patches substitute = {}) {
    return {at, width, 0, since, false, std::move(substitute)};
}
// Takes its field by value and returns the changed copy, so it can wrap always() or from() inside
// the table.
Field moved(Field f, uint32_t older) {
    f.older = older;
    return f;
}
// A single patch at the start of the buffer: all<int16_t>(1, 48) covers the 96 bytes of
// peak_strips. A smaller count would leave the rest of the buffer to the caller's bytes.
template <class T> Patches all(T value, int count = 1) { return {{0, le(value, count)}}; }

using Write = fi_status (*)(uint32_t, const char *, const void *const *);
// The index is the place in the section's field list, not a file offset. The cast is unchecked, so
// the type must match the parameter that the writer expects there.
template <class T> const T *in(const void *const *b, int i) { return static_cast<const T *>(b[i]); }
int16_t i16_at(const void *const *b, int i) { return *in<int16_t>(b, i); }

// Ties a reader and a writer to one list of fields. Tests build the argument array from that list,
// so its order must be the parameter order of both functions, even where the file order differs.
struct Section {
    const char *name; // read_qzf_<name>, write_qzf_<name>
    std::vector<Field> fields; // p3, p4, ... of both functions
    Write write;
    bool checked = false; // peak_to_back: values pass a rule, tested on their own
};

const std::vector<Section> &sections() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for every loop over it.
    static const std::vector<Section> table = {
        {"omitted_elems",
         {from(0.16f, 1342, 2, all<int16_t>(0)), from(0.16f, 1344, 96), from(0.16f, 1472, 40)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_omitted_elems(m, p, in<int16_t>(b, 0), in<int16_t>(b, 1), in<float>(b, 2));
         }},
        {"peak_parm", {always(1342, 2), always(1344, 96), always(1472, 40)},
         [](uint32_t m, const char *p, const void *const *b) {
             // Same positions as omitted_elems but without its gate: at a version just below 0.16
             // this reader still takes all three fields from the file, while the other stores a
             // count of 0.
             return write_qzf_peak_parm(m, p, in<int16_t>(b, 0), in<int16_t>(b, 1), in<float>(b, 2));
         }},
        {"peak_strips", {from(0.07f, 2880, 96, all<int16_t>(1, 48))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_peak_strips(m, p, in<int16_t>(b, 0));
         }},
        {"peak_to_back", {from(0.54f, 1514, 2), from(0.54f, 1516, 4)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_peak_to_back(m, p, in<int16_t>(b, 0), in<float>(b, 1));
         },
         true},
        {"match_filename", {from(0.28f, 1536, 96, {{0, {0}}})},
         [](uint32_t m, const char *p, const void *const *b) {
             // The substitute for this section is a single NUL at byte 0. The other 95 bytes of
             // the caller's buffer must survive, which a substitute of 96 zeros would not allow.
             return write_qzf_match_filename(m, p, b[0]);
         }},
        {"match_elements",
         {from(0.29f, 1728, 48, all<int16_t>(1, 24)), from(0.29f, 1776, 48, all<int16_t>(1, 24)),
          from(0.29f, 1632, 96, all(100.0f, 24)), from(0.29f, 1824, 2, all<int16_t>(0)),
          from(0.29f, 1826, 4, all(1.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             // Parameter order differs from file order here: the float block b[2] lies at 1632,
             // ahead of b[0] at 1728 and b[1] at 1776.
             return write_qzf_match_elements(m, p, in<int16_t>(b, 0), in<int16_t>(b, 1),
                                             in<float>(b, 2), in<int16_t>(b, 3), in<float>(b, 4));
         }},
        {"coat",
         {from(0.34f, 1856, 2, all<int16_t>(6)), from(0.34f, 1858, 4, all(1.0f)),
          from(0.34f, 1862, 1, all<uint8_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             // The substitutes 6 and 1.0 for older files are not what create_def_qzf stores, which
             // is 0 and 0.0. Keep the two sets apart when changing either.
             return write_qzf_coat(m, p, in<int16_t>(b, 0), in<float>(b, 1), in<uint8_t>(b, 2));
         }},
        {"num_o_atoms", {from(0.34f, 1863, 2, all<int16_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_num_o_atoms(m, p, in<int16_t>(b, 0));
         }},
        {"light_elem_corr",
         {from(0.35f, 1865, 4, all(110.0f)), from(0.35f, 1869, 4, all(130.0f)),
          from(0.35f, 1873, 4, all(8.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_light_elem_corr(m, p, in<float>(b, 0), in<float>(b, 1), in<float>(b, 2));
         }},
        {"elem_shell_trans", {from(0.35f, 1513, 1, all<uint8_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_elem_shell_trans(m, p, in<uint8_t>(b, 0));
         }},
        {"methods",
         {always(2752, 2), always(2758, 2), always(2760, 2),
          {2762, 2, 0, 0.03f, true, all<int16_t>(1)}, from(0.1f, 2754, 2, all<int16_t>(0))},
         [](uint32_t m, const char *p, const void *const *b) {
             // b[4] lies at 2754, between b[0] and b[1]. b[3] at 2762 has the only strict gate of
             // the table: at exactly 0.03 it is still absent and reads as 1.
             return write_qzf_methods(m, p, in<int16_t>(b, 0), in<int16_t>(b, 1), in<int16_t>(b, 2),
                                      in<int16_t>(b, 3), in<int16_t>(b, 4));
         }},
        {"norm_percent", {from(0.22f, 2764, 4, all(100.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_norm_percent(m, p, in<float>(b, 0));
         }},
        {"simul",
         {always(3036, 2), always(3038, 2), always(3040, 16), always(3056, 16), always(3072, 1200)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_simul(m, p, in<int16_t>(b, 0), in<int16_t>(b, 1), b[2], b[3], b[4]);
         }},
        {"zaf", {always(4542, 2), always(4544, 48), moved(always(4640, 48), 4592)},
         [](uint32_t m, const char *p, const void *const *b) {
             // Only the last block moved. Its older position 4592 is where the block before it
             // ends, 4544 + 48, so the older layout had no gap between them.
             return write_qzf_zaf(m, p, in<int16_t>(b, 0), b[1], b[2]);
         }},
        {"pei_table", {always(4736, 2), always(4738, 192)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_pei_table(m, p, in<int16_t>(b, 0), b[1]);
         }},
        {"standards",
         {always(5118, 2), always(5120, 48), moved(always(5216, 48), 5168),
          moved(always(5312, 96), 5216), moved(always(5504, 96), 5312),
          from(0.13f, 5114, 4, all(1.0f))},
         [](uint32_t m, const char *p, const void *const *b) {
             // Offset 5216 serves twice: it is the current place of b[2] and the older place of
             // b[3]. A reader that picks the wrong layout therefore gets plausible bytes of
             // another field.
             return write_qzf_standards(m, p, in<int16_t>(b, 0), b[1], b[2], b[3], b[4],
                                        in<float>(b, 5));
         }},
        {"std_table",
         {moved(from(0.2f, 5888, 2, all<int16_t>(1)), 5632),
          // Only the two paths with their NULs: bytes 26..95 and 122..191 stay.
          moved(from(0.2f, 5696, 192,
                     {{0, text(DEFAULT_STD_PATH_1)}, {96, text(DEFAULT_STD_PATH_2)}}),
                5440)},
         [](uint32_t m, const char *p, const void *const *b) {
             return write_qzf_std_table(m, p, in<int16_t>(b, 0), b[1]);
         }},
        {"known_conc",
         {moved(from(0.31f, 5950, 2, all<int16_t>(0)), 5696), moved(from(0.31f, 5952, 48), 5698),
          moved(from(0.31f, 6000, 48), 5746), moved(from(0.31f, 6048, 96), 5794)},
         [](uint32_t m, const char *p, const void *const *b) {
             // The whole section moved by one distance, 5950 - 5696 = 254 bytes. Only the count
             // has a substitute; for older files the three blocks keep the caller's bytes.
             return write_qzf_known_conc(m, p, in<int16_t>(b, 0), b[1], b[2], b[3]);
         }},
        // By value: the high halves must not reach the file.
        {"int_ratio",
         {moved(from(0.58f, 6336, 2), 5900), moved(from(0.58f, 6338, 2), 5902),
          moved(from(0.58f, 6340, 2), 5904)},
         [](uint32_t m, const char *p, const void *const *b) {
             auto wide = [&](int i) {
                 // The cast to uint16_t stops sign extension: -1 becomes 0x5A5AFFFF, whereas an
                 // extended -1 would turn the marked high half into FFFF.
                 return static_cast<int32_t>(0x5A5A0000u | static_cast<uint16_t>(i16_at(b, i)));
             };
             return write_qzf_int_ratio(m, p, wide(0), wide(1), wide(2));
         }},
    };
    return table;
}

// Gives null when no reader bears the name. Some tests use the result without testing it, so a new
// section needs a matching entry in the reader list.
const vt::ReaderCall *reader_of(const Section &s) {
    const std::string name = std::string("read_qzf_") + s.name;
    for (const vt::ReaderCall &r : vt::all_readers())
        if (name == r.name) return &r;
    return nullptr;
}

// Caller buffers for a section, guarded on both sides.
struct Buffers {
    // Held through unique_ptr so that the guarded buffers keep their addresses while this vector
    // grows; the raw pointers collected beside them refer to those buffers.
    std::vector<std::unique_ptr<vt::Guarded>> owned;
    std::vector<void *> pointers;
    explicit Buffers(const Section &s) {
        for (const Field &f : s.fields) {
            owned.push_back(std::make_unique<vt::Guarded>(f.width, kFill));
            pointers.push_back(owned.back()->data());
        }
    }
    Bytes bytes(size_t i) const {
        return Bytes(owned[i]->bytes(), owned[i]->bytes() + owned[i]->size());
    }
    // Looks at the contents as well as the guards, so neither a stray write beside a buffer nor a
    // store into it goes unnoticed.
    bool untouched() const {
        for (const auto &b : owned)
            if (!b->untouched() || !b->guards_intact()) return false;
        return true;
    }
};

// Distinct input bytes for each field of each section.
std::vector<Bytes> inputs_for(const Section &s, uint8_t seed) {
    std::vector<Bytes> inputs;
    for (size_t f = 0; f < s.fields.size(); ++f) {
        Bytes b(s.fields[f].width);
        // The sum wraps at 256. With seed 29, byte 0 of field 1 is 29 + 17 + 0 + 1 = 47, while
        // byte 0 of field 0 is 30, so swapped fields of equal width differ.
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seed + 17 * f + 3 * i + 1);
        inputs.push_back(b);
    }
    return inputs;
}
fi_status write_inputs(const Section &s, const std::string &path, const std::vector<Bytes> &in) {
    std::vector<const void *> pointers;
    for (const Bytes &b : in) pointers.push_back(b.data());
    // Binary mode matters here: the inputs may contain LF, which text mode would expand, shifting
    // the bytes after it.
    return s.write(1, path.c_str(), pointers.data());
}

// Each test gets a fresh directory and a path where no file exists yet. dir must be declared
// before path, because members are initialised in that order.
struct Qzf : ::testing::Test {
    vt::TempDir dir;
    std::string path = dir.path("q.qzf");
};

// The other tests size their buffers from the table and hand them to the real reader. This
// comparison, order included, shows that both agree on how many bytes each parameter takes.
TEST_F(Qzf, TheTestLayoutMatchesTheReaderList) {
    for (const Section &s : sections()) {
        SCOPED_TRACE(s.name);
        const vt::ReaderCall *r = reader_of(s);
        ASSERT_NE(r, nullptr) << "not in the reader list";
        std::vector<size_t> widths;
        for (const Field &f : s.fields) widths.push_back(f.width);
        EXPECT_EQ(r->widths, widths);
    }
}

// ---- creators ----

TEST_F(Qzf, CreateQzfWritesTheHeaderOnly) {
    ASSERT_EQ(create_qzf(1, path.c_str(), 0x44332211u), FI_OK);
    // The first four bytes are the float 0.59, 0x3F170A3D with its low byte first, followed by the
    // header value in the same order.
    EXPECT_EQ(vt::read_file(path), (Bytes{0x3D, 0x0A, 0x17, 0x3F, 0x11, 0x22, 0x33, 0x44}));

    Bytes old = patterned(0.2f);
    vt::write_file(path, old);
    ASSERT_EQ(create_qzf(1, path.c_str(), 0x44332211u), FI_OK);
    // The earlier stamp of 0.2 must be replaced, while the other 6992 of the 7000 bytes stay.
    Bytes expected = old;
    overlay(expected, 0, {0x3D, 0x0A, 0x17, 0x3F, 0x11, 0x22, 0x33, 0x44});
    EXPECT_EQ(vt::read_file(path), expected);
}

TEST_F(Qzf, CreatorsFailWhereNoFileCanBeMade) {
    std::string nowhere = dir.path("no-such-dir/q.qzf");
    EXPECT_EQ(create_qzf(1, nowhere.c_str(), 0), FI_OPEN_FAILED);
    EXPECT_EQ(create_def_qzf(1, nowhere.c_str(), 0), FI_OPEN_FAILED);
}

// Every default of the layout, stated independently of the library.
std::vector<std::pair<size_t, Bytes>> default_fields(uint32_t header_value) {
    Bytes omitted;
    // Fifteen values, matching the count stored at 1342. They take 30 bytes, and the resize below
    // fills the 96-byte block with zeros.
    for (int16_t z : {10, 18, 21, 36, 52, 54, 75, 77, 84, 85, 86, 87, 88, 89, 91}) {
        Bytes b = le(z);
        omitted.insert(omitted.end(), b.begin(), b.end());
    }
    omitted.resize(96, 0);
    Bytes peak = le(2.0f);
    for (float f : {1.0f, 1.05f}) {
        Bytes b = le(f);
        peak.insert(peak.end(), b.begin(), b.end());
    }
    // Three floats take 12 bytes; the remaining 28 of the block are zero.
    peak.resize(40, 0);
    // Offsets missing here are bytes that the creator must leave alone, for example the blocks at
    // 4544 and 5952. The last entry ends at 6342, which sets the length of a new default file.
    return {
        {0, {0x3D, 0x0A, 0x17, 0x3F}},   {4, le(header_value)},
        {634, le<int32_t>(1)},           {638, le<int16_t>(0)},
        {1342, le<int16_t>(15)},         {1344, omitted},
        {1472, peak},                    {1512, {0}},
        {1513, {0}},                     {1514, le<int16_t>(1)},
        {1516, le(0.4f)},                {1536, zeros(96)},
        {1632, le(100.0f, 24)},          {1824, le<int16_t>(0)},
        {1826, le(1.0f)},                {1856, le<int16_t>(0)},
        {1858, le(0.0f)},                {1862, {0}},
        {1863, le<int16_t>(0)},          {1865, le(110.0f)},
        {1869, le(130.0f)},              {1873, le(8.0f)},
        {2162, le<int16_t>(0)},          {2164, le<int32_t>(1)},
        {2168, le<int32_t>(0)},          {2172, le(20.0f)},
        {2304, le<int32_t>(1)},          {2308, le<int32_t>(0)},
        {2312, le<int32_t>(0)},          {2368, le(1.0f, 64)},
        {2752, le<int16_t>(2)},          {2754, le<int16_t>(0)},
        {2758, le<int16_t>(0)},          {2760, le<int16_t>(1)},
        {2762, le<int16_t>(1)},          {2764, le(100.0f)},
        {2880, le<int16_t>(2, 48)},      {3036, le<int16_t>(0)},
        {4542, le<int16_t>(0)},          {4736, le<int16_t>(1)},
        {4738, zeros(192)},              {4930, zeros(96)},
        {5114, le(1.0f)},                {5118, le<int16_t>(0)},
        {5312, zeros(96)},               {5408, le(1.0f, 24)},
        {5696, zeros(192)},              {5888, le<int16_t>(1)},
        {5950, le<int16_t>(0)},          {6336, le<int16_t>(0)},
        {6338, le<int16_t>(0)},          {6340, le<int16_t>(0)},
    };
}

// Over a new file the gaps read as zero; over a longer file every byte
// without a default (gaps, blocks marked not written, the tail) stays.
TEST_F(Qzf, CreateDefQzfWritesExactlyTheDefaultsOfTheLayout) {
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a longer file" : "new file");
        // A new file ends with the last default, 6340 + 2 = 6342. The longer file starts out
        // stamped 0.3, which the entry at offset 0 replaces.
        Bytes expected = existing ? patterned(0.3f, 7000) : Bytes(6342, 0);
        if (existing) vt::write_file(path, expected);
        ASSERT_EQ(create_def_qzf(1, path.c_str(), 0xCAFEF00Du), FI_OK);
        for (const auto &[at, bytes] : default_fields(0xCAFEF00Du)) overlay(expected, at, bytes);
        Bytes image = vt::read_file(path);
        ASSERT_EQ(image.size(), expected.size());
        // An assertion inside the loop stops at the first differing offset, instead of reporting
        // thousands of bytes after a shift.
        for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(image[i], expected[i]) << "offset " << i;
    }
}

// Text mode turns every LF written into CR LF, shifting what follows it
// in the same run of fields; the 0.59 stamp itself holds an LF.
TEST_F(Qzf, BinaryModeFalseWritesThroughTextMode) {
    ASSERT_EQ(create_qzf(0, path.c_str(), 0x04030201u), FI_OK);
    EXPECT_EQ(vt::read_file(path), (Bytes{0x3D, 0x0D, 0x0A, 0x17, 0x3F, 0x01, 0x02, 0x03, 0x04}));

    // The file itself is made in binary mode so that its offsets are right; only the write that
    // follows goes through text mode.
    ASSERT_EQ(create_def_qzf(1, path.c_str(), 0), FI_OK);
    ASSERT_EQ(write_qzf_int_ratio(0, path.c_str(), 0x0A, 0x0B0C, 0x0D0E), FI_OK);
    Bytes image = vt::read_file(path);
    // 0x000A is stored as 0A 00 and becomes 0D 0A 00. The other two values hold no LF, so their
    // four bytes merely move up by one, and the last lands at 6342, one past the default length.
    EXPECT_EQ(slice(image, 6336, 7), (Bytes{0x0D, 0x0A, 0x00, 0x0C, 0x0B, 0x0E, 0x0D}));
}

// ---- sections ----

// Every reader, at and around each of its thresholds and on both sides
// of the 0.59 split: a present field comes from its position for that
// version, an absent one is the substitute over the caller's bytes.
TEST_F(Qzf, ReadersFollowTheirGatesAndTheMovedBlocks) {
    for (const Section &s : sections()) {
        // The rule for this pair changes what is read, so a plain comparison with the file's bytes
        // would not hold.
        if (s.checked) continue;
        SCOPED_TRACE(s.name);
        const vt::ReaderCall *r = reader_of(s);
        ASSERT_NE(r, nullptr);
        // Both sides of the 0.59 split, the library's own version and one far above it. As a set
        // it drops duplicates when a field's gate repeats a version.
        std::set<float> versions = {0.585f, below(0.59f), 0.59f, FORMAT_VERSION, 5.0f};
        for (const Field &f : s.fields) {
            if (f.since == 0) continue;
            // The middle value tells the two kinds of gate apart: at exactly 0.03 a strict field
            // is absent, while at exactly 0.16 an ordinary one is present.
            versions.insert({below(f.since), f.since, above(f.since)});
        }
        for (float v : versions) {
            SCOPED_TRACE(testing::Message() << "version " << v);
            Bytes image = patterned(v);
            vt::write_file(path, image);
            Buffers buffers(s);
            ASSERT_EQ(r->call(1, path.c_str(), buffers.pointers.data()), FI_OK);
            for (size_t i = 0; i < s.fields.size(); ++i) {
                const Field &f = s.fields[i];
                EXPECT_TRUE(buffers.owned[i]->guards_intact());
                // Starts as the buffer's fill, so bytes that no patch covers are expected to keep
                // the caller's content.
                Bytes expected(f.width, kFill);
                if (f.present(v)) {
                    expected = slice(image, f.position(v), f.width);
                    // Checks the test data itself: if both positions held equal bytes, a reader
                    // using the wrong one would pass.
                    if (f.older) { ASSERT_NE(slice(image, f.older, f.width), slice(image, f.at, f.width)); }
                } else {
                    for (const auto &[at, bytes] : f.substitute) overlay(expected, at, bytes);
                }
                // The first two parameters are the mode and the path, so field 0 is parameter 3.
                EXPECT_EQ(buffers.bytes(i), expected) << "parameter " << i + 3;
            }
        }
    }
}

// Writers put their fields at the current positions whatever the version
// (0.585 has the older layout) and touch no other byte; on a default file
// the reader hands back what was written.
TEST_F(Qzf, EverySectionRoundTripsAndTouchesOnlyItsOwnBytes) {
    uint8_t seed = 0;
    for (const Section &s : sections()) {
        if (s.checked) continue;
        SCOPED_TRACE(s.name);
        // The seed moves on by 29 per section, so one section's bytes do not simply repeat the
        // previous one's.
        const auto inputs = inputs_for(s, seed += 29);
        for (bool default_file : {true, false}) {
            SCOPED_TRACE(default_file ? "default file" : "file of 0.585");
            if (default_file)
                ASSERT_EQ(create_def_qzf(1, path.c_str(), 0), FI_OK);
            else
                vt::write_file(path, patterned(0.585f));
            // The file as it was before the write is the base for comparison; a byte changed
            // outside the section's own fields makes the images differ.
            Bytes expected = vt::read_file(path);
            ASSERT_EQ(write_inputs(s, path, inputs), FI_OK);
            for (size_t i = 0; i < s.fields.size(); ++i) overlay(expected, s.fields[i].at, inputs[i]);
            EXPECT_EQ(vt::read_file(path), expected);
        }
        Buffers buffers(s);
        // The loop above leaves a file of version 0.585, where the reader would look for moved
        // blocks at their older positions: the last zaf block at 4592, though the writer put it at
        // 4640. The round trip needs a current file.
        ASSERT_EQ(create_def_qzf(1, path.c_str(), 0), FI_OK);
        ASSERT_EQ(write_inputs(s, path, inputs), FI_OK);
        ASSERT_EQ(reader_of(s)->call(1, path.c_str(), buffers.pointers.data()), FI_OK);
        for (size_t i = 0; i < s.fields.size(); ++i) EXPECT_EQ(buffers.bytes(i), inputs[i]);
    }
}

TEST_F(Qzf, AMissingFileIsNeitherReadNorWrittenNorCreated) {
    for (const Section &s : sections()) {
        SCOPED_TRACE(s.name);
        Buffers buffers(s);
        EXPECT_EQ(reader_of(s)->call(1, path.c_str(), buffers.pointers.data()), FI_OPEN_FAILED);
        EXPECT_TRUE(buffers.untouched());
        // The writer must not create the file either, or the next section's reader would find one
        // and no longer fail to open it.
        EXPECT_EQ(write_inputs(s, path, inputs_for(s, 1)), FI_OPEN_FAILED);
        EXPECT_FALSE(vt::file_exists(path));
    }
}

// Files without a usable version, and the bare header of create_qzf
// (every section present, none of its bytes there).
TEST_F(Qzf, ReadersOfFilesWithoutAVersionOrWithoutTheirSection) {
    struct Case {
        const char *what;
        Bytes file;
        fi_status status;     // of every reader but read_qzf_int_ratio
        fi_status int_ratio;  // which makes no minimum test
    };
    Bytes bare;
    {
        // The header value is all FF bytes, and nothing follows it. The stamp of 0.59 passes every
        // gate, so the readers seek fields that lie beyond the end of the file.
        ASSERT_EQ(create_qzf(1, path.c_str(), 0xFFFFFFFFu), FI_OK);
        bare = vt::read_file(path);
    }
    const Case cases[] = {
        {"empty", {}, FI_BAD_VERSION, FI_OK},
        {"three bytes", {0x3D, 0x0A, 0x17}, FI_BAD_VERSION, FI_OK},
        {"version 0.01", patterned(0.01f), FI_BAD_VERSION, FI_OK},
        {"version NaN", patterned(kNaN), FI_BAD_VERSION, FI_OK},
        {"header only", bare, FI_OK, FI_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vt::write_file(path, c.file);
        for (const Section &s : sections()) {
            SCOPED_TRACE(s.name);
            Buffers buffers(s);
            // read_qzf_int_ratio reports success even for an empty file. Its fields are gated at
            // 0.58 and have no substitutes, so its buffers must still come back unchanged.
            fi_status expected = std::string(s.name) == "int_ratio" ? c.int_ratio : c.status;
            EXPECT_EQ(reader_of(s)->call(1, path.c_str(), buffers.pointers.data()), expected);
            EXPECT_TRUE(buffers.untouched());
        }
        EXPECT_EQ(vt::read_file(path), c.file);
    }
}

// The writer never refuses a version but writes method_4 only above
// 0.03; a file without a version counts as older.
TEST_F(Qzf, MethodsWriterWritesMethod4OnlyAbove003) {
    struct Case {
        const char *what;
        Bytes file;
        bool method_4;
    };
    const Case cases[] = {
        {"0.03", patterned(0.03f), false},
        {"just above 0.03", patterned(above(0.03f)), true},
        {"0.01", patterned(0.01f), false},
        {"NaN", patterned(kNaN), false},
        {"two bytes", {0x0A, 0xD7}, false},
    };
    // Five different values, so that two fields written to each other's positions would show.
    const int16_t m1 = 11, m2 = 22, m3 = 33, m4 = 44, m5 = 55;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        vt::write_file(path, c.file);
        ASSERT_EQ(write_qzf_methods(1, path.c_str(), &m1, &m2, &m3, &m4, &m5), FI_OK);
        Bytes expected = c.file;
        overlay(expected, 2752, le(m1));
        // The fifth argument belongs at 2754, directly after the first, so argument order and file
        // order differ here.
        overlay(expected, 2754, le(m5));
        overlay(expected, 2758, le(m2));
        overlay(expected, 2760, le(m3));
        // Without this field the write ends at 2760 + 2 = 2762. The two-byte case thus grows to
        // that length, with zeros from offset 2 up to 2752.
        if (c.method_4) overlay(expected, 2762, le(m4));
        EXPECT_EQ(vt::read_file(path), expected);
    }
}

// ---- peak to background ----

struct Pair {
    int16_t mode;
    float value;
};
struct RuleCase {
    Pair given, checked;
};
// Modes above 4 become 4 and negative ones 0. Only mode 4 keeps a value of its own, held within 0
// to 1000, with NaN turned into 0; modes 0 to 3 force 0.0, 0.4, 0.9 and 1.4. So {7, 2500} first
// becomes mode 4, then its value drops to 1000.
const RuleCase kRule[] = {
    {{7, 2500.0f}, {4, 1000.0f}},   {{5, -2.0f}, {4, 0.0f}},      {{5, kNaN}, {4, 0.0f}},
    {{32767, 12.5f}, {4, 12.5f}},   {{4, 12.5f}, {4, 12.5f}},     {{4, 1000.0f}, {4, 1000.0f}},
    {{4, 1500.0f}, {4, 1000.0f}},   {{4, -1.0f}, {4, 0.0f}},      {{4, kNaN}, {4, 0.0f}},
    {{3, 77.0f}, {3, 1.4f}},        {{2, 555.0f}, {2, 0.9f}},     {{2, kNaN}, {2, 0.9f}},
    {{1, 0.0f}, {1, 0.4f}},         {{0, 3.0f}, {0, 0.0f}},       {{-3, 5.0f}, {0, 0.0f}},
    {{-32768, 2000.0f}, {0, 0.0f}},
};
void expect_pair(Pair got, Pair want) {
    EXPECT_EQ(got.mode, want.mode);
    // Comparing bits makes a NaN equal to itself, which the check of the caller's own pair needs,
    // and tells -0.0 from 0.0, which == would not.
    EXPECT_EQ(vt::bits(got.value), vt::bits(want.value)) << got.value << " != " << want.value;
}

TEST_F(Qzf, PeakToBackReaderChecksWhatTheFileHolds) {
    for (const RuleCase &c : kRule) {
        SCOPED_TRACE(testing::Message() << c.given.mode << ", " << c.given.value);
        // Stamped with exactly 0.54, the first version in which the pair is present.
        Bytes image = patterned(0.54f);
        vt::put(image, 1514, c.given.mode);
        vt::put(image, 1516, c.given.value);
        vt::write_file(path, image);
        // No outcome of the rule gives -99, so a variable that the reader left alone cannot pass
        // for a result.
        Pair got{-99, -99.0f};
        ASSERT_EQ(read_qzf_peak_to_back(1, path.c_str(), &got.mode, &got.value), FI_OK);
        expect_pair(got, c.checked);
        // The reader corrects only what it hands back; the file keeps the unchecked pair.
        EXPECT_EQ(vt::read_file(path), image);
    }
}

TEST_F(Qzf, PeakToBackReaderOfOlderFilesStoresMode1And04) {
    Bytes image = patterned(below(0.54f));
    // Bytes that must be ignored: if the reader used them, mode 3 would come back with 1.4 instead
    // of mode 1 with 0.4.
    vt::put<int16_t>(image, 1514, 3);
    vt::put(image, 1516, 7.0f);
    vt::write_file(path, image);
    Pair got{-99, -99.0f};
    ASSERT_EQ(read_qzf_peak_to_back(1, path.c_str(), &got.mode, &got.value), FI_OK);
    expect_pair(got, {1, 0.4f});
}

// A file that ends inside the pair: the rule judges the pair with the
// caller's bytes standing in for the missing ones.
TEST_F(Qzf, PeakToBackReaderOfAFileEndingInsideThePair) {
    // With 1516 bytes the file still holds the mode at 1514 but nothing of the value.
    Bytes image = patterned(0.59f, 1516);
    vt::put<int16_t>(image, 1514, 9);
    vt::write_file(path, image);
    // The mode 0 is overwritten by the file's 9, while 2500 stays for want of file bytes. The rule
    // then turns {9, 2500} into {4, 1000}.
    Pair got{0, 2500.0f};
    ASSERT_EQ(read_qzf_peak_to_back(1, path.c_str(), &got.mode, &got.value), FI_OK);
    expect_pair(got, {4, 1000.0f});
}

TEST_F(Qzf, PeakToBackWriterStoresCheckedCopies) {
    for (const RuleCase &c : kRule) {
        SCOPED_TRACE(testing::Message() << c.given.mode << ", " << c.given.value);
        // Made anew for each case, which puts the pair back to its defaults before the next write.
        ASSERT_EQ(create_def_qzf(1, path.c_str(), 0), FI_OK);
        Bytes expected = vt::read_file(path);
        Pair caller = c.given;
        ASSERT_EQ(write_qzf_peak_to_back(1, path.c_str(), &caller.mode, &caller.value), FI_OK);
        // The writer must correct its own copies: the caller's variables keep even a NaN or a mode
        // out of range.
        expect_pair(caller, c.given);
        overlay(expected, 1514, le(c.checked.mode));
        overlay(expected, 1516, le(c.checked.value));
        EXPECT_EQ(vt::read_file(path), expected);
    }
}

} // namespace
