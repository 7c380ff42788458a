#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/main/XDesktop.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
    // What the framework sets up for an application but not for a test
    // program: Xlib ready for more than one thread, and X errors reported
    // instead of ending the process. A window can go while the framework
    // still asks about it (a box closed by its own button, say); an
    // application shrugs that off, and so do the tests.
    int ReportXError (Display* display, XErrorEvent* event)
    {
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int) event->request_code);
        return 0;
    }

    void PrepareXlibAsForAnApplication()
    {
        XInitThreads();
        XSetErrorHandler (ReportXError);
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time) needs no display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    PrepareXlibAsForAnApplication();
    // The first window on a bare X server (Xvfb without a window manager)
    // would fail without the window manager's atoms.
    XDesktop::PrepareAtomsForBareServer();
    int result = 0;
    {
        // Message manager and desktop: components, look and feel and windows.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    return result;
}
