// The default configuration: the hardware settings, the microscope data
// probe, the pulse-processor table, and the two creators.
#include "cfg/md_probe.h"
#include "cfg/sections.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace vorufi::cfg {

namespace {
constexpr char hardware_settings_file[] = "c:\\voru32\\sys\\tnhw32.ini";
constexpr char hardware_section[] = "Analyzer 1";
// The spellings differ in case alone. md_probe tries them in this order, and the first that opens
// is the one it reads.
constexpr char md_file_names[][17] = {"c:\\xl\\mc\\md.txt", "C:\\XL\\MC\\MD.TXT"};
} // namespace

// A settings path that cannot be formed gives 1, the same number that is handed to profile_int. In
// compute_nilo3_table an analyzer type of 1 selects the value 10 for entry 2, and a front end type
// of 1 stays on the lower side of the "> 1" tests.
int32_t read_hardware_value(const char *key) {
    auto ini = platform::fixed_path(hardware_settings_file);
    if (!ini) return 1;
    return platform::profile_int(ini->c_str(), hardware_section, key, 1);
}

Hardware read_hardware() {
    return {read_hardware_value("AnalyzerType"), read_hardware_value("FrontEndType")};
}

// ---- the pulse-processor table ----

namespace {

constexpr float row_scale[8] = {2.5f, 4, 6, 10, 17, 35, 50, 100};

// T(x): x in double precision, truncated toward zero.
int32_t truncated(double x) { return static_cast<int32_t>(x); }
// Entries 8..11 keep the low 16 bits, signed, before 2 is subtracted.
int32_t scaled_minus_two(float t, double factor) {
    // For t = 17 and factor 3 the product is 510 and the result 508. The largest product asked for
    // at present is 100 * 3 * 10 = 3000, so the 16-bit cut changes nothing yet; a product above
    // 32767 would wrap to a negative number.
    return static_cast<int16_t>(static_cast<uint16_t>(truncated(double{t} * factor * 10))) - 2;
}

// An entry is a four-byte slot, so entry 21 starts at byte 84 of its record. The copy works on a
// record at any alignment and stores the value in the machine's own byte order.
void put_entry(uint8_t *record, int entry, int32_t value) {
    std::memcpy(record + 4 * entry, &value, 4);
}

// Sets just the entries that follow from the row alone, 3 and 8 to 16, and leaves the others
// untouched. That lets recompute_nilo3_row_entries run it over a table that is already filled.
void put_row_entries(uint8_t *record, int row) {
    const float t = row_scale[row];
    // Row 0 gives 0, while rows 1 to 7 give 17 to 23.
    put_entry(record, 3, row == 0 ? row : row + 16);
    const int32_t e10 = scaled_minus_two(t, 3);
    put_entry(record, 8, scaled_minus_two(t, 2.2));
    put_entry(record, 9, scaled_minus_two(t, 0.8));
    put_entry(record, 10, e10);
    // Only rows 0 and 1, with scales 2.5 and 4, use the factor 7: row 1 gets 280 - 2 = 278. From
    // row 2 on the entry equals entry 10, which is 178 for scale 6.
    put_entry(record, 11, t < 6 ? scaled_minus_two(t, 7) : e10);
    put_entry(record, 12, e10);
    put_entry(record, 13, row);
    put_entry(record, 14, 1);
    put_entry(record, 15, 1);
    put_entry(record, 16, t >= 10 ? 1 : 0);
}

// The column runs fastest, then the row, and the rows start again after 64 records. Index 77 is
// row 1, column 5, just as index 13 is.
constexpr int record_row(int index) { return (index / 8) % 8; }
constexpr int record_column(int index) { return index % 8; }

} // namespace

// The table must hold nilo3_records full records. Entries that depend on the column or the
// hardware keep what they held.
void recompute_nilo3_row_entries(uint8_t *table) {
    for (int index = 0; index < nilo3_records; ++index)
        put_row_entries(table + nilo3_record_bytes * index, record_row(index));
}

