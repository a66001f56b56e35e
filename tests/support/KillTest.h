#pragma once
// Crash tests: an operation runs in a child process that is killed with SIGKILL at a random point
// (after a random delay, or as its N-th file step begins), and the parent then checks what must
// hold on disk after any crash, typically that every original file's bytes still exist under
// its name, a working name, an undo folder or a backup. The kill leaves the page cache as it was,
// so the test sees the order of the steps, not the disk's write-back.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quorbel::test {

struct KillPoint {
    int step = 0;                       // > 0: killed as its file step `step` begins
    std::chrono::microseconds delay{0}; // else: killed this long after it started
    std::string label() const;
};

struct KillRun {
    KillPoint point;
    bool finished = false; // the operation ran to its end before the kill came
    bool crashed = false;  // the child ended some other way (an exception, a signal of its own)
};

// Runs `operation` in a child process and kills it at `point` (or at `limit`, whichever is
// first). The child never returns into the caller's code: it ends with _exit.
KillRun runAndKill(const std::function<void()>& operation, const KillPoint& point,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

struct KillTestOptions {
    int runs = 40;                           // at most this many kills
    std::chrono::milliseconds budget{15000}; // and no more than this much time for all of them
    unsigned seed = 0;                       // 0: a seed from the clock (printed with each failure)
};

struct KillTestResult {
    int steps = 0; // file steps of a clean run
    int runs = 0;
    int killedEarly = 0;               // runs in which the kill came before the operation's end
    std::vector<std::string> failures; // one text per run whose invariant failed
    unsigned seed = 0;
};

// Counts the operation's steps in a clean run in this process, then repeats: `prepare` lays out
// the fixture afresh, the operation runs in a child killed at a random step or after a random
// part of the clean run's time, and `check` returns what is wrong on disk ("" when the invariant
// holds).
KillTestResult killAtRandomPoints(const std::function<void()>& prepare,
                                  const std::function<void()>& operation,
                                  const std::function<std::string(const KillRun&)>& check,
                                  const KillTestOptions& options = {});

} // namespace quorbel::test
