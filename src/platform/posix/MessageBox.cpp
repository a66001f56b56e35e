// Built for baseline x86-64 (see src/platform/CMakeLists.txt); plain C calls only.
//
// The window is a GTK message dialog. GTK is loaded at run time so that the platform library,
// which the display-less engines link too, has no GUI dependency, and so that the dialog works
// before the GUI library (or anything else of ours) has started.
#include "platform/MessageBox.h"
#include "platform/TestHooks.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace quorbel::platform {

namespace {

// Works on the raw descriptor with no buffering, so the text is handed over before a dialog can
// block.
void writeToStandardError(const char* text) {
    std::size_t size = std::strlen(text);
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, size);
        if (n < 0) {
            // A signal came before anything was written; the same bytes are tried again. On other
            // errors the rest is dropped, as there is nowhere left to report them.
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // write may take only part of the text; the loop goes on with the remainder.
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return value != nullptr && value[0] != '\0';
}

// GTK 3 values used below (gtkenums.h, gtkdialog.h, gtkmessagedialog.h).
constexpr int kGtkDialogModal = 1;
constexpr int kGtkMessageError = 3;
constexpr int kGtkButtonsOk = 1;
constexpr int kGtkButtonsYesNo = 4;
constexpr int kGtkResponseYes = -8;
constexpr int kGtkWinPosCenter = 1;

// Filled by loadGtk. The calls go through these hand-written signatures, so each must match the
// GTK 3 function it is bound to; the compiler cannot check that.
struct Gtk {
    int (*initCheck)(int*, char***);
    void* (*messageDialogNew)(void*, int, int, int, const char*, ...);
    void (*windowSetTitle)(void*, const char*);
    void (*windowSetKeepAbove)(void*, int);
    void (*windowSetPosition)(void*, int);
    void (*windowPresent)(void*);
    int (*dialogRun)(void*);
    void (*widgetDestroy)(void*);
    int (*eventsPending)();
    int (*mainIteration)();
};

// F is deduced from the field, so one template serves every signature. A missing symbol leaves the
// target unchanged.
template <typename F> bool bind(void* library, const char* name, F& target) {
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
        return false;
    }
    // Copies the pointer's bits, because dlsym returns an object pointer and C++ does not
    // guarantee a cast from that to a function pointer.
    __builtin_memcpy(&target, &symbol, sizeof target);
    return true;
}

bool loadGtk(Gtk& gtk) {
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a dialog; RTLD_LOCAL
    // keeps GTK's symbols from being used to resolve those of libraries loaded later.
    void* library = ::dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    // Stops at the first missing symbol, so the table may be used only when this returns true.
    return bind(library, "gtk_init_check", gtk.initCheck) &&
           bind(library, "gtk_message_dialog_new", gtk.messageDialogNew) &&
           bind(library, "gtk_window_set_title", gtk.windowSetTitle) &&
           bind(library, "gtk_window_set_keep_above", gtk.windowSetKeepAbove) &&
           bind(library, "gtk_window_set_position", gtk.windowSetPosition) &&
           bind(library, "gtk_window_present", gtk.windowPresent) &&
           bind(library, "gtk_dialog_run", gtk.dialogRun) &&
           bind(library, "gtk_widget_destroy", gtk.widgetDestroy) &&
           bind(library, "gtk_events_pending", gtk.eventsPending) &&
           bind(library, "gtk_main_iteration", gtk.mainIteration);
}

// Shows the dialog and returns true with the answer, or false when no window could be shown.
bool runDialog(const char* caption, const char* text, MessageButtons buttons, MessageAnswer& answer) {
    // With neither display variable set there is nowhere to show a window, and GTK need not be
    // loaded.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        return false;
    }
    Gtk gtk;
    // gtk_init_check reports a display that cannot be opened, where gtk_init would end the
    // program.
    if (!loadGtk(gtk) || gtk.initCheck(nullptr, nullptr) == 0) {
        return false;
    }
    // The text is passed as an argument to "%s", so a percent sign in it is shown and not read as
    // a format.
    void* dialog =
        gtk.messageDialogNew(nullptr, kGtkDialogModal, kGtkMessageError,
                             buttons == MessageButtons::YesNo ? kGtkButtonsYesNo : kGtkButtonsOk, "%s", text);
    if (dialog == nullptr) {
        return false;
    }
    gtk.windowSetTitle(dialog, caption);
    gtk.windowSetPosition(dialog, kGtkWinPosCenter);
    gtk.windowSetKeepAbove(dialog, 1);
    gtk.windowPresent(dialog);
    const int response = gtk.dialogRun(dialog);
    gtk.widgetDestroy(dialog);
    // No main loop runs after this, so the events left by the destroy are handled here; otherwise
    // the window could stay on the screen.
    while (gtk.eventsPending() != 0) {
        gtk.mainIteration();
    }
    if (buttons == MessageButtons::Ok) {
        answer = MessageAnswer::Ok;
    } else {
        // Closing the window without pressing a button gives another response code, which counts
        // as No.
        answer = response == kGtkResponseYes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    return true;
}

} // namespace

MessageAnswer showErrorMessage(const char* caption, const char* text, MessageButtons buttons) {
    // Written before any dialog is tried, so the message is on standard error even when no window
    // can be shown.
    writeToStandardError(caption);
    writeToStandardError(": ");
    writeToStandardError(text);
    writeToStandardError("\n");

    // Without an answer a question counts as No, so the caller never takes silence for consent.
    const MessageAnswer unanswered = buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    MessageAnswer answer = unanswered;
    // A hook that returns true supplies the answer and no dialog appears; one that returns false
    // lets the dialog go ahead.
    if (test_hooks::answerMessage != nullptr && test_hooks::answerMessage(buttons, answer)) {
        return answer;
    }
    if (!runDialog(caption, text, buttons, answer)) {
        return unanswered;
    }
    return answer;
}

} // namespace quorbel::platform
