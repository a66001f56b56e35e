#pragma once
// GUI test binaries: a main that starts the GUI library (GTK under Xvfb), a fixture base that
// skips with a message when there is no display, and helpers to let pending events run and to
// save a window's pixels as a PNG test artefact. Header-only, so that only GUI test binaries,
// which link the GUI library, include it.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace quorbel::test {

inline bool& guiReadyFlag() {
    static bool ready = false;
    return ready;
}

inline bool guiReady() {
    return guiReadyFlag();
}

// A test that needs windows. Without a display it is skipped, not failed.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guiReady()) {
            GTEST_SKIP() << "no display: run the GUI tests under Xvfb (scripts/test.sh)";
        }
    }
};

// Lets the event loop handle what is pending (paints, sizes, queued calls) for a while.
inline void processEvents(std::chrono::milliseconds time = std::chrono::milliseconds(50)) {
    const auto end = std::chrono::steady_clock::now() + time;
    do {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    } while (std::chrono::steady_clock::now() < end);
}

// The pixels of a rectangle of the screen. Read through GDK, whose functions are looked up at run
// time (the test binaries are not built against GTK's headers): copying from a wxScreenDC on
// GTK 3 leaves every later window unpainted on Xvfb, so a second picture would show stale pixels.
inline wxImage captureScreenRect(const wxRect& rect) {
    using RootWindow = void* (*)();
    using FromWindow = void* (*)(void*, int, int, int, int);
    using Pixels = unsigned char* (*)(const void*);
    using Number = int (*)(const void*);
    using Unref = void (*)(void*);
    const auto root = reinterpret_cast<RootWindow>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    const auto fromWindow = reinterpret_cast<FromWindow>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    const auto pixels = reinterpret_cast<Pixels>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
    const auto rowStride = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
    const auto channels = reinterpret_cast<Number>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
    const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    wxImage image(std::max(rect.width, 1), std::max(rect.height, 1));
    void* pixbuf = root != nullptr && fromWindow != nullptr && pixels != nullptr && rowStride != nullptr &&
                           channels != nullptr && unref != nullptr
                       ? fromWindow(root(), rect.x, rect.y, rect.width, rect.height)
                       : nullptr;
    if (pixbuf == nullptr) {
        ADD_FAILURE() << "the screen could not be read";
        return image;
    }
    const unsigned char* data = pixels(pixbuf);
    const int stride = rowStride(pixbuf);
    const int step = channels(pixbuf);
    for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
            const unsigned char* p = data + y * stride + x * step;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    }
    unref(pixbuf);
    return image;
}

// The window's pixels as they are on the screen (the window shown and painted first).
inline wxImage captureWindow(wxWindow* window) {
    window->Raise();
    window->Refresh();
    window->Update();
    processEvents(std::chrono::milliseconds(300));
    return captureScreenRect(window->GetScreenRect());
}

inline wxColour pixelAt(const wxImage& image, wxPoint p) {
    return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

// Saves the window's pixels as a PNG (parents created).
inline bool saveScreenshot(wxWindow* window, const std::filesystem::path& file) {
    const wxImage image = captureWindow(window);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return image.SaveFile(file.string(), wxBITMAP_TYPE_PNG);
}

// The first window below `root` (itself included) that is a T and passes the test.
template <typename T, typename Test> T* findWindow(wxWindow* root, Test test) {
    if (auto* window = dynamic_cast<T*>(root); window != nullptr && test(window)) {
        return window;
    }
    for (wxWindow* child : root->GetChildren()) {
        if (T* found = findWindow<T>(child, test)) {
            return found;
        }
    }
    return nullptr;
}

class GuiTestApp : public wxApp {
public:
    // The library's own command-line parsing is left out: the arguments are GoogleTest's.
    bool OnInit() override { return true; }
};

// The whole main of a GUI test binary.
inline int runGuiTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new GuiTestApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    guiReadyFlag() = wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit();
    if (!guiReady()) {
        std::fprintf(stderr, "The GUI library could not start (no display?): GUI tests are skipped.\n");
    } else {
        wxInitAllImageHandlers();
    }
    const int result = RUN_ALL_TESTS();
    if (guiReady()) {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    return result;
}

} // namespace quorbel::test

// Readable colours in assertion messages.
inline void PrintTo(const wxColour& colour, std::ostream* out) {
    *out << colour.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
}
