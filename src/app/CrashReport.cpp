#include "app/CrashReport.h"
#include "app/TestHooks.h"

#include "platform/CrashSignals.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#ifndef QUORBEL_CONTACT_ADDRESS
#error "QUORBEL_CONTACT_ADDRESS must be set by the build"
#endif

namespace quorbel {

namespace fs = std::filesystem;

namespace {

// The argument that starts the program as the crash message of a crashed run.
constexpr char kCrashMessageMode[] = "--quorbel-crash-message";
constexpr int kMaxFrames = 128;

// Set once by installCrashHandler and only read afterwards. Plain arrays: they need no
// constructor, outlive every static destructor and can be read inside a signal handler.
char crashProgramName[256];
char crashVersion[64];
char crashReportFolder[4096];
char crashFallback[4096];
char programPath[4096];

// Text built into a fixed buffer without allocating (async-signal-safe). With a descriptor the
// buffer is written out whenever it fills; without one, text beyond the capacity is dropped and
// the overflow is remembered.
class Text {
public:
    Text(char* buffer, std::size_t capacity, int fd = -1) : buffer_(buffer), capacity_(capacity), fd_(fd) {
        buffer_[0] = '\0';
    }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    Text& put(char c) {
        if (used_ + 1 >= capacity_) {
            if (fd_ < 0) {
                overflowed_ = true;
                return *this;
            }
            flush();
        }
        buffer_[used_++] = c;
        buffer_[used_] = '\0';
        return *this;
    }
    Text& text(const char* s) {
        while (*s != '\0') {
            put(*s++);
        }
        return *this;
    }
    Text& decimal(unsigned long long value, int minDigits = 1) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || n < minDigits);
        while (n > 0) {
            put(digits[--n]);
        }
        return *this;
    }
    // Lower-case, no leading zeros.
    Text& hex(unsigned long long value) {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n > 0) {
            put(digits[--n]);
        }
        return *this;
    }
    // Upper-case, 16 digits: the form of the exception address.
    Text& hex16Upper(unsigned long long value) {
        for (int shift = 60; shift >= 0; shift -= 4) {
            put("0123456789ABCDEF"[(value >> shift) & 0xF]);
        }
        return *this;
    }
    void flush() {
        if (fd_ >= 0 && used_ > 0) {
            platform::crashWrite(fd_, buffer_, used_);
        }
        used_ = 0;
        buffer_[0] = '\0';
    }
    const char* str() const { return buffer_; }
    bool overflowed() const { return overflowed_; }

private:
    char* buffer_;
    std::size_t capacity_;
    int fd_;
    std::size_t used_ = 0;
    bool overflowed_ = false;
};

// "%Y%m%d_%H%M%S" of the current local time.
void appendTimestamp(Text& out) {
    const platform::CrashLocalTime t = platform::crashLocalTime();
    out.decimal(static_cast<unsigned>(t.year), 4).decimal(static_cast<unsigned>(t.month), 2);
    out.decimal(static_cast<unsigned>(t.day), 2).put('_').decimal(static_cast<unsigned>(t.hour), 2);
    out.decimal(static_cast<unsigned>(t.minute), 2).decimal(static_cast<unsigned>(t.second), 2);
}

