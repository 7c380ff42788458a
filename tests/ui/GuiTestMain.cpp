#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/main/XDesktop.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time) needs no display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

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
