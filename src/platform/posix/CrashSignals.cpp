#include "platform/CrashSignals.h"
#include "platform/posix/WriteAll.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace quorbel::platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kAlternateStackSize = std::size_t{256} * 1024;
// A fault this close to the stack pointer is the stack running out, not a stray pointer.
constexpr std::uintptr_t kStackFaultReach = std::uintptr_t{64} * 1024;

std::atomic<CrashCallback> installedCallback{nullptr};
// Callbacks running now, on any thread: the first to finish waits for the others.
std::atomic<int> callbacksRunning{0};
// The offset to UTC from each moment on: the first entry from the beginning of time, then each
// change (daylight saving time) found when the local time was prepared. Written before the
// handlers are installed, only read afterwards.
struct OffsetChange {
    long long from;
    long offset;
};
constexpr int kMaxOffsetChanges = 8;
OffsetChange offsetChanges[kMaxOffsetChanges] = {{LLONG_MIN, 0}};
std::atomic<int> offsetChangeCount{1};

// Per thread: the bounds of its stack (for telling an overflow), and whether it is already
// inside the crash path (a fault there must not report again).
thread_local std::uintptr_t stackLow = 0;
thread_local std::uintptr_t stackHigh = 0;
thread_local bool insideCrash = false;

class AlternateStack {
public:
    ~AlternateStack() {
        if (memory_ != nullptr) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
            ::munmap(memory_, kAlternateStackSize);
        }
    }
    bool install() {
        if (memory_ != nullptr) {
            return true;
        }
        void* memory =
            ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return false;
        }
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = kAlternateStackSize;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, kAlternateStackSize);
            return false;
        }
        memory_ = memory;
        return true;
    }

private:
    void* memory_ = nullptr;
};

thread_local AlternateStack alternateStack;

void recordStackBounds() {
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0) {
        return;
    }
    void* base = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attr, &base, &size) == 0) {
        stackLow = reinterpret_cast<std::uintptr_t>(base);
        stackHigh = stackLow + size;
    }
    ::pthread_attr_destroy(&attr);
}

bool looksLikeStackOverflow(std::uintptr_t fault, std::uintptr_t sp) {
    if (sp != 0 && fault + kStackFaultReach >= sp && fault <= sp + kStackFaultReach) {
        return true;
    }
    // Just below the known stack: the guard area that a large frame jumped into.
    return stackLow != 0 && fault < stackLow && fault + std::uintptr_t{1024} * 1024 >= stackLow;
}

std::uint32_t fpeCode(int siCode) {
    switch (siCode) {
    case FPE_INTDIV:
        return kCrashIntegerDivideByZero;
    case FPE_INTOVF:
        return 0xC0000095; // integer overflow
    case FPE_FLTDIV:
        return 0xC000008E;
    case FPE_FLTOVF:
        return 0xC0000091;
    case FPE_FLTUND:
        return 0xC0000093;
    case FPE_FLTRES:
        return 0xC000008F;
    case FPE_FLTSUB:
        return 0xC000008C; // array bounds exceeded
    default:
        return 0xC0000090; // invalid floating-point operation
    }
}

CrashEvent describeSignal(int sig, const siginfo_t* info, const void* context) {
    CrashEvent event{};
    event.signalNumber = sig;
    event.address = info->si_addr;
    std::uintptr_t sp = 0;
    long faultFlags = 0;
#if defined(__x86_64__)
    if (context != nullptr) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the saved instruction pointer is an address.
        event.address = reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
        sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
        faultFlags = uc->uc_mcontext.gregs[REG_ERR];
    }
#else
    (void)context;
