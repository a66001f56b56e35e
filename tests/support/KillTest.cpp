/*
 * Runs an operation in a forked child, ends it with SIGKILL at a chosen file step or moment, and
 * sorts out how the child ended. killAtRandomPoints first runs the operation whole in the calling
 * process to learn its step count and duration, then draws kill points from these two and passes
 * the runs to the check. A kill at a step comes from inside the child, through the step hook; a
 * timed kill comes from the parent's polling loop, which also enforces the limit.
 */
#include "support/KillTest.h"

#include "platform/FaultSeam.h"

#include <csignal>
#include <exception>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorbel::test {

namespace {

using Clock = std::chrono::steady_clock;

// Set in the child only, before the operation starts.
volatile std::sig_atomic_t killAtStep = 0;

void killOnStep(int step) {
    // SIGKILL cannot be caught, so no destructor, handler or buffer flush runs after this point.
    if (step == killAtStep) {
        ::raise(SIGKILL);
    }
}

} // namespace

std::string KillPoint::label() const {
    if (step > 0) {
        return "killed at file step " + std::to_string(step);
    }
    return "killed after " + std::to_string(delay.count()) + " us";
}

KillRun runAndKill(const std::function<void()>& operation, const KillPoint& point,
                   std::chrono::milliseconds limit) {
    KillRun run;
    run.point = point;
    const pid_t pid = ::fork();
    if (pid < 0) {
        // A failed fork counts as crashed, so killAtRandomPoints lists it as a failure and skips
        // the check.
        run.crashed = true;
        return run;
    }
    if (pid == 0) {
        // The child starts with a copy of the parent's memory, seam state included, so this comes
        // before its own hook is set.
        platform::FaultSeam::disarm();
        if (point.step > 0) {
            killAtStep = point.step;
            platform::FaultSeam::setStepHook(&killOnStep);
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be written twice. Code 2 makes the parent report a crash.
        try {
            operation();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    const auto start = Clock::now();
    // For a step kill the parent only guards the limit. A delay of 3000 us under a 10 s limit
    // gives start + 3 ms; a delay of 12 s is cut to 10 s.
    const auto killAt =
        point.step > 0 ? start + limit : start + std::min<Clock::duration>(point.delay, limit);
    bool sent = false;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        const auto now = Clock::now();
        if (!sent && (now >= killAt || now >= start + limit)) {
            ::kill(pid, SIGKILL);
            sent = true;
        }
        // If the child ended between the poll and the kill, it is still unreaped, so this wait
        // collects its own exit status and the run can count as finished.
        if (sent) {
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(killAt - now, std::chrono::microseconds(200)));
    }
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.crashed = !run.finished && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return run;
}

KillTestResult killAtRandomPoints(const std::function<void()>& prepare,
                                  const std::function<void()>& operation,
                                  const std::function<std::string(const KillRun&)>& check,
                                  const KillTestOptions& options) {
    KillTestResult result;
    result.seed = options.seed != 0
                      ? options.seed
                      : static_cast<unsigned>(Clock::now().time_since_epoch().count() & 0x7fffffff) | 1U;
    std::mt19937 random(result.seed);

    prepare();
    platform::FaultSeam::disarm();
    const auto cleanStart = Clock::now();
    operation();
    const auto cleanTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - cleanStart);
    result.steps = platform::FaultSeam::operationCount();

    const auto deadline = Clock::now() + options.budget;
    for (int i = 0; i < options.runs && Clock::now() < deadline; ++i) {
        KillPoint point;
        // Half the kills land on a step boundary, half anywhere in time (inside a write, a sync).
        if (result.steps > 0 && i % 2 == 0) {
            point.step = std::uniform_int_distribution<int>(1, result.steps)(random);
        } else {
            // A clean run of 8000 us gives delays from 0 to 10000 us, so some kills fall after the
            // usual end.
            const long long longest = std::max<long long>(cleanTime.count() * 5 / 4, 1);
            point.delay =
                std::chrono::microseconds(std::uniform_int_distribution<long long>(0, longest)(random));
        }
        prepare();
        const KillRun run = runAndKill(operation, point);
        ++result.runs;
        if (!run.finished) {
            ++result.killedEarly;
        }
        std::string problem = run.crashed ? "the operation crashed on its own" : check(run);
        if (!problem.empty()) {
            result.failures.push_back(point.label() + " (seed " + std::to_string(result.seed) +
                                      "): " + problem);
        }
    }
    return result;
}

} // namespace quorbel::test
