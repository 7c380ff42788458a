#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
    // The framework sets window properties named by atoms it expects a window
    // manager to have made; on a bare X server (Xvfb without a window manager)
    // they do not exist yet and the first window fails with BadAtom. Making
    // them first lets the tests open real windows there. The connection stays
    // open: a bare server forgets its atoms when its last client leaves.
    Display* MakeWindowManagerAtoms()
    {
        auto* display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return nullptr;
        const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
                                "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS",
                                "_NET_WM_ALLOWED_ACTIONS" };
        for (auto* name : names)
            XInternAtom (display, name, False);
        return display;
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time) needs no display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    auto* atomKeeper = MakeWindowManagerAtoms();
    int result = 0;
    {
        // Message manager and desktop: components, look and feel and windows.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);
    return result;
}
