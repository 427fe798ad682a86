// The frame every export runs: open, judge the version, move fixed fields
// between the file and the caller's variables, close. File kinds describe
// their sections as tables of Rows; the engine below does the moving.
#pragma once

#include "platform/file.h"
#include "platform/replace.h"
#include "vorufi/status.h"
#include "vorufi/version.h"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vorufi::frame {

using platform::File;

// ---- version gates ----

// Thresholds are single-precision floats; a NaN (or missing) version fails
// every gate and so takes the branch for older files.
struct Gate {
    enum Kind : uint8_t { always, at_least, above } kind = always;
    float threshold = 0;
    constexpr bool holds(float version) const {
        return kind == always || (kind == at_least ? version >= threshold : version > threshold);
    }
    constexpr bool consults_version() const { return kind != always; }
};
inline constexpr Gate always{};
constexpr Gate since(float t) { return {Gate::at_least, t}; }
constexpr Gate above(float t) { return {Gate::above, t}; }

// ---- conversions ----

// Float to integer truncates toward zero; what has no integer value (NaN,
// out of range) becomes INT32_MIN, as the x86 conversion instruction gives.
constexpr int32_t truncate_i32(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}
// A 16-bit field keeps the low 16 bits of the 32-bit result.
constexpr int16_t truncate_i16(float f) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(truncate_i32(f))));
}

// ---- field tables ----

// How a program that shows files reads a field's elements beyond their
// element type (that of the reader's parameter in the export list).
enum class Shown : uint8_t {
    as_typed, // numbers of the element type; raw bytes as hex (one record per `block`, if given)
    flag,     // u8 elements as true or false
    text,     // NUL-ended name blocks (one per `block` bytes, or the whole field)
};

// A field: its name, where it lives and how it reads. A block that moved
// keeps old_offset in files older than moved_in. The name and the display
// hint are for programs that show files; the engine reads neither.
struct Place {
    const char *name = nullptr;
    uint32_t offset = 0;
    uint16_t width = 0;
    uint32_t old_offset = 0;
    float moved_in = 0;
    Shown shown = Shown::as_typed;
    uint16_t block = 0;          // bytes per text or record; 0 for one
    const char *count = nullptr; // the field of the same section whose integer says how
                                 // many elements (blocks, where given) are delivered

    constexpr Place() = default;
    constexpr Place(uint32_t at, uint16_t bytes) : offset(at), width(bytes) {}
    constexpr Place(const char *field, uint32_t at, uint16_t bytes)
        : name(field), offset(at), width(bytes) {}

    constexpr uint32_t offset_for(float version) const {
        return (old_offset && !(version >= moved_in)) ? old_offset : offset;
    }
    constexpr Place moved(uint32_t older, float from) const {
        Place p = *this;
        p.old_offset = older;
        p.moved_in = from;
        return p;
    }
    // Byte k of a run of one-byte fields, as a field of its own.
    constexpr Place byte(uint16_t k, const char *field) const { return {field, offset + k, 1}; }
    constexpr Place as_text(uint16_t per = 0) const { return shown_as(Shown::text, per); }
    constexpr Place as_flag() const { return shown_as(Shown::flag, 0); }
    constexpr Place in_records(uint16_t per) const { return shown_as(Shown::as_typed, per); }
    constexpr Place counted_by(const Place &counter) const {
        Place p = *this;
        p.count = counter.name;
        return p;
    }

private:
    constexpr Place shown_as(Shown how, uint16_t per) const {
        Place p = *this;
        p.shown = how;
        p.block = per;
        return p;
    }
};

