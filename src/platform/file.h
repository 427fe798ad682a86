// The narrow file interface that all file-kind code is written against.
// Only src/platform talks to the operating system; a section moves bytes
// through a File, so the same code runs on a real file or on an image of
// one in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorufi::platform {

// A positioned byte stream. Transfers report what they moved; the frame
// ignores that on purpose, because the file formats were defined by
// unchecked I/O (a short file leaves the caller's bytes as they were).
class File {
public:
    virtual ~File() = default;
    // Absolute position; false (and the position unchanged) if refused.
    virtual bool seek(int64_t offset) = 0;
    // Position relative to the end; the new absolute position, or -1.
    virtual int64_t seek_end(int64_t offset) = 0;
    // Fills at most n leading bytes of buf and touches none beyond them.
    virtual size_t read(void *buf, size_t n) = 0;
    // Writing past the end extends the file; the gap reads back as zeros.
    virtual size_t write(const void *buf, size_t n) = 0;
    virtual std::optional<int64_t> size() = 0;
    // True when bytes change as they move (text mode): where a field lands
    // then depends on the fields before it, so fields move one at a time.
    virtual bool translates() const { return false; }
    // True when the share rules this open was made with are in force
    // against other opens (false where the filesystem takes no locks, and
    // for memory).
    virtual bool share_rules_hold() const { return false; }
};

// Descriptor access: the runtime's descriptor calls. Opens of this style
// share the file with every other open.
enum class DescriptorMode {
    read,            // existing file only
    write,           // existing file only; nothing truncated
    read_write,      // existing file only
    create,          // read-write; created when missing, never truncated
    create_truncate, // write; created, or emptied
    create_truncate_read_write, // read-write; created, or emptied
};

// Handle access: the system file API, always binary.
enum class Access { read = 1, write = 2, read_write = 3 };
enum class Disposition { open_existing, open_always, create_always };
enum Share : unsigned { share_none = 0, share_read = 1, share_write = 2 };

// Null, or the open file. A null path fails like a missing file.
std::unique_ptr<File> open_descriptor(const char *path, DescriptorMode mode, bool binary);
std::unique_ptr<File> open_handle(const char *path, Access access, unsigned share,
                                  Disposition disposition);

// A file held in memory; the image grows as it is written. Over a const
// image it is read only: a write moves nothing.
class MemoryFile final : public File {
public:
    explicit MemoryFile(std::vector<uint8_t> &image) : image_(image), writable_(&image) {}
    explicit MemoryFile(const std::vector<uint8_t> &image) : image_(image) {}
    bool seek(int64_t offset) override;
    int64_t seek_end(int64_t offset) override;
    size_t read(void *buf, size_t n) override;
    size_t write(const void *buf, size_t n) override;
    std::optional<int64_t> size() override { return static_cast<int64_t>(image_.size()); }

private:
    const std::vector<uint8_t> &image_;
    std::vector<uint8_t> *writable_ = nullptr;
    int64_t pos_ = 0;
};

// Text mode over a binary file, as the Windows runtime does it: every LF
// written is stored as CR LF; on reading, CR LF is delivered as LF and a
// Ctrl-Z ends the data until the next seek. Positions stay byte positions.
class TextModeFile final : public File {
public:
    explicit TextModeFile(std::unique_ptr<File> raw) : raw_(std::move(raw)) {}
    bool seek(int64_t offset) override;
    int64_t seek_end(int64_t offset) override;
    size_t read(void *buf, size_t n) override;
    size_t write(const void *buf, size_t n) override;
    std::optional<int64_t> size() override { return raw_->size(); }
    bool translates() const override { return true; }
    bool share_rules_hold() const override { return raw_->share_rules_hold(); }

private:
    std::unique_ptr<File> raw_;
    int64_t pos_ = 0;         // byte position in the raw file
    bool at_ctrl_z_ = false;  // a Ctrl-Z was met; reads deliver nothing
};

} // namespace vorufi::platform