void compute_nilo3_table(uint8_t *table, const Hardware &hw) {
    struct Base {
        double start, step;
    };
    // Start and step for columns 0 to 2; the value grows as the row number falls. Column 0 runs
    // from 28 in row 0 to 14 in row 7, and column 2 gives 7.5 in row 0, stored as 7.
    constexpr Base entry_20[] = {{14, 2}, {7, 1}, {4, 0.5}};
    for (int index = 0; index < nilo3_records; ++index) {
        uint8_t *record = table + nilo3_record_bytes * index;
        const int row = record_row(index), column = record_column(index);
        // Clearing has to come before the entries are put in. What is not set afterwards stays
        // zero, such as entries 0 and 1, and entry 20 from column 3 on.
        std::memset(record, 0, nilo3_record_bytes);
        put_row_entries(record, row);
        put_entry(record, 2, hw.analyzer_type == 1 ? 10 : (row == 0 ? 125 : 250));
        put_entry(record, 4, 1182);
        put_entry(record, 5, row == 0 && hw.front_end_type > 1 ? -1500 : -1000);
        put_entry(record, 6, 4095);
        // This entry holds the bits of a float. Passing 134 through put_entry would store the
        // integer's bits, which read back as a quite different float.
        const float gain = 134.0f;
        std::memcpy(record + 4 * 7, &gain, 4);
        put_entry(record, 17, 3233);
        put_entry(record, 18, 1616);
        put_entry(record, 19, 494);
        if (column < 3)
            put_entry(record, 20,
                      truncated(entry_20[column].start + (7 - row) * entry_20[column].step));
        put_entry(record, 21, 4095);
        put_entry(record, 22, column == 0 ? 5 : column == 1 ? 10 : 20);
    }
}

// ---- the microscope data probe ----

namespace {

// Bytes of a file one at a time, fetched in blocks.
class ByteSource {
public:
    explicit ByteSource(platform::File &file) : file_(file) { file_.seek(0); }
    // Gives the byte as 0 to 255 and -1 at the end, so a byte of 0xFF is not mistaken for the end.
    int next() {
        if (at_ == got_) {
            got_ = file_.read(block_, sizeof block_);
            at_ = 0;
            if (got_ == 0) return -1;
        }
        return block_[at_++];
    }

private:
    platform::File &file_;
    uint8_t block_[4096];
    size_t at_ = 0, got_ = 0;
};

// A plain range test, so bytes from 0x80 up, negative where char is signed, are simply no digits.
// std::isdigit is undefined for such negative values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "%f" when the text holds a decimal point, otherwise "%ld" (held to the
// 32-bit range of a long); false when it makes no number.
bool parse_number(const char *first, const char *last, float &out) {
    if (const void *point = std::memchr(first, '.', static_cast<size_t>(last - first))) {
        float value;
        // Reading stops where the number does, so "1.2.3" gives 1.2; the end pointer is not looked
        // at. On a range error from_chars leaves value unset, which is why the branch below must
        // fill it in.
        auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
        if (ec == std::errc::result_out_of_range) {
            // Too large or too small for a float: infinity or zero.
            const bool whole_part = std::find_if(first, static_cast<const char *>(point),
                                                 [](char c) { return c != '0'; }) !=
                                    static_cast<const char *>(point);
            value = whole_part ? std::numeric_limits<float>::infinity() : 0.0f;
        } else if (ec != std::errc{}) {
            // Text such as "..5" ends here: the caller gathers digits and points alike, without
            // counting the points.
            return false;
        }
        out = value;
        return true;
    }
    // The limit is applied after each digit, so the 64-bit product cannot overflow however long
    // the text is: 99999999999 stays at 2147483647. The characters must all be digits, as the
    // caller sees to.
    int64_t value = 0;
    for (const char *c = first; c != last; ++c)
        value = std::min<int64_t>(value * 10 + (*c - '0'), std::numeric_limits<int32_t>::max());
    out = static_cast<float>(value);
    return true;
}

} // namespace

