#include "tools/kirv/jobs.h"

#include <algorithm>

namespace kirv {

unsigned MachineCores() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostJobs); }

TJobQueue::TJobQueue(unsigned threads) {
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
    {
        const std::lock_guard<std::mutex> hold(lock_);
        queued_.push_back(&job);
    }
    started_.notify_one();
}

void TJobQueue::Wait(TJob& job) {
    if (threads_.empty()) {
        if (!job.done_) job.Run(0);
        job.done_ = true;
        return;
    }
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return job.done_; });
}

void TJobQueue::Serve(unsigned worker) {
    for (;;) {
        TJob* job = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock_);
            started_.wait(hold, [&] { return ending_ || !queued_.empty(); });
            if (ending_) return;
            job = queued_.front();
            queued_.pop_front();
        }
        job->Run(worker);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            job->done_ = true;
        }
        finished_.notify_all();
    }
}

}  // namespace kirv
