// The start-up of the test builds, driven by environment variables that the program's tests set;
// without them nothing here does anything.
//
// QUORBEL_TEST_MESSAGE_ANSWER ("yes" or "no"): every modal dialog (message boxes, pickers, the
// settings dialog) is answered at once without being shown, and its title and message are written
// to standard error as "dialog: <title>: <message>". "yes" answers Yes or OK, "no" answers No or
// Cancel; a box with only an OK button gets OK.
// QUORBEL_TEST_CLOSE_AFTER_START ("1"): once start-up is done, the main window is closed as the
// user would close it, after writing "closing: <title>" to standard error.
// QUORBEL_TEST_CRASH (segv, write, stack, thread-stack, fpe, ill, bus, abort, throw, threads): the
// process crashes that way right after the crash handler is installed.
#include "app/TestHooks.h"

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace quorbel {

namespace {

class AnsweringHook : public wxModalDialogHook {
public:
    explicit AnsweringHook(bool yes) : yes_(yes) {}

protected:
    int Enter(wxDialog* dialog) override {
        wxString message;
        long style = 0;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            message = box->GetMessage();
            style = box->GetMessageDialogStyle();
        }
        std::fprintf(stderr, "dialog: %s: %s\n", dialog->GetTitle().utf8_str().data(),
                     message.utf8_str().data());
        std::fflush(stderr);
        if (style & wxYES_NO) {
            return yes_ ? wxID_YES : wxID_NO;
        }
        if (dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr && !(style & wxCANCEL)) {
            return wxID_OK;
        }
        return yes_ ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    bool yes_;
};

} // namespace

// Not static, so that the names show in the reports' call stacks.
namespace crash_test {

volatile int neverEqual = -1;

[[gnu::noinline]] void readAddressZero() {
#if defined(__x86_64__)
    int value = 0;
    const int* address = nullptr;
    __asm__ volatile("movl (%1), %0" : "=r"(value) : "r"(address) : "memory");
    (void)value;
#else
    ::raise(SIGSEGV);
#endif
}

[[gnu::noinline]] void writeAddressZero() {
#if defined(__x86_64__)
    int* address = nullptr;
    __asm__ volatile("movl $1, (%0)" : : "r"(address) : "memory");
#else
    ::raise(SIGSEGV);
#endif
}

[[gnu::noinline]] int recurseForever(int depth) {
    volatile char frame[512];
    frame[depth % 512] = static_cast<char>(depth);
    if (depth == neverEqual) {
        return 0;
    }
    return recurseForever(depth + 1) + frame[0];
}

[[gnu::noinline]] void divideByZero() {
#if defined(__x86_64__)
    __asm__ volatile("xorl %%edx, %%edx\n\tmovl $1, %%eax\n\txorl %%ecx, %%ecx\n\tidivl %%ecx"
                     :
                     :
                     : "eax", "ecx", "edx", "cc");
#else
    ::raise(SIGFPE);
#endif
}

[[gnu::noinline]] void executeInvalidInstruction() {
#if defined(__x86_64__)
    __asm__ volatile("ud2");
#else
    ::raise(SIGILL);
#endif
}

[[gnu::noinline]] void readBeyondFileEnd() {
    // A shared mapping of an empty file: touching it is a bus error.
    const int fd = ::memfd_create("quorbel-crash-test", MFD_CLOEXEC);
    void* page = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED) {
        ::raise(SIGBUS);
        return;
    }
    (void)*static_cast<volatile const char*>(page);
}

[[gnu::noinline]] void throwFromThread() {
    throw std::runtime_error("crash test");
}

[[gnu::noinline]] void crashOnTwoThreads() {
    std::atomic<int> ready{0};
    auto crash = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        readAddressZero();
    };
    std::thread first(crash);
    std::thread second(crash);
    first.join();
    second.join();
}

[[gnu::noinline]] void crashIfAsked() {
    const char* kind = std::getenv("QUORBEL_TEST_CRASH");
    if (kind == nullptr) {
        return;
    }
    const std::string_view k(kind);
    if (k == "segv") {
        readAddressZero();
    } else if (k == "write") {
        writeAddressZero();
    } else if (k == "stack") {
        recurseForever(0);
    } else if (k == "thread-stack") {
        std::thread([] { recurseForever(0); }).join();
    } else if (k == "fpe") {
        divideByZero();
    } else if (k == "ill") {
        executeInvalidInstruction();
    } else if (k == "bus") {
        readBeyondFileEnd();
    } else if (k == "abort") {
        std::abort();
    } else if (k == "throw") {
        std::thread(throwFromThread).join();
    } else if (k == "threads") {
        crashOnTwoThreads();
    }
}

} // namespace crash_test

namespace test_hooks {

void installDialogAnswers() {
    const char* answer = std::getenv("QUORBEL_TEST_MESSAGE_ANSWER");
    if (answer == nullptr || (std::strcmp(answer, "yes") != 0 && std::strcmp(answer, "no") != 0)) {
        return;
    }
    // Lives as long as the process: the library may ask it until the last dialog is gone.
    static AnsweringHook hook(std::strcmp(answer, "yes") == 0);
    hook.Register();
}

void closeAfterStart(wxFrame* frame) {
    const char* close = std::getenv("QUORBEL_TEST_CLOSE_AFTER_START");
    if (frame == nullptr || close == nullptr || std::strcmp(close, "1") != 0) {
        return;
    }
    frame->CallAfter([frame] {
        std::fprintf(stderr, "closing: %s\n", frame->GetTitle().utf8_str().data());
        std::fflush(stderr);
        frame->Close();
    });
}

void crashOnPurpose() {
    crash_test::crashIfAsked();
}

} // namespace test_hooks

} // namespace quorbel
