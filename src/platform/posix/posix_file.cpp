// POSIX files: descriptors with the Windows runtime's text mode, and the
// Windows share modes built from open-file-description locks.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE // F_OFD_SETLK and friends
#endif
#include "platform/file.h"
#include "platform/posix/descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace vorufi::platform {

namespace {

// Drops the share-mode locks of the open on `fd` (defined with them below).
void release_share_locks(int fd);

// This process's id, kept rather than asked for at every open and close
// (a system call each), and renewed in the child of a fork.
std::atomic<pid_t> kept_process_id{0};
void renew_process_id() { kept_process_id.store(::getpid(), std::memory_order_relaxed); }
pid_t this_process() {
    static const int renewed_after_fork = [] {
        renew_process_id();
        return ::pthread_atfork(nullptr, nullptr, renew_process_id);
    }();
    (void)renewed_after_fork;
    return kept_process_id.load(std::memory_order_relaxed);
}

// A file opened by the library.
//
// A read-only open reads its first page at once: nearly every call starts
// with the version at 0 and its fields near it, and that same read tells a
// directory (which POSIX opens for reading) from a file. Nothing writes
// through a read-only open, so the page holds what the file held when it
// was opened, as a read made then would have.
//
// Closing gives up the open's share-mode locks first: close() drops them
// only with the last reference to the open file description, and another
// process may hold one for a moment (reading /proc/<pid>/fd does), which
// would refuse the next open of the file. A child forked meanwhile shares
// the description: only the process that opened the file releases them.
class PosixFile final : public PositionedDescriptor {
public:
    explicit PosixFile(int fd) : PositionedDescriptor(fd), opener_(this_process()) {}
    ~PosixFile() override {
        if (this_process() == opener_) release_share_locks(fd_);
        close();
        if (page_ && !spare_page()) spare_page() = std::move(page_);
    }

    // False when the open names a directory.
    bool load_first_page() {
        page_ = spare_page() ? std::move(spare_page()) : std::make_unique_for_overwrite<char[]>(kPage);
        // One read: a short one (the end of a small file, usually) leaves the
        // rest to read(), which asks the file again past what the page holds.
        ssize_t r = restarted([&] { return ::pread(fd_, page_.get(), kPage, 0); });
        if (r < 0 && errno == EISDIR) return false;
        page_got_ = r > 0 ? static_cast<size_t>(r) : 0;
        return true;
    }

    bool share_rules_hold() const override { return share_rules_hold_; }
    void set_share_rules_hold(bool hold) { share_rules_hold_ = hold; }