// Creates "<folder>/<name>.txt", or "<name>-2.txt", "<name>-3.txt", ... when a report of the same
// second is already there: a second crash never overwrites the first one's report.
int createReport(const char* folder, const char* name, char* path, std::size_t pathSize) {
    if (folder[0] == '\0') {
        return -1;
    }
    for (unsigned n = 1; n < 100; ++n) {
        Text candidate(path, pathSize);
        candidate.text(folder);
        if (folder[std::strlen(folder) - 1] != '/') {
            candidate.put('/');
        }
        candidate.text(name);
        if (n > 1) {
            candidate.put('-').decimal(n);
        }
        candidate.text(".txt");
        if (candidate.overflowed()) {
            return -1;
        }
        const int fd = platform::crashCreateFile(path);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void writeType(Text& out, const platform::CrashEvent& event) {
    switch (event.code) {
    case platform::kCrashAccessViolation:
        out.text("Exception Type: Access Violation (0xC0000005)\n");
        if (event.hasAccess) {
            out.text("  Operation: ").text(event.accessWrite ? "Write" : "Read").put('\n');
            out.text("  Address: 0x").hex(reinterpret_cast<std::uintptr_t>(event.accessAddress)).put('\n');
        }
        break;
    case platform::kCrashIntegerDivideByZero:
        out.text("Exception Type: Integer Divide by Zero (0xC0000094)\n");
        break;
    case platform::kCrashStackOverflow:
        out.text("Exception Type: Stack Overflow (0xC00000FD)\n");
        break;
    default:
        out.text("Exception Type: Unknown\n");
        break;
    }
    out.put('\n');
}

void writeCallStack(Text& out) {
    out.text("=== Call Stack ===\n");
    void* frames[kMaxFrames];
    const int count = platform::captureStack(frames, kMaxFrames);
    char name[1024];
    for (int i = 0; i < count; ++i) {
        out.put('#')
            .decimal(static_cast<unsigned>(i))
            .text("  0x")
            .hex(reinterpret_cast<std::uintptr_t>(frames[i]));
        out.put(' ').text(platform::symbolNameAt(frames[i], name, sizeof name) ? name : "???").put('\n');
    }
}

void crashMessageText(Text& out, const char* reportPath) {
    out.text("Quorbel crashed and saved a report at\n\n").text(reportPath);
    out.text("\n\nEmail the report to " QUORBEL_CONTACT_ADDRESS ".");
}

// Tells the user where the report is. The message comes from a fresh process of the program
// (a window needs far more than a crashed process may do); standard error gets it either way.
void announceReport(const char* reportPath) {
    const char* const argv[] = {programPath[0] != '\0' ? programPath : "quorbel", kCrashMessageMode,
                                crashProgramName, reportPath, nullptr};
    if (platform::runSelfAndWait(argv)) {
        return;
    }
    char buffer[8192];
    Text message(buffer, sizeof buffer);
    message.text(crashProgramName).text(" Crash: ");
    crashMessageText(message, reportPath);
    message.put('\n');
    platform::crashWrite(STDERR_FILENO, message.str(), std::strlen(message.str()));
}

// The crash callback; async-signal-safe calls only.
void writeCrashReport(const platform::CrashEvent& event) {
    char nameBuffer[512];
    Text name(nameBuffer, sizeof nameBuffer);
    name.text(crashProgramName).text("_crash_");
    appendTimestamp(name);
    name.put('_').decimal(static_cast<unsigned long long>(::getpid()));

    char path[8192];
    int fd = createReport(crashReportFolder, name.str(), path, sizeof path);
    if (fd < 0) {
        fd = createReport(crashFallback, name.str(), path, sizeof path);
    }
    if (fd < 0) {
        return;
    }

    char buffer[2048];
    Text out(buffer, sizeof buffer, fd);
    out.text("=== ").text(crashProgramName).text(" Crash Report ===\n");
    out.text("Version: ").text(crashVersion).put('\n');
    out.text("Time: ");
    appendTimestamp(out);
    out.text("\n\n");
    out.text("Exception Code: 0x").hex(event.code).put('\n');
    out.text("Exception Address: 0x")
        .hex16Upper(reinterpret_cast<std::uintptr_t>(event.address))
        .text("\n\n");
    writeType(out, event);
    writeCallStack(out);
    out.text("\n=== Instructions ===\n");
    out.text("Email this crash report to " QUORBEL_CONTACT_ADDRESS ".\n\n"
             "Include the steps that led to the crash, how often it happens, and any agent files you can "
             "share.\n");
    out.flush();
    platform::crashSyncAndClose(fd);

    announceReport(path);
}

void copyText(char* target, std::size_t size, std::string_view text) {
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// The message names the report by its full path, so relative folders are resolved here.
fs::path absoluteFolder(const fs::path& folder) {
    if (folder.empty()) {
        return folder;
    }
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(folder, ec);
    if (ec) {
        resolved = fs::absolute(folder, ec);
    }
    return ec ? folder : resolved;
}

fs::path chooseReportFolder(const fs::path& given) {
    if (given.empty()) {
        return absoluteFolder(crashFallbackFolder());
    }
    (void)platform::createDirectories(given);
    std::error_code ec;
    if (fs::is_directory(given, ec) && given.native().size() < sizeof crashReportFolder) {
        return absoluteFolder(given);
    }
    return absoluteFolder(crashFallbackFolder());
}

// ---- The message of a crashed run, shown by a fresh process -------------------------------

// The handler could only write the names as the symbol table spells them; here they are made
// readable ("_ZN7quorbel4scanEv" becomes "quorbel::scan()").
void demangleReport(const fs::path& report) {
    std::ifstream in(report, std::ios::binary);
    if (!in) {
        return;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string result;
    result.reserve(content.size());
    bool changed = false;
    bool inStack = false;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(start, end - start);
        start = end;
        if (line.rfind("=== ", 0) == 0) {
            inStack = line == "=== Call Stack ===\n";
        } else if (inStack && line.rfind('#', 0) == 0) {
            // "#<i>  0x<address> <name>\n"
            const std::size_t nameAt = line.find(' ', line.find("0x"));
            if (nameAt != std::string::npos && line.compare(nameAt + 1, 2, "_Z") == 0) {
                const std::string mangled = line.substr(nameAt + 1, line.size() - nameAt - 2);
                int status = 0;
                char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
                if (status == 0 && readable != nullptr) {
                    line = line.substr(0, nameAt + 1) + readable + "\n";
                    changed = true;
                }
                std::free(readable);
            }
        }
        result += line;
    }
    if (changed) {
        (void)platform::writeFileReplacing(report, std::string_view(result));
    }
}

[[noreturn]] void showCrashMessage(const char* programName, const char* reportPath) {
    demangleReport(reportPath);
    const std::string caption = std::string(programName) + " Crash";
    std::string buffer(std::strlen(reportPath) + 256, '\0');
    Text text(buffer.data(), buffer.size());
    crashMessageText(text, reportPath);
    platform::showErrorMessage(caption.c_str(), text.str(), platform::MessageButtons::Ok);
    ::_exit(0);
}

// Runs after the processor check and before every static object of ours, so the message of a
// crashed run needs nothing of the application to start.
__attribute__((constructor(102), used)) void crashMessageMode(int argc, char** argv, char**) {
    if (argc == 4 && std::strcmp(argv[1], kCrashMessageMode) == 0) {
        showCrashMessage(argv[2], argv[3]);
    }
}

} // namespace

fs::path crashFallbackFolder() {
    return platform::temporaryDirectory();
}

void installCrashHandler(std::string_view programName, std::string_view version,
                         const fs::path& reportFolder) {
    copyText(crashProgramName, sizeof crashProgramName, programName);
    copyText(crashVersion, sizeof crashVersion, version);
    copyText(crashFallback, sizeof crashFallback, absoluteFolder(crashFallbackFolder()).native());
    copyText(crashReportFolder, sizeof crashReportFolder, chooseReportFolder(reportFolder).native());
    const ssize_t n = ::readlink("/proc/self/exe", programPath, sizeof programPath - 1);
    programPath[n > 0 ? n : 0] = '\0';
    platform::installCrashSignals(writeCrashReport);
    if (test_hooks::crashOnPurpose != nullptr) {
        test_hooks::crashOnPurpose();
    }
}

} // namespace quorbel