// A value laid over a field: `unit` little-endian bytes of `pattern`
// repeated over `bytes` bytes, or `bytes` bytes of `literal`. An empty
// Fill (bytes == 0) leaves the target untouched.
struct Fill {
    uint32_t pattern = 0;
    uint8_t unit = 1;
    uint16_t bytes = 0;
    const uint8_t *literal = nullptr;
    void render(void *out) const;
};
inline constexpr Fill untouched{};
constexpr Fill i16(int16_t v, uint16_t count = 1) {
    return {static_cast<uint16_t>(v), 2, static_cast<uint16_t>(2 * count)};
}
constexpr Fill i32(int32_t v, uint16_t count = 1) {
    return {static_cast<uint32_t>(v), 4, static_cast<uint16_t>(4 * count)};
}
constexpr Fill f32(float v, uint16_t count = 1) {
    return {std::bit_cast<uint32_t>(v), 4, static_cast<uint16_t>(4 * count)};
}
constexpr Fill u8(uint8_t v, uint16_t count = 1) { return {v, 1, count}; }
constexpr Fill zeros(uint16_t n) { return {0, 1, n}; }
constexpr Fill literal(const uint8_t *bytes, uint16_t n) { return {0, 1, n, bytes}; }

// One field of a section. `param` is the index of the caller's variable
// (0 is the first after binary_mode and path). A reader moves the field
// when its gate holds and stores `substitute` otherwise; a writer moves it
// when its gate holds.
struct Row {
    Place place;
    uint8_t param = 0;
    Gate gate = always;
    Fill substitute = untouched;
};
using Rows = std::span<const Row>;

// What a creator lays over a field of a new or re-stamped file.
struct Default {
    Place place;
    Fill value;
};
inline constexpr uint16_t kWidestDefault = 1200;
// Each default covers its field exactly and fits the creator's scratch.
constexpr bool defaults_fit(std::span<const Default> defaults) {
    for (const Default &d : defaults)
        if (d.value.bytes != d.place.width || d.place.width > kWidestDefault) return false;
    return true;
}

// ---- opening ----

struct Opening {
    bool descriptor = true;
    platform::DescriptorMode mode = platform::DescriptorMode::read;
    platform::Access access = platform::Access::read;
    unsigned share = platform::share_none;
    platform::Disposition disposition = platform::Disposition::open_existing;
};
constexpr Opening descriptor(platform::DescriptorMode mode) { return {true, mode}; }
// The descriptor-access openings that most sections use.
inline constexpr Opening read_only = descriptor(platform::DescriptorMode::read);
inline constexpr Opening write_only = descriptor(platform::DescriptorMode::write);
inline constexpr Opening read_write = descriptor(platform::DescriptorMode::read_write);
// Opens or makes the file without truncating it: creators keep what they do not write.
inline constexpr Opening create_in_place = descriptor(platform::DescriptorMode::create);
// Handle access; exclusive unless a share is given.
constexpr Opening handle(platform::Access access, platform::Disposition disposition,
                         unsigned share = platform::share_none) {
    return {false, platform::DescriptorMode::read, access, share, disposition};
}

// Opens as `how` says; binary_mode (its low byte) only matters to
// descriptor access. Null when the open fails.
std::unique_ptr<File> open(const Opening &how, const char *path, uint32_t binary_mode);

// A test seam: while a thread has a wrapper set, every file that open()
// gives that thread is first passed through it, so that a test can put a
// failing or recording File around the real one. Never set in use.
struct FileWrapper {
    std::unique_ptr<File> (*wrap)(std::unique_ptr<File> file, void *context) = nullptr;
    void *context = nullptr;
};
void set_file_wrapper(FileWrapper wrapper); // for the calling thread only
// The same for replacements: while a thread has a seam set, the upgrades
// it makes replace their files through it. Never set in use.
void set_replace_seam(platform::ReplaceSeam *seam); // for the calling thread only
platform::ReplaceSeam *replace_seam();

// A program that reads many sections of one file (the inspector) reads it
// once: while a thread holds a Snapshot of a path, every opening of that
// path that the thread makes for reading only reads the bytes taken when
// the snapshot was made (in text mode where the opening asks for it), so the sections come from one
// moment of the file and cost no system call each. Nothing is taken when
// the file cannot be opened for reading (held by another program, say):
// the calls then open it themselves and fail in their own words.
class Snapshot {
public:
    explicit Snapshot(const char *path);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