    size_t read(void *buf, size_t n) override {
        auto *out = static_cast<char *>(buf);
        size_t done = 0;
        if (page_ && pos_ < static_cast<int64_t>(kPage)) {
            auto at = static_cast<size_t>(pos_);
            done = at < page_got_ ? std::min(n, page_got_ - at) : 0;
            if (done) std::memcpy(out, page_.get() + at, done);
            pos_ += static_cast<int64_t>(done);
            if (done == n) return done;
        }
        return done + read_here(out + done, n - done);
    }

private:
    static constexpr size_t kPage = 4096;
    // One page kept per thread for the next read-only open: most calls
    // open one file at a time.
    static std::unique_ptr<char[]> &spare_page() {
        thread_local std::unique_ptr<char[]> page;
        return page;
    }
    pid_t opener_;
    std::unique_ptr<char[]> page_;
    size_t page_got_ = 0;
    bool share_rules_hold_ = false;
};

// Share modes. Every open of the library takes locks on bytes far past any
// data; the locks belong to the open file description, so they separate
// threads and processes alike. Closing releases them (see PosixFile), and
// they vanish with the descriptor when a process dies. An open may go
// ahead when its locks are granted and its tests find nothing.
//
// A read lock needs a readable descriptor and a write lock a writable one.
// Two opens conflict when one has an access that the other denies, so the
// lock bytes form four regions, each kSlots bytes long:
//
//   A      readers: a read lock over all of A marks "has read access";
//          a write lock there denies reading to every reader.
//   S_w    one-byte write locks ("slots") of opens that only write and
//          share everything; a read lock over S_w denies them writing.
//   S_rw   the same for opens that read and write and share everything.
//   M      read locks of read-only opens that deny reading.
//
// Write slots of one region never overlap (a slot found taken by another
// slot is given up for the next), so opens that share get along, while a
// lock over the whole region meets every slot in it. What each open takes:
//
//   shares everything  read-only     read lock on A, test M
//                      write-only    write slot in S_w
//                      read-write    write slot in S_rw
//   exclusive          writable      write lock on A..M
//                      read-only     read lock on A..M, test A
//   shares reading     read-only     read lock on A..S_rw, test M
//                      write-only    write lock on S_w..S_rw
//                      read-write    read lock on A, write lock on S_w..S_rw
//   shares writing     read-only     read locks on A and S_rw..M, test A
//                      writable      write locks on A and S_rw..M
//
// So the common opens take one lock call, except the read-only ones: a
// read lock cannot meet another read lock, so a read-only open that denies
// reading (exclusive) can only be found by a test, and read-only readers
// make that test on M. Holding before testing makes two racing opens that
// conflict see each other (at worst both fail).
//
// Two opens that the library never makes are kept apart although Windows
// lets them share: two write-only opens that share only writing, and a
// read-only open sharing only writing beside a write-only one sharing only
// reading. Stricter, never looser.
constexpr off_t kLockBase = off_t{1} << 62;
constexpr off_t kSlots = off_t{1} << 16;
enum Region : unsigned { region_a, region_s_w, region_s_rw, region_m };

constexpr off_t region_start(Region r) { return kLockBase + static_cast<off_t>(r) * kSlots; }
// Regions first .. last.
struct Range {
    off_t start, len;
};
constexpr Range regions(Region first, Region last) {
    return {region_start(first), (static_cast<off_t>(last) - first + 1) * kSlots};
}

enum class LockResult { held, conflict, unsupported };

// A lock call that a signal interrupts (on a network filesystem, mostly)
// is made again: it tells nothing about conflicts or lock support.
int lock_call(int fd, int command, struct flock &fl) {
    return restarted([&] { return ::fcntl(fd, command, &fl); });
}

LockResult lock_range(int fd, short type, Range range) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = range.start;
    fl.l_len = range.len;
    if (lock_call(fd, F_OFD_SETLK, fl) == 0) return LockResult::held;
    return (errno == EAGAIN || errno == EACCES) ? LockResult::conflict : LockResult::unsupported;
}

void release_share_locks(int fd) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockBase;
    fl.l_len = regions(region_a, region_m).len;
    lock_call(fd, F_OFD_SETLK, fl);
}

// The lock of another open file description that meets `range`, if any.
std::optional<struct flock> blocker(int fd, Range range, bool &unsupported) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = range.start;
    fl.l_len = range.len;
    if (lock_call(fd, F_OFD_GETLK, fl) != 0) {
        unsupported = true;
        return std::nullopt;
    }
    if (fl.l_type == F_UNLCK) return std::nullopt;
    return fl;
}

LockResult test_range(int fd, Range range) {
    bool unsupported = false;
    bool found = blocker(fd, range, unsupported).has_value();
    if (unsupported) return LockResult::unsupported;
    return found ? LockResult::conflict : LockResult::held;
}

// Slots are picked at random, so that opens rarely try the same one: a
// counter, this process's address layout and the descriptor, mixed.
off_t pick_slot(int fd) {
    static std::atomic<uint64_t> counter{0};
    uint64_t x = counter.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15u +
                 reinterpret_cast<uintptr_t>(&counter) + static_cast<uint64_t>(fd);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    return static_cast<off_t>(x % static_cast<uint64_t>(kSlots));
}

LockResult hold_slot(int fd, Region region) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        Range slot{region_start(region) + pick_slot(fd), 1};
        LockResult r = lock_range(fd, F_WRLCK, slot);
        if (r != LockResult::conflict) return r;
        // Another open's slot on the same byte: try another. Anything wider
        // is an open that this one conflicts with.
        bool unsupported = false;
        auto other = blocker(fd, slot, unsupported);
        if (unsupported) return LockResult::unsupported;
        if (other && other->l_len != 1) return LockResult::conflict;
    }
    return LockResult::conflict;
}

struct Step {
    enum Kind : uint8_t { hold_read, hold_write, hold_slot, test } kind;
    Region first, last;
};