#endif
    const bool fromKernel = info->si_code > 0;
    switch (sig) {
    case SIGSEGV:
        if (fromKernel && looksLikeStackOverflow(reinterpret_cast<std::uintptr_t>(info->si_addr), sp)) {
            event.code = kCrashStackOverflow;
        } else {
            event.code = kCrashAccessViolation;
            event.hasAccess = fromKernel;
            // Page-fault error code: bit 1 a write, bit 4 an instruction fetch.
            event.accessWrite = (faultFlags & 0x2) != 0 || (faultFlags & 0x10) != 0;
            event.accessAddress = info->si_addr;
        }
        break;
    case SIGBUS:
        event.code = info->si_code == BUS_ADRALN ? 0x80000002 /* misaligned data */ : kCrashInPageError;
        break;
    case SIGILL:
        event.code =
            info->si_code == ILL_PRVOPC ? 0xC0000096 /* privileged instruction */ : kCrashIllegalInstruction;
        break;
    case SIGFPE:
        event.code = fpeCode(info->si_code);
        break;
    default:
        event.code = kCrashFatalAppExit;
        break;
    }
    return event;
}

void restoreDefaultActions() {
    for (int sig : kFatalSignals) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

// Runs the callback, then lets the reports of other failing threads finish (a few seconds at
// most) before the caller ends the process.
void deliver(const CrashEvent& event) {
    insideCrash = true;
    callbacksRunning.fetch_add(1);
    if (CrashCallback callback = installedCallback.load()) {
        callback(event);
    }
    callbacksRunning.fetch_sub(1);
    for (int waited = 0; callbacksRunning.load() > 0 && waited < 500; ++waited) {
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    restoreDefaultActions();
}

void onFatalSignal(int sig, siginfo_t* info, void* context) {
    if (!insideCrash) {
        deliver(describeSignal(sig, info, context));
    } else {
        restoreDefaultActions();
    }
    // The signal is blocked while its handler runs: raised now, it ends the process with the
    // default action as soon as the handler returns (a fault would also recur on return).
    ::raise(sig);
}

[[noreturn]] void onTerminate() {
    if (!insideCrash) {
        CrashEvent event{};
        event.code = kCrashCppException;
        event.address = __builtin_return_address(0);
        event.signalNumber = SIGABRT;
        deliver(event);
    }
    restoreDefaultActions();
    std::abort();
}

long utcOffsetAt(std::time_t when) {
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

// Threads started once the handler is in force begin here, so that each has an alternate signal
// stack of its own: without one, a stack overflow on a worker thread ends the process silently.
struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
};

void* startWithAlternateStack(void* start) {
    const ThreadStart s = *static_cast<ThreadStart*>(start);
    std::free(start);
    installAlternateSignalStack();
    return s.routine(s.argument);
}

using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

PthreadCreate systemPthreadCreate() {
    static const PthreadCreate next = [] {
        void* symbol = ::dlsym(RTLD_NEXT, "pthread_create");
        PthreadCreate function = nullptr;
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }();
    return next;
}

} // namespace

} // namespace quorbel::platform

// Every thread of the process, whoever starts it (the standard library, the GUI toolkit), is
// started through here; until the crash handler is installed this only passes the call on.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept {
    using namespace quorbel::platform;
    const PthreadCreate next = systemPthreadCreate();
    if (next == nullptr) {
        return EAGAIN;
    }
    if (installedCallback.load() == nullptr) {
        return next(thread, attributes, routine, argument);
    }
    auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (start == nullptr) {
        return EAGAIN;
    }
    start->routine = routine;
    start->argument = argument;
    const int result = next(thread, attributes, startWithAlternateStack, start);
    if (result != 0) {
        std::free(start);
    }
    return result;
}

namespace quorbel::platform {

void installCrashSignals(CrashCallback callback) {
    installedCallback.store(callback);
    prepareCrashLocalTime();
    // The first backtrace loads the unwinder library; that must not happen inside a handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);
    installAlternateSignalStack();

    for (int sig : kFatalSignals) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int other : kFatalSignals) {
            sigaddset(&action.sa_mask, other);
        }
        ::sigaction(sig, &action, nullptr);
    }
    std::set_terminate(onTerminate);
}

bool installAlternateSignalStack() {
    recordStackBounds();
    return alternateStack.install();
}

int captureStack(void** frames, int maxFrames) {
    return ::backtrace(frames, maxFrames);
}

