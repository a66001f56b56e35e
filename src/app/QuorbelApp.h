#pragma once
// The application object: brings up the crash handler, the settings store and the main window,
// and saves the settings at exit.

#include <wx/app.h>

namespace quorbel {

inline constexpr const char* kProductName = "Quorbel";
inline constexpr const char* kProductVersion = "1.0.1";

// "Quorbel v1.0.1".
wxString mainWindowTitle();

class QuorbelApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

} // namespace quorbel
