/*
 * Brings the program up in a fixed order (crash handler, toolkit, settings, window) and stores the
 * settings again on the way out.
 */
#include "app/QuorbelApp.h"

#include "app/CrashReport.h"
#include "app/MainFrame.h"
#include "app/TestHooks.h"
#include "settings/AppSettings.h"

namespace quorbel {

wxString mainWindowTitle() {
    return wxString::Format("%s v%s", kProductName, kProductVersion);
}

bool QuorbelApp::OnInit() {
    // GTK follows the system theme by itself; there is no dark mode to switch on here.
    AppSettings& settings = AppSettings::instance();
    installCrashHandler(kProductName, kProductVersion, settingsFolder());
    if (!wxApp::OnInit()) {
        return false;
    }
    SetVendorName("Quorbel Project");
    if (test_hooks::installDialogAnswers != nullptr) {
        test_hooks::installDialogAnswers();
    }
    // Must come before the frame is made: its constructor already reads the game folders from the
    // settings.
    settings.load();
    // Never deleted here, because wxWidgets destroys a top-level frame itself after it is closed.
    auto* frame = new MainFrame(mainWindowTitle());
    frame->Show();
    if (test_hooks::closeAfterStart != nullptr) {
        test_hooks::closeAfterStart(frame);
    }
    return true;
}

int QuorbelApp::OnExit() {
    (void)AppSettings::instance().save();
    return wxApp::OnExit();
}

} // namespace quorbel