// The steps of the table above for one kind of open.
size_t plan(bool readable, bool writable, unsigned share, Step (&steps)[3]) {
    bool denies_read = !(share & share_read), denies_write = !(share & share_write);
    size_t n = 0;
    auto add = [&](Step::Kind kind, Region first, Region last) { steps[n++] = {kind, first, last}; };
    if (!denies_read && !denies_write) {
        if (!writable) add(Step::hold_read, region_a, region_a), add(Step::test, region_m, region_m);
        else if (!readable) add(Step::hold_slot, region_s_w, region_s_w);
        else add(Step::hold_slot, region_s_rw, region_s_rw);
    } else if (denies_read && denies_write) {
        if (writable) add(Step::hold_write, region_a, region_m);
        else add(Step::hold_read, region_a, region_m), add(Step::test, region_a, region_a);
    } else if (denies_write) {
        if (!writable) {
            add(Step::hold_read, region_a, region_s_rw), add(Step::test, region_m, region_m);
        } else {
            if (readable) add(Step::hold_read, region_a, region_a);
            add(Step::hold_write, region_s_w, region_s_rw);
        }
    } else if (!writable) {
        add(Step::hold_read, region_a, region_a), add(Step::hold_read, region_s_rw, region_m);
        add(Step::test, region_a, region_a);
    } else {
        add(Step::hold_write, region_a, region_a), add(Step::hold_write, region_s_rw, region_m);
    }
    return n;
}

// Whether the open may go ahead, and with its share rules in force.
// Filesystems without lock support give no share modes, rather than no
// access.
enum class Sharing { refused, enforced, unenforced };

Sharing take_share_locks(int fd, bool readable, bool writable, unsigned share) {
    Step steps[3];
    size_t n = plan(readable, writable, share, steps);
    for (size_t i = 0; i < n; ++i) {
        const Step &step = steps[i];
        Range range = regions(step.first, step.last);
        LockResult r = step.kind == Step::hold_read    ? lock_range(fd, F_RDLCK, range)
                       : step.kind == Step::hold_write ? lock_range(fd, F_WRLCK, range)
                       : step.kind == Step::hold_slot  ? hold_slot(fd, step.first)
                                                       : test_range(fd, range);
        if (r == LockResult::unsupported) return Sharing::unenforced;
        if (r == LockResult::conflict) return Sharing::refused;
    }
    return Sharing::enforced;
}

// Opens, applies the share rules, and only then truncates, so that an open
// refused for sharing leaves the file as it was. A directory fails to open
// for writing; opened for reading, its first read refuses it.
std::unique_ptr<File> open_shared(const char *path, int flags, bool truncate, unsigned share) {
    if (!path) return nullptr;
    int fd = restarted([&] { return ::open(path, flags | O_CLOEXEC, 0666); });
    if (fd < 0) return nullptr;
    auto file = std::make_unique<PosixFile>(fd);
    int access = flags & O_ACCMODE;
    bool readable = access == O_RDONLY || access == O_RDWR;
    bool writable = access == O_WRONLY || access == O_RDWR;
    Sharing sharing = take_share_locks(fd, readable, writable, share);
    if (sharing == Sharing::refused) return nullptr;
    file->set_share_rules_hold(sharing == Sharing::enforced);
    if (!writable && !file->load_first_page()) return nullptr;
    if (truncate && restarted([&] { return ::ftruncate(fd, 0); }) != 0) return nullptr;
    return file;
}

} // namespace

std::unique_ptr<File> open_descriptor(const char *path, DescriptorMode mode, bool binary) {
    int flags = 0;
    bool truncate = false;
    switch (mode) {
    case DescriptorMode::read: flags = O_RDONLY; break;
    case DescriptorMode::write: flags = O_WRONLY; break;
    case DescriptorMode::read_write: flags = O_RDWR; break;
    case DescriptorMode::create: flags = O_RDWR | O_CREAT; break;
    case DescriptorMode::create_truncate:
        flags = O_WRONLY | O_CREAT;
        truncate = true;
        break;
    case DescriptorMode::create_truncate_read_write:
        flags = O_RDWR | O_CREAT;
        truncate = true;
        break;
    }
    auto file = open_shared(path, flags, truncate, share_read | share_write);
    if (!file || binary) return file;
    return std::make_unique<TextModeFile>(std::move(file));
}

std::unique_ptr<File> open_handle(const char *path, Access access, unsigned share,
                                  Disposition disposition) {
    int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    if (disposition != Disposition::open_existing) flags |= O_CREAT;
    return open_shared(path, flags, disposition == Disposition::create_always, share);
}

} // namespace vorufi::platform
