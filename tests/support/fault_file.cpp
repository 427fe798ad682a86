/*
 * Injects disk faults by putting file operations through one counter in FaultPlan. FaultScope
 * installs the hooks, wrap puts a FaultFile round each opened file, and PlanSeam brings steps of a
 * replacement into the same count; FaultPlan::next then decides whether an operation proceeds,
 * fails or is halved. The plan is held by reference throughout, so it must outlive the scope and
 * the files wrapped under it.
 */
#include "support/fault_file.h"

#include <cstdlib>

namespace vt {

std::unique_ptr<vorufi::platform::File>
FaultPlan::wrap(std::unique_ptr<vorufi::platform::File> file) {
    return std::make_unique<FaultFile>(std::move(file), *this, files_++);
}

// With fail_onward at 2, operations 0 and 1 proceed, 2 fails in the switch, and from 3 on broken_
// makes them fail. After short_write, later seeks proceed and only operations passed as writes
// keep failing.
FaultPlan::Verdict FaultPlan::next(bool is_write) {
    const uint64_t index = count_++;
    if (index == at_ && fault_ != Fault::none) {
        fired_ = true;
        switch (fault_) {
        // _Exit runs no destructors or exit handlers, so no cleanup touches the files after the
        // chosen operation is reached.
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
    // Uncounted reads leave the numbering of writes and seeks unchanged, and still reach the inner
    // file once broken_ is set.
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
    // Logged before position_ moves, so the entry holds where the write began; a failed write is
    // logged too, with moved 0.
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

namespace {
// A File that forwards to one it does not own: the replacement keeps its
// temporary file, the plan only watches its writes.
class Borrowed final : public vorufi::platform::File {
public:
    explicit Borrowed(vorufi::platform::File &inner) : inner_(inner) {}
    bool seek(int64_t offset) override { return inner_.seek(offset); }
    int64_t seek_end(int64_t offset) override { return inner_.seek_end(offset); }
    size_t read(void *buf, size_t n) override { return inner_.read(buf, n); }
    size_t write(const void *buf, size_t n) override { return inner_.write(buf, n); }
    std::optional<int64_t> size() override { return inner_.size(); }

private:
    vorufi::platform::File &inner_;
};
} // namespace

vorufi::platform::File &PlanSeam::writes_through(vorufi::platform::File &temporary) {
    // Each call replaces the previous wrapper, so a reference returned earlier is dead from here
    // on.
    through_ = plan_.wrap(std::make_unique<Borrowed>(temporary));
    return *through_;
}

bool PlanSeam::proceed(vorufi::platform::ReplaceStep step) {
    using vorufi::platform::ReplaceStep;
    // Other steps go ahead without taking a number in the count.
    if (step != ReplaceStep::flush && step != ReplaceStep::rename && step != ReplaceStep::sync &&
        step != ReplaceStep::sync_directory)
        return true;
    return plan_.other_operation();
}

FaultScope::FaultScope(FaultPlan &plan) : seam_(plan) {
    vorufi::frame::set_file_wrapper({wrap_with_plan, &plan});
    vorufi::frame::set_replace_seam(&seam_);
}
FaultScope::~FaultScope() {
    // Clears the hooks rather than restoring earlier ones, so scopes must not nest.
    vorufi::frame::set_file_wrapper({});
    vorufi::frame::set_replace_seam(nullptr);
}

} // namespace vt
