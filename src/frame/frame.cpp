#include "frame/frame.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace vorufi::frame {

void Fill::render(void *out) const {
    auto *dst = static_cast<uint8_t *>(out);
    if (literal) {
        std::memcpy(dst, literal, bytes);
        return;
    }
    for (uint16_t i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>(pattern >> (8 * (i % unit)));
}

namespace {
thread_local FileWrapper file_wrapper;
thread_local platform::ReplaceSeam *thread_replace_seam = nullptr;
} // namespace

void set_file_wrapper(FileWrapper wrapper) { file_wrapper = wrapper; }
void set_replace_seam(platform::ReplaceSeam *seam) { thread_replace_seam = seam; }
platform::ReplaceSeam *replace_seam() { return thread_replace_seam; }

namespace {
thread_local Snapshot *snapshot = nullptr;

// An opening that reads and would make no file where one is (the snapshot
// was taken, so the file was there).
bool reads_only(const Opening &how) {
    return how.descriptor ? how.mode == platform::DescriptorMode::read
                          : how.access == platform::Access::read &&
                                how.disposition != platform::Disposition::create_always;
}
} // namespace

Snapshot::Snapshot(const char *path) : path_(path ? path : ""), outer_(snapshot) {
    snapshot = this;
    // Within a snapshot of the same path, that one serves.
    if (of(path)) return;
    std::unique_ptr<File> file = path ? open(read_only, path, 1) : nullptr;
    std::optional<int64_t> size = file ? file->size() : std::nullopt;
    if (size && *size >= 0) {
        image_.resize(static_cast<size_t>(*size));
        size_t got = 0;
        while (got < image_.size()) {
            size_t n = file->read(image_.data() + got, image_.size() - got);
            if (n == 0) break;
            got += n;
        }
        taken_ = got == image_.size();
    }
    if (!taken_) image_.clear();
}

Snapshot::~Snapshot() { snapshot = outer_; }

const std::vector<uint8_t> *Snapshot::of(const char *path) {
    for (Snapshot *s = snapshot; s && path; s = s->outer_)
        if (s->taken_ && s->path_ == path) return &s->image_;
    return nullptr;
}

std::unique_ptr<File> open(const Opening &how, const char *path, uint32_t binary_mode) {
    if (const std::vector<uint8_t> *image = Snapshot::of(path); image && reads_only(how)) {
        // The snapshot's bytes, which its openings read and never write.
        std::unique_ptr<File> file = std::make_unique<platform::MemoryFile>(*image);
        // Descriptor access in text mode translates as the file would.
        if (how.descriptor && (binary_mode & 0xFFu) == 0)
            file = std::make_unique<platform::TextModeFile>(std::move(file));
        if (file_wrapper.wrap) file = file_wrapper.wrap(std::move(file), file_wrapper.context);
        return file;
    }
    std::unique_ptr<File> file =
        how.descriptor ? platform::open_descriptor(path, how.mode, (binary_mode & 0xFFu) != 0)
                       : platform::open_handle(path, how.access, how.share, how.disposition);
    if (file && file_wrapper.wrap) file = file_wrapper.wrap(std::move(file), file_wrapper.context);
    return file;
}

// A field that does not follow the previous one is sought; one that does
// continues where the file stands. On a binary file nothing else is sought,
// so a window's transfers leave every field's bytes, and the position the
// file is left at, as moving each field on its own would. A refused seek
// leaves the position unknown, so the next field is sought afresh.
bool Cursor::place(uint32_t offset) {
    bool follows = next_ == offset;
    next_ = offset;
    if (!gathers_) {
        if (!follows && !file_.seek(offset)) {
            lose_position();
            return false;
        }
        return true;
    }
    int64_t from = follows && logical_ >= 0 ? logical_ : offset;
    if (at_ != from) {
        if (!file_.seek(from)) {
            lose_position();
            return false;
        }
        at_ = from;
    }
    logical_ = from;
    return true;
}

void Cursor::moved(size_t n) {
    if (at_ >= 0) at_ += static_cast<int64_t>(n);
    logical_ = at_;
}

float Cursor::version() {
    uint8_t bytes[4];
    size_t got = read(0, bytes, sizeof bytes);
    if (got < sizeof bytes) return std::numeric_limits<float>::quiet_NaN();
    float v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

size_t Cursor::read(uint32_t offset, void *into, size_t n) {
    if (window_) {
        int64_t from = next_ == offset && logical_ >= 0 ? logical_ : offset;
        if (window_->holds(from, n)) {
            size_t got = window_->copy(from, into, n);
            next_ = offset + n;
            logical_ = from + static_cast<int64_t>(got);
            return got;
        }
        window_->flush();
    }
    if (!place(offset)) return 0;
    size_t got = file_.read(into, n);
    next_ = offset + n;
    moved(got);
    return got;
}

size_t Cursor::write(uint32_t offset, const void *from, size_t n) {
    if (window_ && window_->collect(offset, from, n)) return n;
    return write_now(offset, from, n);
}

size_t Cursor::write_now(uint32_t offset, const void *from, size_t n) {
    if (!place(offset)) return 0;
    size_t put = file_.write(from, n);
    if (put == n) {
        next_ = int64_t{offset} + int64_t(n);
        moved(put);
    } else {
        // The file stands short of the next field, or nobody knows where:
        // that one is sought at its own place rather than land early.
        lose_position();
    }
    return put;
}

// The cursor keeps a pointer to the window only while the window lives:
// the destructor gives the cursor back its outer window.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
Window::Window(Cursor &cursor) : cursor_(cursor), outer_(cursor.window_) {
    if (!cursor.gathers_) return;
    if (outer_) {
        // The outer window's stretch may go stale under this one's writes.
        outer_->flush();
        outer_->holding_ = Holding::nothing;
    }
    cursor.window_ = this;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Window::~Window() {
    if (!attached()) return;
    flush();
    // After reads served from memory the file stands at the end of the
    // stretch; a field read on its own would have left it behind that field.
    if (cursor_.logical_ >= 0 && cursor_.logical_ != cursor_.at_) {
        if (cursor_.file_.seek(cursor_.logical_))
            cursor_.at_ = cursor_.logical_;
        else
            cursor_.lose_position();
    }
    cursor_.window_ = outer_;
}

void Window::fill(uint32_t start, uint32_t end) {
    if (!attached() || end <= start || end - start > kSpan) return;
    flush();
    // Not a field: the cursor's account of the fields stays as it was.
    if (cursor_.at_ != start && !cursor_.file_.seek(start)) {
        // The fields are then read on their own, each sought at its place.
        cursor_.lose_position();
        holding_ = Holding::nothing;
        return;
    }
    got_ = cursor_.file_.read(bytes_, end - start);
    cursor_.at_ = start + static_cast<int64_t>(got_);
    holding_ = Holding::file_bytes;
    start_ = start;
    end_ = end;
}

bool Window::holds(int64_t offset, size_t n) const {
    return holding_ == Holding::file_bytes && offset >= start_ &&
           offset + static_cast<int64_t>(n) <= end_;
}

size_t Window::copy(int64_t at, void *into, size_t n) const {
    auto in_stretch = static_cast<size_t>(at - start_);
    size_t got = got_ > in_stretch ? std::min(n, got_ - in_stretch) : 0;
    if (got) std::memcpy(into, bytes_ + in_stretch, got);
    return got;
}

bool Window::collect(uint32_t offset, const void *from, size_t n) {
    if (holding_ == Holding::writes && offset == end_ && end_ - start_ + n <= kSpan &&
        fields_ < kMaxFields) {
        std::memcpy(bytes_ + (end_ - start_), from, n);
        end_ += static_cast<uint32_t>(n);
        field_ends_[fields_++] = static_cast<uint16_t>(end_ - start_);
        cursor_.next_ = end_;
        return true;
    }
    flush();
    holding_ = Holding::nothing; // the file changes under any stretch read before
    if (n > kSpan) return false;  // a wide field moves from the caller's memory
    std::memcpy(bytes_, from, n);
    holding_ = Holding::writes;
    start_ = offset;
    end_ = offset + static_cast<uint32_t>(n);
    field_ends_[0] = static_cast<uint16_t>(n);
    fields_ = 1;
    cursor_.next_ = end_;
    return true;
}

void Window::flush() {
    if (holding_ != Holding::writes) return;
    holding_ = Holding::nothing;
    size_t length = end_ - start_;
    size_t put = cursor_.place(start_) ? cursor_.file_.write(bytes_, length) : 0;
    if (put == length) {
        cursor_.moved(put);
        cursor_.next_ = end_;
        return;
    }
    // Refused, or stopped part-way: as if each field had moved on its own,
    // the field where it stopped is lost and the ones after it move one at a
    // time, each sought at its own place, never after the bytes that went.
    cursor_.lose_position();
    bool lost_one = false;
    size_t field_start = 0;
    for (size_t i = 0; i < fields_; ++i) {
        size_t field_end = field_ends_[i];
        if (field_end > put && field_end > field_start) {
            if (lost_one)
                cursor_.write_now(start_ + static_cast<uint32_t>(field_start),
                                  bytes_ + field_start, field_end - field_start);
            lost_one = true;
        }
        field_start = field_end;
    }
}

void write_header(Cursor &cursor, float version, uint32_t header_value) {
    Window window(cursor);
    cursor.write(0, &version, 4);
    cursor.write(4, &header_value, 4);
}

void write_defaults(Cursor &cursor, std::span<const Default> defaults) {
    Window window(cursor);
    uint8_t bytes[kWidestDefault];
    for (const Default &d : defaults) {
        d.value.render(bytes);
        cursor.write(d.place.offset, bytes, d.place.width);
    }
}

namespace {

// The rows from `first` on, as far as they fit in one stretch together;
// rows whose gate fails take no room.
struct Stretch {
    uint32_t start, end;
    size_t rows;
};
Stretch stretch_from(Rows rows, size_t first, float version) {
    uint32_t start = rows[first].place.offset_for(version);
    uint32_t end = start + rows[first].place.width;
    size_t count = 1;
    for (size_t i = first + 1; i < rows.size(); ++i) {
        const Row &row = rows[i];
        if (!row.gate.holds(version)) continue;
        uint32_t at = row.place.offset_for(version);
        uint32_t s = std::min(start, at), e = std::max(end, at + row.place.width);
        if (e - s > kSpan) break;
        start = s, end = e, ++count;
    }
    return {start, end, count};
}

// How far the version at 0 and the leading rows reach together, in the
// current layout: read before the version is known, so gates count as
// holding. A row that the version then places or gates otherwise is read
// on its own.
uint32_t leading_stretch(Rows rows) {
    uint32_t end = 4;
    for (const Row &row : rows) {
        uint32_t e = std::max(end, row.place.offset + row.place.width);
        if (e > kSpan) break;
        end = e;
    }
    return end;
}

fi_status read_rows_through(Window &window, Cursor &cursor, float version, Rows rows,
                            Args args) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        void *target = args.begin()[row.param];
        if (!row.gate.holds(version)) {
            row.substitute.render(target);
            cursor.forget_position();
            continue;
        }
        uint32_t at = row.place.offset_for(version);
        if (cursor.gathers() && !window.holds(at, row.place.width)) {
            Stretch stretch = stretch_from(rows, i, version);
            if (stretch.rows > 1) window.fill(stretch.start, stretch.end);
        }
        cursor.read(at, target, row.place.width);
    }
    return FI_OK;
}

} // namespace

fi_status read_rows(Cursor &cursor, float version, Rows rows, Args args) {
    Window window(cursor);
    return read_rows_through(window, cursor, version, rows, args);
}

fi_status write_rows(Cursor &cursor, float version, Rows rows, ConstArgs args,
                     bool honours_gates) {
    Window window(cursor);
    for (const Row &row : rows) {
        if (!honours_gates || row.gate.holds(version))
            cursor.write(row.place.offset, args.begin()[row.param], row.place.width);
        else
            cursor.forget_position();
    }
    return FI_OK;
}

namespace {
bool consults_version(Rows rows) {
    for (const Row &row : rows)
        if (row.gate.consults_version() || row.place.old_offset) return true;
    return false;
}
} // namespace

fi_status read_section(File &file, const Reader &reader, Args args) {
    Cursor cursor(file);
    Window window(cursor);
    float version = std::numeric_limits<float>::quiet_NaN();
    if (reader.checks_header || consults_version(reader.rows)) {
        window.fill(0, leading_stretch(reader.rows));
        version = cursor.version();
    }
    if (reader.checks_header && !passes_header_check(version)) return FI_BAD_VERSION;
    return read_rows_through(window, cursor, version, reader.rows, args);
}

fi_status write_section(File &file, const Writer &writer, ConstArgs args) {
    Cursor cursor(file);
    float version = std::numeric_limits<float>::quiet_NaN();
    if (writer.honours_gates) version = cursor.version();
    return write_rows(cursor, version, writer.rows, args, writer.honours_gates);
}

} // namespace vorufi::frame

namespace vorufi::frame {

fi_status create_header(uint32_t binary_mode, const char *path, uint32_t header_value) {
    return with_file(descriptor(platform::DescriptorMode::create), path, binary_mode,
                     [&](File &file) {
                         Cursor cursor(file);
                         write_header(cursor, FORMAT_VERSION, header_value);
                         return FI_OK;
                     });
}

} // namespace vorufi::frame
