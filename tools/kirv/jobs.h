// Work of the commands on worker threads, its results taken up in the order the work
// was given. The commands' own thread makes every file-system call and every report;
// a job only reads and writes the streams and buffers it was handed, so that what the
// user sees (messages, progress, exit status) comes in archive order as with one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/kirv/console.h"

namespace kirv {

// The most threads -j gives a command; more would only add memory in flight.
inline constexpr unsigned kMostJobs = 64;

// -j's default: the machine's cores (1 when it cannot tell).
unsigned MachineCores();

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

}  // namespace kirv
