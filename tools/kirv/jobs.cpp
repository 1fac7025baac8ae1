#include "tools/kirv/jobs.h"

#include <algorithm>

#include "tools/kirv/platform.h"

namespace kirv {

unsigned MachineCores() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostJobs); }

unsigned WorkerThreads(unsigned jobs) { return jobs > 1 ? std::min(jobs, kMostJobs) : 0; }

TJobQueue::TJobQueue(unsigned threads) {
    if (threads > 0) platform::BoundHeapForWorkers();
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Serve(i); });
}

TJobQueue::~TJobQueue() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
        queued_.clear();
    }
    started_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void TJobQueue::Start(TJob& job) {
    if (threads_.empty()) return;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        queued_.push_back(&job);
        // A thread that is running takes the next job itself: another is woken (a system
        // call each, dear for small entries) only when more jobs wait than threads run,
        // and the first only once a few wait (or the caller waits, see Wait).
        const std::size_t running = threads_.size() - idle_;
        wake = idle_ > 0 && queued_.size() > std::max<std::size_t>(running, 3);
    }
    if (wake) started_.notify_one();
}

void TJobQueue::Wait(TJob& job) {
    if (threads_.empty()) {
        if (!job.done_) job.Run(0);
        job.done_ = true;
        return;
    }
    std::unique_lock<std::mutex> hold(lock_);
    if (job.done_) return;
    if (idle_ == threads_.size()) started_.notify_one();
    waiting_ = true;
    finished_.wait(hold, [&] { return job.done_; });
    waiting_ = false;
}

void TJobQueue::Serve(unsigned worker) {
    for (;;) {
        TJob* job = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock_);
            ++idle_;
            started_.wait(hold, [&] { return ending_ || !queued_.empty(); });
            --idle_;
            if (ending_) return;
            job = queued_.front();
            queued_.pop_front();
        }
        job->Run(worker);
        bool waited = false;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            job->done_ = true;
            waited = waiting_;
        }
        if (waited) finished_.notify_all();
    }
}

}  // namespace kirv