    // The bytes of the snapshot of `path` that the calling thread holds;
    // null when it holds none.
    static const std::vector<uint8_t> *of(const char *path);

private:
    friend std::unique_ptr<File> open(const Opening &, const char *, uint32_t);
    std::string path_;
    std::vector<uint8_t> image_;
    bool taken_ = false;
    Snapshot *outer_;
};

// ---- transfers ----

// Neighbouring fields within this many bytes of each other share one
// transfer: a system call costs about as much as copying a page or two.
inline constexpr uint32_t kSpan = 4096;

class Window;

// Moves fields through a file. On a file that translates bytes (text mode)
// each field moves on its own, with a seek only where a field does not
// follow the previous one: there the translation decides where bytes land.
// On any other file a Window lets neighbouring fields share a transfer.
// A field whose seek is refused is not moved: its bytes would land, or
// come from, wherever the file happened to stand. After a write that moved
// less than asked the next field is sought at its own place.
class Cursor {
public:
    explicit Cursor(File &file) : file_(file), gathers_(!file.translates()) {}
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;
    // The f32 at offset 0; NaN when the file holds fewer than 4 bytes.
    float version();
    size_t read(uint32_t offset, void *into, size_t n);
    size_t write(uint32_t offset, const void *from, size_t n);
    void forget_position() { next_ = -1; }
    // False on a translating file: then every field moves on its own.
    bool gathers() const { return gathers_; }

private:
    friend class Window;
    bool place(uint32_t offset); // false when the seek is refused
    void moved(size_t n);
    size_t write_now(uint32_t offset, const void *from, size_t n);
    void lose_position() { at_ = logical_ = next_ = -1; }
    File &file_;
    // Binary files: where the file stands, and where it would stand had
    // every field moved on its own (they differ after a window's
    // transfer); -1 while unknown.
    int64_t at_ = -1;
    int64_t logical_ = -1;
    int64_t next_ = -1; // where the previous field ended, as the layout counts
    bool gathers_;
    Window *window_ = nullptr;
};

// A stretch of at most kSpan bytes that fields share while the window is
// attached to its cursor (from construction to destruction; a window does
// nothing on a translating file).
// - Reading: fill(start, end) reads the stretch in one transfer; the
//   cursor's reads that lie within it are then served from memory, and each
//   gets exactly the bytes that a read of its own would have had. A
//   transfer that comes back short has met the end of the file.
// - Writing: the cursor collects writes that follow each other and moves
//   them in one transfer at the first write that does not follow, at a
//   read, or when the window goes. When that transfer is refused or stops
//   part-way, the field where it stopped is lost, as its own transfer
//   would have been, and the fields after it move one at a time, each
//   sought at its own place.
// When the window goes, the file stands where moving each field on its own
// would have left it.
class Window {
public:
    explicit Window(Cursor &cursor);
    ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    void fill(uint32_t start, uint32_t end);
    // True when a read of [offset, offset + n) would be served from memory.
    bool holds(int64_t offset, size_t n) const;

private:
    friend class Cursor;
    bool attached() const { return cursor_.window_ == this; }
    size_t copy(int64_t at, void *into, size_t n) const;
    bool collect(uint32_t offset, const void *from, size_t n);
    void flush();
    // Collected writes are gathered up to this many fields at a time; each
    // field's end is kept so that a failed transfer can be retried field
    // by field.
    static constexpr size_t kMaxFields = 512;
    Cursor &cursor_;
    Window *outer_;
    enum class Holding : uint8_t { nothing, file_bytes, writes } holding_ = Holding::nothing;
    uint32_t start_ = 0;
    uint32_t end_ = 0;       // file_bytes: the stretch asked for; writes: collected so far
    size_t got_ = 0;         // file_bytes: what the read delivered
    size_t fields_ = 0;      // writes: how many fields are collected
    uint16_t field_ends_[kMaxFields]; // writes: each field's end, from start_
    uint8_t bytes_[kSpan];
};