// Looks for the key with a '/' shortly before it and takes the last number left of that slash. In
// "  12.5 / KEY" the slash is two places before the key, and the result is 12.5. The value goes to
// out only with md_found.
int md_probe_file(platform::File &file, const char *key, float &out) {
    constexpr size_t line_buffer = 256;
    constexpr size_t shortest_line = 13; // with its CR and any leading LF
    ByteSource source(file);
    char line[line_buffer];
    for (;;) {
        size_t length = 0;
        for (int c;;) {
            if ((c = source.next()) < 0) return md_no_value; // no CR: not examined
            // Bytes beyond the buffer are dropped but still counted, so an overlong line is read
            // to its CR and the next one starts in the right place.
            if (length < line_buffer) line[length] = static_cast<char>(c);
            ++length;
            if (c == '\r') break;
        }
        if (length > line_buffer || length < shortest_line) continue;
        // The CR gives way to the terminator that strstr needs. A line of exactly 256 bytes still
        // fits, its terminator in the last place of the buffer.
        line[length - 1] = '\0';
        const char *hit = std::strstr(line, key);
        if (!hit) continue;
        const ptrdiff_t at = hit - line;
        ptrdiff_t slash = -1;
        // Walks left from the key over at most four characters, so the nearest slash wins.
        for (ptrdiff_t j = at - 1; j >= 0 && j >= at - 4; --j)
            if (line[j] == '/') {
                slash = j;
                break;
            }
        // Without a slash the search goes on with the next line. Once a slash is found this line
        // decides the outcome, and every path below returns.
        if (slash < 0) continue;
        ptrdiff_t last = slash - 1;
        while (last >= 0 && !is_digit(line[last])) --last;
        if (last <= 0) return md_no_value;
        ptrdiff_t first = last;
        while (first > 0 && (is_digit(line[first - 1]) || line[first - 1] == '.')) --first;
        // Index 0 usually holds the LF left over from the CR LF before, so a number that begins at
        // index 1 stands at the start of the text. It is reported apart from a line without a
        // number.
        if (first <= 1) return md_at_line_start;
        float value;
        if (!parse_number(line + first, line + last + 1, value)) return md_no_value;
        out = value;
        return md_found;
    }
}

int md_probe(const char *key, float &out) {
    for (const char *name : md_file_names) {
        auto path = platform::fixed_path(name);
        if (!path) continue;
        auto file = platform::open_descriptor(path->c_str(), platform::DescriptorMode::read, true);
        // The first file that opens settles the answer, even when it lacks the key; the other
        // spelling is then not tried.
        if (file) return md_probe_file(*file, key, out);
    }
    return md_no_file;
}

// ---- the creators ----

DefaultInputs gather_default_inputs(const char *path) {
    DefaultInputs in;
    in.hardware = read_hardware();
    float w;
    if (md_probe("MD_WORKDIST_EUC", w) == md_found) {
        in.workdist_a = in.workdist_b = w;
        // Exact comparison works because small whole numbers have exact floats. Any other value,
        // 5.5 say, sets both distances but leaves detector_workdist at its initial value.
        if (w == 5)
            in.detector_workdist = 46.0f;
        else if (w == 10)
            in.detector_workdist = 35.0f;
        else if (w == 12)
            in.detector_workdist = 16.5f;
        else if (w == 34)
            in.detector_workdist = 25.5f;
    }
    float gun, lens;
    // Runs after the block above because it overrides it: with a distance of 10, workdist_a stays
    // 10 while workdist_b becomes 5 and detector_workdist goes from 35 to 46. The lens is looked
    // up only when the gun type is 2.
    if (md_probe("IMD_GUN_TYPE", gun) == md_found && gun == 2 &&
        md_probe("IMD_OBJ_LENS", lens) == md_found && lens == 3) {
        in.workdist_b = 5.0f;
        in.detector_workdist = 46.0f;
    }
    auto names = [&](const char *a, const char *b) {
        // A match anywhere in the path counts, directories included, but only in these two
        // spellings. A null path matches nothing.
        return path && (std::strstr(path, a) || std::strstr(path, b));
    };
    if (names("voru32d1.cfg", "VORU32d1.cfg")) in.cfg_name_text = cfg_name_1;
    if (names("voru32d2.cfg", "VORU32d2.cfg")) in.cfg_name_text = cfg_name_2;
    return in;
}

