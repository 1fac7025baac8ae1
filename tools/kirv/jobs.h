// Work of the commands on worker threads, its results taken up in the order the work
// was given. The commands' own thread makes every file-system call and every report;
// a job only reads and writes the streams and buffers it was handed, so that what the
// user sees (messages, progress, exit status) comes in archive order as with one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/kirv/console.h"

namespace kirv {

// The most threads -j gives a command; more would only add memory in flight.
inline constexpr unsigned kMostJobs = 64;

// -j's default: the machine's cores (1 when it cannot tell).
unsigned MachineCores();

// The worker threads for -j `jobs`: none for 1 (the commands' thread does the work).
unsigned WorkerThreads(unsigned jobs);

// What may be on its way at once: an entry of at most kInMemory bytes is packed or
// expanded into memory on a worker (a larger one on the commands' thread, in its turn),
// at most kTurnsPerThread entries per thread and kInFlight bytes of them held.
inline constexpr std::int64_t kInMemory = 8 << 20;
inline constexpr std::int64_t kInFlight = 64 << 20;
inline constexpr unsigned kTurnsPerThread = 2;

// The percentages a coder run reports for its entry, kept while it runs on a worker
// and shown once the entry's turn comes; on the commands' own thread they are shown
// as they come.
class TProgressLog {
public:
    explicit TProgressLog(TConsole* live = nullptr) : live_(live) {}
    void Percent(std::int32_t& percent) {
        if (live_ != nullptr) live_->ItemPercent(percent);
        else percents_.push_back(percent);
    }
    void Replay(TConsole& console) const {
        for (const std::int32_t percent : percents_) console.ItemPercent(percent);
    }

private:
    TConsole* live_;
    std::vector<std::int32_t> percents_;
};

// One piece of work. Run() calls Work() on a worker and keeps what it raised.
class TJob {
public:
    TJob() = default;
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;
    virtual ~TJob() = default;

    // What Work() raised, or null; the commands' thread raises it again in its turn.
    std::exception_ptr Error() const { return error_; }

protected:
    // `worker` numbers the thread (0 to threads - 1) so that a job can use that thread's
    // own coder and archive stream.
    virtual void Work(unsigned worker) = 0;

private:
    friend class TJobQueue;
    void Run(unsigned worker) {
        try {
            Work(worker);
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    std::exception_ptr error_;
    bool done_ = false;  // guarded by the queue's lock
};

// Worker threads that run the jobs started, first started first. With no threads a
// job runs on the caller's thread when it is waited for, so -j 1 does today's work in
// today's order. The queue does not own the jobs: they must outlive it (or be waited
// for). Destroying the queue drops the jobs not begun and waits for those running.
class TJobQueue {
public:
    explicit TJobQueue(unsigned threads);
    TJobQueue(const TJobQueue&) = delete;
    TJobQueue& operator=(const TJobQueue&) = delete;
    ~TJobQueue();

    // 0 for -j 1: the jobs run on the caller's thread.
    unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }
    void Start(TJob& job);
    // Returns once the job has run.
    void Wait(TJob& job);

private:
    void Serve(unsigned worker);

    std::mutex lock_;
    std::condition_variable started_;   // a job was queued, or the queue ends
    std::condition_variable finished_;  // a job has run
    std::deque<TJob*> queued_;
    std::size_t idle_ = 0;  // threads waiting for a job
    bool waiting_ = false;  // the caller waits for a job to finish
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

// The ordered work of create, test and extract: entries are added in archive order,
// each with the jobs the command starts for it, and each is taken up (waited for,
// written, reported) on the commands' thread in the same order, so that what the user
// sees does not depend on the number of threads. An entry may have a step between:
// `begin` runs on the commands' thread in archive order too, when the entry leaves the
// entries reached for those begun (extract checks the path and creates the file there,
// and starts a job that writes it; it returns false for an entry it has taken up
// itself); `takeUp` then reports it, false to stop the work.
// With no threads every entry is begun and taken up as it is added, as -j 1 does.
// An entry holds `bytes` of memory from its addition until it is taken up.
template <class TItem>
class TOrderedWork {
public:
    using TBegin = std::function<bool(TItem&)>;
    using TTakeUp = std::function<bool(TItem&)>;

    explicit TOrderedWork(unsigned threads) : threads_(threads), queue_(threads) {}
    // Before the first entry is added (the steps wait for jobs through this object).
    // No `begin`: an entry is begun as it is added.
    void SetSteps(TBegin begin, TTakeUp takeUp) {
        begin_ = std::move(begin);
        takeUp_ = std::move(takeUp);
    }

    unsigned Threads() const { return threads_; }
    void Start(TJob& job) { queue_.Start(job); }
    void Wait(TJob& job) { queue_.Wait(job); }

    // Makes room for an entry that will hold `bytes`: begins or takes up the first
    // entries until it fits. False once the work stopped.
    bool MakeRoom(std::int64_t bytes) {
        while (!(reached_.empty() && begun_.empty()) && !Fits(bytes)) {
            if (!reached_.empty() && (begun_.size() < threads_ || begun_.empty())) BeginFirst();
            else if (!TakeUpFirst()) return false;
        }
        return true;
    }
    // Adds the entry after those added before (MakeRoom first). False once the work stopped.
    bool Add(TItem item, std::int64_t bytes) {
        held_ += bytes;
        (begin_ ? reached_ : begun_).push_back(TSlot{std::move(item), bytes});
        if (threads_ > 0) return true;
        while (!reached_.empty()) BeginFirst();
        return TakeUpBegun();
    }
    // Begins and takes up every entry left. False once the work stopped.
    bool Finish() {
        while (!reached_.empty()) BeginFirst();
        return TakeUpBegun();
    }

    // For `begin`: takes up every entry begun before this one; false once the work stopped.
    bool TakeUpBegun() {
        while (!begun_.empty())
            if (!TakeUpFirst()) return false;
        return true;
    }
    bool AnyBegun() const { return !begun_.empty(); }
    // For `begin`: each entry begun before this one and not yet taken up, first first.
    template <class F>
    void EachBegun(F f) const {
        for (const TSlot& slot : begun_) f(slot.item);
    }

private:
    struct TSlot {
        TItem item;
        std::int64_t bytes;
    };
    bool Fits(std::int64_t bytes) const {
        return reached_.size() + begun_.size() < kTurnsPerThread * threads_ && held_ + bytes <= kInFlight;
    }
    void BeginFirst() {
        TSlot slot = std::move(reached_.front());
        reached_.pop_front();
        if (begin_(slot.item)) begun_.push_back(std::move(slot));
        else held_ -= slot.bytes;
    }
    bool TakeUpFirst() {
        TSlot slot = std::move(begun_.front());
        begun_.pop_front();
        held_ -= slot.bytes;
        return takeUp_(slot.item);
    }

    unsigned threads_;
    TBegin begin_;
    TTakeUp takeUp_;
    std::int64_t held_ = 0;
    // The entries (and the jobs they own) outlive the queue, which waits for the jobs running.
    std::deque<TSlot> reached_;  // added, not yet begun
    std::deque<TSlot> begun_;    // begun, not yet taken up
    TJobQueue queue_;
};

}  // namespace kirv