inline bool passes_header_check(float version) { return version >= MIN_FORMAT_VERSION; }

// The creators' common start: the version at 0 and header_value at 4.
void write_header(Cursor &cursor, float version, uint32_t header_value);
// Every default at its place, in the order given.
void write_defaults(Cursor &cursor, std::span<const Default> defaults);

// ---- the engine ----

struct Reader {
    Opening opening;
    bool checks_header = true; // FI_BAD_VERSION below 0.02 or NaN
    Rows rows;
};
struct Writer {
    Opening opening;
    Rows rows;
    // Writers write the current layout whatever the file's version, so a
    // reader's rows serve them as they are. A writer that chooses by the
    // version (a field that older files lack) honours the gates instead:
    // it reads the version first and writes only the rows whose gate holds.
    bool honours_gates = false;
};

using Args = std::initializer_list<void *>;
using ConstArgs = std::initializer_list<const void *>;

fi_status read_rows(Cursor &cursor, float version, Rows rows, Args args);
// Writes every row, or with honours_gates only those whose gate holds.
fi_status write_rows(Cursor &cursor, float version, Rows rows, ConstArgs args,
                     bool honours_gates);

// A section on a file that is already open: a real one, or an image in
// memory (an upgrade rewrites a copy and keeps it only when all went well).
fi_status read_section(File &file, const Reader &reader, Args args);
fi_status write_section(File &file, const Writer &writer, ConstArgs args);

// No exception leaves an export: whatever escapes a body (only allocation
// can fail) is reported as a failed open.
template <class Body> fi_status guarded(Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return FI_OPEN_FAILED;
    }
}

// Opens `path` as `how` says and runs body(File &) on it; FI_OPEN_FAILED
// when the open fails. The file is closed before the status returns.
template <class Body>
fi_status with_file(const Opening &how, const char *path, uint32_t binary_mode,
                    Body &&body) noexcept {
    return guarded([&] {
        auto file = open(how, path, binary_mode);
        if (!file) return FI_OPEN_FAILED;
        return body(*file);
    });
}

// The whole of a table-made export: open, the section, close.
inline fi_status run(const Reader &reader, uint32_t binary_mode, const char *path,
                     Args args) noexcept {
    return with_file(reader.opening, path, binary_mode,
                     [&](File &file) { return read_section(file, reader, args); });
}
inline fi_status run(const Writer &writer, uint32_t binary_mode, const char *path,
                     ConstArgs args) noexcept {
    return with_file(writer.opening, path, binary_mode,
                     [&](File &file) { return write_section(file, writer, args); });
}

// A section of a family's table as its read_ and write_ exports run it;
// the generated export bodies call run_read / run_write on it.
struct ReadWrite {
    Reader read;
    Writer write;
};
inline fi_status run_read(const ReadWrite &section, uint32_t binary_mode, const char *path,
                          Args args) noexcept {
    return run(section.read, binary_mode, path, args);
}
inline fi_status run_write(const ReadWrite &section, uint32_t binary_mode, const char *path,
                           ConstArgs args) noexcept {
    return run(section.write, binary_mode, path, args);
}
// A section that has one direction only.
inline fi_status run_read(const Reader &reader, uint32_t binary_mode, const char *path,
                          Args args) noexcept {
    return run(reader, binary_mode, path, args);
}
inline fi_status run_write(const Writer &writer, uint32_t binary_mode, const char *path,
                           ConstArgs args) noexcept {
    return run(writer, binary_mode, path, args);
}

// The header-only creator (create_cfg, create_oxide, create_std): the
// version and header_value on a new file.
fi_status create_header(uint32_t binary_mode, const char *path, uint32_t header_value);

} // namespace vorufi::frame
