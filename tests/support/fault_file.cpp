#include "support/fault_file.h"

#include <cstdlib>

namespace vt {

std::unique_ptr<vorufi::platform::File>
FaultPlan::wrap(std::unique_ptr<vorufi::platform::File> file) {
    return std::make_unique<FaultFile>(std::move(file), *this, files_++);
}

FaultPlan::Verdict FaultPlan::next(bool is_write) {
    const uint64_t index = count_++;
    if (index == at_ && fault_ != Fault::none) {
        fired_ = true;
        switch (fault_) {
        case Fault::stop: std::_Exit(kStoppedExitCode);
        case Fault::fail: return Verdict::fail;
        case Fault::fail_onward: broken_ = true; return Verdict::fail;
        case Fault::short_write: broken_ = true; return is_write ? Verdict::half : Verdict::fail;
        case Fault::none: break;
        }
    }
    if (broken_ && (is_write || fault_ == Fault::fail_onward)) return Verdict::fail;
    return Verdict::proceed;
}

bool FaultFile::seek(int64_t offset) {
    if (plan_.next(false) != FaultPlan::Verdict::proceed) return false;
    if (!inner_->seek(offset)) return false;
    position_ = offset;
    return true;
}

int64_t FaultFile::seek_end(int64_t offset) {
    if (plan_.next(false) != FaultPlan::Verdict::proceed) return -1;
    int64_t at = inner_->seek_end(offset);
    if (at >= 0) position_ = at;
    return at;
}

size_t FaultFile::read(void *buf, size_t n) {
    size_t got = 0;
    if (!plan_.reads_) {
        got = inner_->read(buf, n);
    } else {
        switch (plan_.next(true)) {
        case FaultPlan::Verdict::proceed: got = inner_->read(buf, n); break;
        case FaultPlan::Verdict::half: got = inner_->read(buf, n / 2); break;
        case FaultPlan::Verdict::fail: break;
        }
    }
    position_ += static_cast<int64_t>(got);
    return got;
}

size_t FaultFile::write(const void *buf, size_t n) {
    size_t moved = 0;
    switch (plan_.next(true)) {
    case FaultPlan::Verdict::proceed: moved = inner_->write(buf, n); break;
    case FaultPlan::Verdict::half: moved = inner_->write(buf, n / 2); break;
    case FaultPlan::Verdict::fail: break;
    }
    plan_.writes_.push_back({index_, position_, n, moved});
    position_ += static_cast<int64_t>(moved);
    return moved;
}

namespace {
std::unique_ptr<vorufi::platform::File> wrap_with_plan(std::unique_ptr<vorufi::platform::File> file,
                                                       void *plan) {
    return static_cast<FaultPlan *>(plan)->wrap(std::move(file));
}
} // namespace

FaultScope::FaultScope(FaultPlan &plan) {
    vorufi::frame::set_file_wrapper({wrap_with_plan, &plan});
}
FaultScope::~FaultScope() { vorufi::frame::set_file_wrapper({}); }

} // namespace vt
