// Files of the WebAssembly build: opens of images in the store, with the
// Windows share modes kept among the opens of this one process as the
// Windows runtime keeps them, and the inspector's looks at names.
#include "platform/memory/images.h"
#include "platform/memory/store.h"
#include "platform/probe.h"

#include <cerrno>

namespace vorufi::platform {

namespace memory {

std::map<std::string, std::shared_ptr<Image>> &images() {
    static std::map<std::string, std::shared_ptr<Image>> all;
    return all;
}

void put(const std::string &name, std::vector<uint8_t> bytes) {
    auto image = std::make_shared<Image>();
    image->bytes = std::move(bytes);
    images()[name] = std::move(image);
}

std::optional<std::vector<uint8_t>> copy_of(const std::string &name) {
    auto it = images().find(name);
    if (it == images().end()) return std::nullopt;
    return it->second->bytes;
}

bool remove(const std::string &name) { return images().erase(name) > 0; }

std::vector<std::string> names() {
    std::vector<std::string> all;
    for (const auto &[name, image] : images()) all.push_back(name);
    return all;
}

std::shared_ptr<Image> image_named(const char *name) {
    auto it = images().find(name);
    return it == images().end() ? nullptr : it->second;
}

} // namespace memory

namespace {

using memory::Image;

// Two opens conflict when one has an access that the other denies.
bool conflict(const Image::Open &a, const Image::Open &b) {
    return (a.reads && !(b.share & share_read)) || (a.writes && !(b.share & share_write)) ||
           (b.reads && !(a.share & share_read)) || (b.writes && !(a.share & share_write));
}

// An open of an image: it keeps the image (and its place among the
// image's opens) until it closes, even if another image takes its name.
class StoreFile final : public File {
public:
    StoreFile(std::shared_ptr<Image> image, const Image::Open &open)
        : image_(std::move(image)), transfer_(image_->bytes) {
        me_ = image_->opens.insert(image_->opens.end(), open);
    }
    ~StoreFile() override { image_->opens.erase(me_); }
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    bool seek(int64_t offset) override { return transfer_.seek(offset); }
    int64_t seek_end(int64_t offset) override { return transfer_.seek_end(offset); }
    size_t read(void *buf, size_t n) override { return me_->reads ? transfer_.read(buf, n) : 0; }
    size_t write(const void *buf, size_t n) override {
        return me_->writes ? transfer_.write(buf, n) : 0;
    }
    std::optional<int64_t> size() override { return transfer_.size(); }
    bool share_rules_hold() const override { return true; }

private:
    std::shared_ptr<Image> image_;
    MemoryFile transfer_;
    std::list<Image::Open>::iterator me_;
};

// Opens `path` when its share rules allow it, making the image when it is
// missing and `create`, and only then emptying it when `truncate`.
std::unique_ptr<File> open_image(const char *path, Image::Open open, bool create, bool truncate) {
    if (!path) return nullptr;
    auto image = memory::image_named(path);
    if (!image) {
        if (!create) {
            errno = ENOENT;
            return nullptr;
        }
        image = std::make_shared<Image>();
        memory::images()[path] = image;
    }
    for (const Image::Open &other : image->opens)
        if (conflict(open, other)) {
            errno = EACCES;
            return nullptr;
        }
    if (truncate) image->bytes.clear();
    return std::make_unique<StoreFile>(std::move(image), open);
}

// A look: the bytes as they are, without a part in the share rules.
class LookingFile final : public File {
public:
    explicit LookingFile(std::shared_ptr<Image> image)
        : image_(std::move(image)), transfer_(image_->bytes) {}
    bool seek(int64_t offset) override { return transfer_.seek(offset); }
    int64_t seek_end(int64_t offset) override { return transfer_.seek_end(offset); }
    size_t read(void *buf, size_t n) override { return transfer_.read(buf, n); }
    size_t write(const void *, size_t) override { return 0; }
    std::optional<int64_t> size() override { return transfer_.size(); }

private:
    std::shared_ptr<Image> image_;
    MemoryFile transfer_;
};

} // namespace

std::unique_ptr<File> open_descriptor(const char *path, DescriptorMode mode, bool binary) {
    Image::Open open{true, true, share_read | share_write};
    bool create = false, truncate = false;
    switch (mode) {
    case DescriptorMode::read: open.writes = false; break;
    case DescriptorMode::write: open.reads = false; break;
    case DescriptorMode::read_write: break;
    case DescriptorMode::create: create = true; break;
    case DescriptorMode::create_truncate:
        open.reads = false;
        create = truncate = true;
        break;
    case DescriptorMode::create_truncate_read_write: create = truncate = true; break;
    }
    auto file = open_image(path, open, create, truncate);
    if (!file || binary) return file;
    return std::make_unique<TextModeFile>(std::move(file));
}

std::unique_ptr<File> open_handle(const char *path, Access access, unsigned share,
                                  Disposition disposition) {
    Image::Open open{access != Access::write, access != Access::read, share};
    return open_image(path, open, disposition != Disposition::open_existing,
                      disposition == Disposition::create_always);
}

PathStatus path_status(const char *path) {
    auto image = path ? memory::image_named(path) : nullptr;
    if (!image) return {PathType::missing, ENOENT, 0};
    return {PathType::regular, 0, image->bytes.size()};
}

int open_error(const char *path, bool) { return path && memory::image_named(path) ? 0 : ENOENT; }

// Every directory is there and open to this process: a name needs none.
int access_error(const char *path, unsigned what) {
    if (what & may_enter) return 0;
    return path && memory::image_named(path) ? 0 : ENOENT;
}

std::unique_ptr<File> open_for_looking(const char *path, int &error) {
    auto image = path ? memory::image_named(path) : nullptr;
    if (!image) {
        error = ENOENT;
        return nullptr;
    }
    return std::make_unique<LookingFile>(std::move(image));
}

// A name in the store is already whole.
std::string full_path(const std::string &path) { return path; }

} // namespace vorufi::platform
