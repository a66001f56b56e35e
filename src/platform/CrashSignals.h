#pragma once
// The system side of the crash report: catching the fatal events of the process, describing
// them in the exception codes that the report uses on every platform, and the few things a
// handler may still do afterwards (capture the stack, name a symbol, write a file, start a fresh
// process). Everything here that a callback may call is async-signal-safe.

#include <cstddef>
#include <cstdint>

namespace quorbel::platform {

// Exception codes of the report (the system's exception status values).
inline constexpr std::uint32_t kCrashAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kCrashInPageError = 0xC0000006;
inline constexpr std::uint32_t kCrashIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kCrashIntegerDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kCrashStackOverflow = 0xC00000FD;
inline constexpr std::uint32_t kCrashFatalAppExit = 0x40000015; // abort()
inline constexpr std::uint32_t kCrashCppException = 0xE06D7363; // an exception nothing caught

struct CrashEvent {
    std::uint32_t code;
    const void* address;       // the failing instruction (or where the program gave up)
    bool hasAccess;            // an access violation with a known operation and address
    bool accessWrite;          // a write or an instruction fetch; false: a read
    const void* accessAddress; // the address that could not be accessed
    int signalNumber;          // the signal the process ends with
};

// Runs on the failing thread, possibly inside a signal handler on the alternate stack: it may
// make async-signal-safe calls only. It may be running on several threads at once.
using CrashCallback = void (*)(const CrashEvent& event);

// Installs the callback for segmentation faults, bus errors, illegal instructions,
// floating-point errors and abort, and for unhandled C++ exceptions (the terminate handler);
// earlier handlers are replaced, not chained. Gives the calling thread, and every thread started
// afterwards, an alternate signal stack.
// After the callback (and the callbacks of other threads that failed meanwhile, for a few seconds
// at most) the process ends by the signal with its default action.
void installCrashSignals(CrashCallback callback);

// Gives the calling thread its own alternate signal stack, so that a stack overflow on it can
// still be reported; freed when the thread ends. A thread without one dies silently on overflow
// (only threads that were already running when the handler was installed lack one).
bool installAlternateSignalStack();

// The calling thread's return addresses, innermost first (at most maxFrames).
int captureStack(void** frames, int maxFrames);

// The name of the dynamic symbol containing the address, as the symbol table spells it (not
// demangled), NUL-terminated in the buffer; false when none is known.
bool symbolNameAt(const void* address, char* buffer, std::size_t size);

// Local time without the time-zone library (which is not async-signal-safe): from the offsets to
// UTC that prepareCrashLocalTime worked out for now and for each change over the next two years
// (daylight saving time). installCrashSignals prepares it.
struct CrashLocalTime {
    int year, month, day, hour, minute, second;
};
void prepareCrashLocalTime();
CrashLocalTime crashLocalTime();
CrashLocalTime crashLocalTimeAt(long long secondsSinceEpoch);

// Creates a new file (never replacing one); the descriptor, or -1 with errno set.
int crashCreateFile(const char* path);
bool crashWrite(int fd, const char* data, std::size_t size);
void crashSyncAndClose(int fd);

// Starts this program's executable afresh with the arguments (argv[0] first, NULL-terminated)
// and this process's environment, and waits until it ends. False when it could not be started.
bool runSelfAndWait(const char* const* argv);

} // namespace quorbel::platform
