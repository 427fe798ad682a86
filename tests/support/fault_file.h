// A File that fails or stops at a chosen operation, for the tests of what
// the library does when a disk fails under it. A FaultPlan counts the
// writes and seeks of every file opened under it, in the order they come
// (and its reads, if asked),
// and meets the k-th (counting from 0) with its fault. While a FaultScope
// is alive, every file the library opens in that thread is wrapped so.
//
// The same plan serves any File the library hands it, so a test of an
// upgrade can wrap the temporary file of a replace as well as the file
// itself, and stop a child process dead at each write in turn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/frame.h"
#include "platform/file.h"
#include "platform/replace.h"

namespace vt {

enum class Fault : uint8_t {
    none,
    fail,        // that operation fails (a write moves nothing, as on EIO); later ones work
    fail_onward, // it and every later write and seek fail (the disk is gone)
    short_write, // a write moves half its bytes, then every later write moves none (ENOSPC);
                 // a seek there fails once
    stop,        // the process ends at once, before the operation, with kStoppedExitCode
};

inline constexpr int kStoppedExitCode = 86;

class FaultPlan {
public:
    // With `reads`, reads count as operations too, and fail (a read moves
    // nothing, or half its bytes with short_write) as writes do.
    explicit FaultPlan(Fault fault = Fault::none, uint64_t at = 0, bool reads = false)
        : fault_(fault), at_(at), reads_(reads) {}

    // One transfer as the file received it. Positions are those the File
    // was given (raw positions only in binary mode).
    struct Write {
        size_t file; // files in the order opened, from 0
        int64_t position;
        size_t requested;
        size_t moved;
    };

    uint64_t operations() const { return count_; } // writes and seeks (and reads) met so far
    bool fired() const { return fired_; }
    const std::vector<Write> &writes() const { return writes_; }
    size_t files_opened() const { return files_; }

    std::unique_ptr<vorufi::platform::File> wrap(std::unique_ptr<vorufi::platform::File> file);

    // An operation outside any File (the rename that ends a replace, a
    // flush): counted with the others; false when it is to fail.
    bool other_operation() { return next(true) == Verdict::proceed; }

private:
    friend class FaultFile;
    enum class Verdict { proceed, fail, half };
    Verdict next(bool is_write);

    Fault fault_;
    uint64_t at_;
    bool reads_;
    uint64_t count_ = 0;
    bool fired_ = false;
    bool broken_ = false; // writes (and, for fail_onward, seeks) fail from here on
    size_t files_ = 0;
    std::vector<Write> writes_;
};

class FaultFile final : public vorufi::platform::File {
public:
    FaultFile(std::unique_ptr<vorufi::platform::File> inner, FaultPlan &plan, size_t index)
        : inner_(std::move(inner)), plan_(plan), index_(index) {}
    bool seek(int64_t offset) override;
    int64_t seek_end(int64_t offset) override;
    size_t read(void *buf, size_t n) override;
    size_t write(const void *buf, size_t n) override;
    std::optional<int64_t> size() override { return inner_->size(); }
    bool share_rules_hold() const override { return inner_->share_rules_hold(); }

private:
    std::unique_ptr<vorufi::platform::File> inner_;
    FaultPlan &plan_;
    size_t index_;
    int64_t position_ = 0;
};

// The replacement that ends an upgrade under a plan: the temporary file's
// writes go through a FaultFile of the plan, and the flush, the rename and
// a batch's sync and directory syncs are operations of it (a stop there
// ends the process before them).
class PlanSeam final : public vorufi::platform::ReplaceSeam {
public:
    explicit PlanSeam(FaultPlan &plan) : plan_(plan) {}
    vorufi::platform::File &writes_through(vorufi::platform::File &temporary) override;
    bool proceed(vorufi::platform::ReplaceStep step) override;

private:
    FaultPlan &plan_;
    std::unique_ptr<vorufi::platform::File> through_;
};

// Wraps every file that the library opens in this thread with `plan`, and
// puts the replacements of its upgrades under the plan too.
class FaultScope {
public:
    explicit FaultScope(FaultPlan &plan);
    ~FaultScope();
    FaultScope(const FaultScope &) = delete;
    FaultScope &operator=(const FaultScope &) = delete;

private:
    PlanSeam seam_;
};

} // namespace vt
