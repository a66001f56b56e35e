#pragma once
// Runs one task per input in batches of at most eight at a time and gives the results in input
// order. The tasks share only read-only data and write their own results, so no lock is needed.
// The tasks run on one pool of workers that lives as long as the scan, so no thread is started
// per file.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorbel {

inline constexpr std::size_t kTaskBatchSize = 8;
// How far the tasks may run ahead of the results taken, in inputs.
inline constexpr std::size_t kTaskWindow = 4 * kTaskBatchSize;

// A fixed set of worker threads (at most kTaskBatchSize) that run the jobs of one `run` call side
// by side. Workers that cannot be started are done without; with none, `run` does the jobs on the
// calling thread.
class TaskPool {
public:
    explicit TaskPool(std::size_t workers = kTaskBatchSize);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    std::size_t workers() const { return threads_.size(); }
    // Calls job(i) for every i below `count` on the workers, in ascending order of start, and
    // taken(i) on the calling thread for every i in ascending order, each once job(i) has
    // returned. A job starts only while fewer than `window` jobs are started and not yet taken,
    // so at most that many results wait. Neither function may throw.
    void run(std::size_t count, std::size_t window, const std::function<void(std::size_t)>& job,
             const std::function<void(std::size_t)>& taken);

private:
    void work();

    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0;
    std::size_t window_ = 0;
    std::size_t next_ = 0;  // the next job to start
    std::size_t taken_ = 0; // jobs taken by the calling thread
    std::vector<char> done_;
    bool stopping_ = false;
};

// `work(input)` gives a Result; `failed(input, reason)` gives the Result that stands for a task
// that threw (memory exhaustion, any error), so one bad file never ends the scan. Results are
// taken in input order, in batches of kTaskBatchSize; `afterBatch(end)` is told the index one past
// the last input of each batch once all of its results are in. At most kTaskBatchSize tasks run
// at once; a worker that is free starts on the next batch while the last task of a batch still
// runs, so one large file does not hold the others up.
template <class Result, class Input, class Work, class Failed, class AfterBatch>
std::vector<Result> runInBatches(TaskPool& pool, const std::vector<Input>& inputs, Work work, Failed failed,
                                 AfterBatch afterBatch) {
    auto guarded = [&work, &failed](const Input& input) -> Result {
        try {
            return work(input);
        } catch (const std::bad_alloc&) {
            return failed(input, "Out of memory");
        } catch (const std::exception& e) {
            return failed(input, e.what());
        } catch (...) {
            return failed(input, "Unknown error");
        }
    };
    std::vector<Result> results;
    results.reserve(inputs.size());
    const std::size_t n = inputs.size();
    // Results are small (file data is not kept in them), so a few batches may wait behind a
    // slow file; the running tasks stay at most kTaskBatchSize.
    constexpr std::size_t window = kTaskWindow;
    std::vector<std::optional<Result>> waiting(window);
    pool.run(
        n, window,
        [&](std::size_t i) {
            try {
                waiting[i % window].emplace(guarded(inputs[i]));
            } catch (...) {
                // Not even the failure record could be made; taking it makes it again.
            }
        },
        [&](std::size_t i) {
            std::optional<Result>& result = waiting[i % window];
            results.push_back(result ? std::move(*result) : failed(inputs[i], "Out of memory"));
            result.reset();
            if ((i + 1) % kTaskBatchSize == 0 || i + 1 == n) {
                afterBatch(i + 1);
            }
        });
    return results;
}

// The same on a pool of its own.
template <class Result, class Input, class Work, class Failed, class AfterBatch>
std::vector<Result> runInBatches(const std::vector<Input>& inputs, Work work, Failed failed,
                                 AfterBatch afterBatch) {
    TaskPool pool;
    return runInBatches<Result>(pool, inputs, std::move(work), std::move(failed), std::move(afterBatch));
}

} // namespace quorbel
