// The program's entry. The processor check (StartupCheck.cpp) has already run when main starts.
#include "app/QuorbelApp.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(quorbel::QuorbelApp);

int main(int argc, char** argv) {
#ifdef NDEBUG
    // A release build ignores the library's failed assertions rather than stopping on them.
    wxSetAssertHandler(nullptr);
#endif
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
