/*
 * Runs numbered jobs on a fixed set of threads and hands each finished one to the calling thread
 * in order. The caller and the workers share the job state under one lock, which is released while
 * a job or `taken` runs, so jobs can overlap.
 */
#include "scan/TaskBatches.h"

namespace quorbel {

TaskPool::TaskPool(std::size_t workers) {
    workers = std::min(workers, kTaskBatchSize);
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (...) {
            break; // threads or memory exhausted: go on with the workers there are
        }
    }
}

TaskPool::~TaskPool() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock so that a worker about to sleep cannot miss the notice.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TaskPool::run(std::size_t count, std::size_t window, const std::function<void(std::size_t)>& job,
                   const std::function<void(std::size_t)>& taken) {
    // A window of 0 would let no worker start a job and the wait below would never end.
    if (threads_.empty() || window == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            job(i);
            taken(i);
        }
        return;
    }
    std::unique_lock<std::mutex> guard(lock_);
    done_.assign(count, 0);
    job_ = &job;
    count_ = count;
    window_ = window;
    next_ = 0;
    taken_ = 0;
    wake_.notify_all();
    for (std::size_t i = 0; i < count; ++i) {
        finished_.wait(guard, [&] { return done_[i] != 0; });
        guard.unlock();
        taken(i);
        guard.lock();
        // Only now is the result's place free for the job one window further on.
        taken_ = i + 1;
        // One result taken opens at most one more index, so one worker is enough.
        wake_.notify_one();
    }
    job_ = nullptr;
    count_ = 0;
}

void TaskPool::work() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard,
                   [this] { return stopping_ || (job_ && next_ < count_ && next_ < taken_ + window_); });
        if (stopping_) {
            return;
        }
        // Claimed under the lock, so no two workers get the same index. With a window of 32 and 3
        // results taken, indexes up to 34 may start.
        const std::size_t index = next_++;
        const std::function<void(std::size_t)>* job = job_;
        guard.unlock();
        (*job)(index);
        guard.lock();
        done_[index] = 1;
        finished_.notify_one();
    }
}

} // namespace quorbel
