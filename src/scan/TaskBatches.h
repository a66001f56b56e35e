#pragma once
// Runs one task per input in batches of at most eight at a time and gives the results in input
// order. The tasks share only read-only data and write their own results, so no lock is needed.

#include <cstddef>
#include <exception>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace quorbel {

inline constexpr std::size_t kTaskBatchSize = 8;

// `work(input)` gives a Result; `failed(input, reason)` gives the Result that stands for a task
// that threw (memory exhaustion, any error), so one bad file never ends the scan. A task that
// cannot be started on a worker runs on the calling thread instead. `afterBatch(end)` is told the
// index one past the last input of each batch once it has been joined.
template <class Result, class Input, class Work, class Failed, class AfterBatch>
std::vector<Result> runInBatches(const std::vector<Input>& inputs, Work work, Failed failed, AfterBatch afterBatch) {
    auto guarded = [work, failed](const Input& input) -> Result {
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
    for (std::size_t start = 0; start < n; start += kTaskBatchSize) {
        const std::size_t end = std::min(n, start + kTaskBatchSize);
        std::vector<std::optional<std::future<Result>>> tasks(end - start);
        for (std::size_t i = start; i < end; ++i) {
            try {
                tasks[i - start] = std::async(std::launch::async, guarded, inputs[i]);
            } catch (...) {
                // No worker could be had (threads or memory exhausted): done in the join below.
            }
        }
        for (std::size_t i = start; i < end; ++i) {
            std::optional<std::future<Result>>& task = tasks[i - start];
            if (!task) {
                results.push_back(guarded(inputs[i]));
                continue;
            }
            try {
                results.push_back(task->get());
            } catch (const std::exception& e) {
                results.push_back(failed(inputs[i], e.what()));
            } catch (...) {
                results.push_back(failed(inputs[i], "Unknown error"));
            }
        }
        afterBatch(end);
    }
    return results;
}

} // namespace quorbel