bool symbolNameAt(const void* address, char* buffer, std::size_t size) {
    if (size == 0) {
        return false;
    }
    buffer[0] = '\0';
    // backtrace_symbols_fd is the async-signal-safe way to look a symbol up; it writes
    // "file(symbol+0xoffset)[0xaddress]\n", read back here through a pipe. Non-blocking, so an
    // absurdly long line is cut instead of filling the pipe for ever.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    void* frame = const_cast<void*>(address);
    ::backtrace_symbols_fd(&frame, 1, fds[1]);
    ::close(fds[1]);
    char line[2048];
    std::size_t length = 0;
    for (;;) {
        const ssize_t n = ::read(fds[0], line + length, sizeof line - 1 - length);
        if (n > 0) {
            length += static_cast<std::size_t>(n);
            if (length == sizeof line - 1) {
                break;
            }
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::close(fds[0]);
    line[length] = '\0';

    // The symbol lies between the last '(' and the '+' or '-' of its offset, before the ')' that
    // ends the part ahead of "[0x"; mangled names hold none of these characters.
    const char* tail = nullptr;
    for (const char* p = std::strstr(line, "[0x"); p != nullptr; p = std::strstr(p + 1, "[0x")) {
        tail = p;
    }
    while (tail != nullptr && tail > line && tail[-1] == ' ') {
        --tail;
    }
    if (tail == nullptr || tail == line || tail[-1] != ')') {
        return false;
    }
    const char* open = nullptr;
    for (const char* p = line; p < tail; ++p) {
        if (*p == '(') {
            open = p;
        }
    }
    if (open == nullptr) {
        return false;
    }
    const char* end = open + 1;
    while (end < tail - 1 && *end != '+' && *end != '-') {
        ++end;
    }
    const std::size_t nameLength = static_cast<std::size_t>(end - (open + 1));
    if (nameLength == 0 || nameLength >= size) {
        return false;
    }
    std::memcpy(buffer, open + 1, nameLength);
    buffer[nameLength] = '\0';
    return true;
}

void prepareCrashLocalTime() {
    ::tzset();
    std::time_t day = std::time(nullptr);
    long offset = utcOffsetAt(day);
    int count = 0;
    offsetChanges[count++] = {LLONG_MIN, offset};
    // A day at a time for two years; where the offset differs a day later, the second it changes.
    for (int n = 0; n < 2 * 366 && count < kMaxOffsetChanges; ++n) {
        const std::time_t next = day + 86400;
        if (utcOffsetAt(next) != offset) {
            std::time_t before = day;
            std::time_t after = next;
            while (after - before > 1) {
                const std::time_t middle = before + (after - before) / 2;
                (utcOffsetAt(middle) == offset ? before : after) = middle;
            }
            offset = utcOffsetAt(after);
            offsetChanges[count++] = {static_cast<long long>(after), offset};
            day = after;
        } else {
            day = next;
        }
    }
    offsetChangeCount.store(count);
}

CrashLocalTime crashLocalTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return crashLocalTimeAt(now.tv_sec);
}

CrashLocalTime crashLocalTimeAt(long long secondsSinceEpoch) {
    const int count = offsetChangeCount.load();
    long offset = offsetChanges[0].offset;
    for (int i = 1; i < count && offsetChanges[i].from <= secondsSinceEpoch; ++i) {
        offset = offsetChanges[i].offset;
    }
    const long long local = secondsSinceEpoch + offset;
    long long days = local / 86400;
    long long secondsOfDay = local % 86400;
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (the proleptic Gregorian calendar).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    CrashLocalTime t{};
    t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secondsOfDay / 3600);
    t.minute = static_cast<int>(secondsOfDay / 60 % 60);
    t.second = static_cast<int>(secondsOfDay % 60);
    return t;
}

int crashCreateFile(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool crashWrite(int fd, const char* data, std::size_t size) {
    return posix::writeAll(fd, data, size);
}

void crashSyncAndClose(int fd) {
    ::fsync(fd);
    ::close(fd);
}

bool runSelfAndWait(const char* const* argv) {
    // The raw system call, not fork(): the library's fork runs fork handlers and takes locks
    // that the failing code may hold. The child only resets its signal mask and replaces itself.
    const long pid = ::syscall(SYS_fork);
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof(unsigned long));
        ::syscall(SYS_execve, "/proc/self/exe", argv, environ);
        ::syscall(SYS_exit_group, 127);
    }
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

} // namespace quorbel::platform