namespace {

template <class T> void put(std::vector<uint8_t> &image, const Place &at, const T &value) {
    // Copies the size of the value, not the width of the place, so the caller must pass a type of
    // the right size and a place that lies within the image.
    std::memcpy(image.data() + at.offset, &value, sizeof value);
}

std::vector<uint8_t> render(std::span<const Default> list, uint32_t header_value_in) {
    std::vector<uint8_t> image(default_file_size, 0);
    for (const Default &d : list) d.value.render(image.data() + d.place.offset);
    // Written last, so the caller's header value wins over a default for the same place.
    put(image, header_value, header_value_in);
    return image;
}

// The run of zeros first, then every field from the image in list order,
// seeking afresh where a block starts.
fi_status lay_down(File &file, std::span<const Default> list, std::span<const uint32_t> starts,
                   const std::vector<uint8_t> &image) {
    frame::Cursor cursor(file);
    const std::vector<uint8_t> zeros(zeroed_prefix, 0);
    cursor.write(0, zeros.data(), zeros.size());
    // Only the listed places are copied out. A change made to the image elsewhere would not reach
    // the file, so whatever write_default_cfg patches must lie in a place that its list covers.
    for (const Default &d : list) {
        if (std::find(starts.begin(), starts.end(), d.place.offset) != starts.end())
            cursor.forget_position();
        cursor.write(d.place.offset, image.data() + d.place.offset, d.place.width);
    }
    return FI_OK;
}

} // namespace

fi_status write_default_cfg(File &file, uint32_t header_value_in, const DefaultInputs &in) {
    std::vector<uint8_t> image = render(defaults, header_value_in);
    put(image, workdist_a, in.workdist_a);
    put(image, workdist_b, in.workdist_b);
    for (const Place &record : {detector_record_1, detector_record_2})
        put(image, Place{record.offset + detector_entry_offset(detector_entry_workdist), 4},
            in.detector_workdist);
    // The whole field is cleared first, or a shorter name would leave the tail of the default text
    // behind it. The name and its terminator must fit the field, as strcpy does not check.
    std::memset(image.data() + cfg_name.offset, 0, cfg_name.width);
    std::strcpy(reinterpret_cast<char *>(image.data() + cfg_name.offset),
                reinterpret_cast<const char *>(in.cfg_name_text));
    // The braces make the value a four-byte integer, which is what put takes its size from.
    put(image, Place{nilo3_static.offset + 4 * nilo3_static_front_end, 4},
        int32_t{in.hardware.front_end_type > 1 ? 239 : 219});
    // Replaces whatever the list rendered for the table, so it must follow render and come before
    // lay_down.
    compute_nilo3_table(image.data() + nilo3_table.offset, in.hardware);
    return lay_down(file, defaults, default_block_starts, image);
}

fi_status write_csp_default_cfg(File &file, uint32_t header_value_in) {
    return lay_down(file, csp_defaults, csp_row_starts, render(csp_defaults, header_value_in));
}

fi_status read_evch(File &file, float *evch_out) {
    frame::Cursor cursor(file);
    cursor.version(); // read, never judged
    float value;
    // A file too short to hold the value leaves evch_out as the caller had it, and the status is
    // still FI_OK.
    if (cursor.read(evch.offset, &value, sizeof value) == sizeof value)
        std::memcpy(evch_out, &value, sizeof value);
    return FI_OK;
}

fi_status write_evch(File &file, float evch_in) {
    frame::Cursor cursor(file);
    cursor.write(evch.offset, &evch_in, sizeof evch_in);
    return FI_OK;
}

fi_status create_default(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return frame::guarded([&] {
        const DefaultInputs inputs = gather_default_inputs(path); // before the file is touched
        return frame::with_file(create_in_place, path, binary_mode, [&](File &file) {
            return write_default_cfg(file, header_value, inputs);
        });
    });
}

fi_status create_csp_default(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return frame::with_file(create_in_place, path, binary_mode, [&](File &file) {
        return write_csp_default_cfg(file, header_value);
    });
}

} // namespace vorufi::cfg
