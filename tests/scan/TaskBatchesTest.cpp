/*
 * Exercises runInBatches, which turns a list of inputs into results on several threads and reports
 * how far the finished batches reach. The tasks run side by side, so what they share with the test
 * body is atomic. Sleeps force an awkward finishing order, and the tests then check the order of
 * the results, the batch ends and how far ahead tasks may start.
 */
#include "scan/TaskBatches.h"

#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace quorbel {
namespace {

using ::testing::ElementsAre;

TEST(RunInBatches, RunsAtMostEightAtOnceAndKeepsInputOrder) {
    // Seventeen inputs make two full batches of eight and one of a single input, hence the ends 8,
    // 16 and 17.
    std::vector<int> inputs(17);
    for (int i = 0; i < 17; ++i) {
        inputs[i] = i;
    }
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<std::size_t> batchEnds;
    const std::vector<int> results = runInBatches<int>(
        inputs,
        [&](int input) {
            const int now = ++running;
            int seen = most.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends
            // once the stored maximum is at least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Later inputs finish first, so only the join order can keep the input order.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (8 - input % 8)));
            --running;
            return input * 10;
        },
        [](int, const std::string&) { return -1; }, [&](std::size_t end) { batchEnds.push_back(end); });

    ASSERT_EQ(results.size(), 17u);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(results[i], i * 10);
    }
    EXPECT_LE(most.load(), 8);
    EXPECT_GE(most.load(), 2); // the tasks of a batch do run side by side
    EXPECT_THAT(batchEnds, ElementsAre(8u, 16u, 17u));
}

TEST(RunInBatches, AThrowingTaskBecomesItsOwnFailureAndTheRestGoOn) {
    const std::vector<int> inputs{0, 1, 2, 3};
    const std::vector<std::string> results = runInBatches<std::string>(
        inputs,
        [](int input) -> std::string {
            if (input == 1) {
                // The expected reason is "Out of memory", not the exception's own what() text as
                // for the read error.
                throw std::bad_alloc();
            }
            if (input == 2) {
                throw std::runtime_error("read error");
            }
            return "ok " + std::to_string(input);
        },
        [](int input, const std::string& reason) {
            return "failed " + std::to_string(input) + ": " + reason;
        },
        [](std::size_t) {});
    EXPECT_THAT(results, ElementsAre("ok 0", "failed 1: Out of memory", "failed 2: read error", "ok 3"));

    int batches = 0;
    EXPECT_TRUE((runInBatches<int>(
                     std::vector<int>{}, [](int i) { return i; }, [](int, const std::string&) { return 0; },
                     [&](std::size_t) { ++batches; })
                     .empty()));
    // No inputs means no batch, so the callback must not run even once with an end of 0.
    EXPECT_EQ(batches, 0);
}

// A slow file does not hold the workers up: the next batch starts beside it, but no further than
// the window ahead of the results taken, and a batch is still reported only once all of it is in.
TEST(RunInBatches, ASlowTaskLetsTheNextBatchesStartWithinTheWindow) {
    std::vector<int> inputs(56);
    for (int i = 0; i < 56; ++i) {
        inputs[i] = i;
    }
    std::atomic<bool> firstDone{false};
    std::atomic<int> furthestBesideFirst{-1};
    std::vector<std::size_t> batchEnds;
    TaskPool pool;
    const std::vector<int> results = runInBatches<int>(
        pool, inputs,
        [&](int input) {
            // Input 0 keeps the first batch open for 200 ms. Tasks that start meanwhile record the
            // highest input reached.
            if (input == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                firstDone = true;
            } else if (!firstDone) {
                int seen = furthestBesideFirst.load();
                while (input > seen && !furthestBesideFirst.compare_exchange_weak(seen, input)) {
                }
            }
            return input;
        },
        [](int, const std::string&) { return -1; },
        [&](std::size_t end) {
            // The first batch contains input 0, so no end may be reported before that task is
            // done.
            EXPECT_TRUE(firstDone.load());
            batchEnds.push_back(end);
        });
    EXPECT_EQ(results, inputs);
    EXPECT_THAT(batchEnds, ElementsAre(8u, 16u, 24u, 32u, 40u, 48u, 56u));
    EXPECT_GE(furthestBesideFirst.load(), 8) << "the second batch waited for the first";
    // While input 0 is unfinished no result can be taken, so the inputs started lie between 0 and
    // kTaskWindow - 1.
    EXPECT_LT(furthestBesideFirst.load(), static_cast<int>(kTaskWindow))
        << "more results held than the window";
}

} // namespace
} // namespace quorbel
