#include "dat/descriptors.h"

#include <limits>

namespace vorufi::dat {

int32_t Descriptors::add(std::unique_ptr<platform::File> file) {
    auto entry = std::make_shared<Entry>();
    entry->file = std::move(file);
    std::lock_guard hold(table_lock_);
    // Numbers count up and are not used again until they wrap, so a stale
    // number held by a caller does not reach a file opened after it.
    do last_ = last_ == std::numeric_limits<int32_t>::max() ? 1 : last_ + 1;
    while (open_.count(last_));
    open_.emplace(last_, std::move(entry));
    return last_;
}

void Descriptors::close(int32_t descriptor) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard hold(table_lock_);
        auto it = open_.find(descriptor);
        if (it == open_.end()) return;
        entry = std::move(it->second);
        open_.erase(it);
    }
    std::lock_guard hold(entry->busy);
    entry->file.reset();
}

std::shared_ptr<Descriptors::Entry> Descriptors::find(int32_t descriptor) {
    if (descriptor == 0) return nullptr;
    std::lock_guard hold(table_lock_);
    auto it = open_.find(descriptor);
    return it == open_.end() ? nullptr : it->second;
}

Descriptors &descriptors() {
    static Descriptors table;
    return table;
}

} // namespace vorufi::dat
