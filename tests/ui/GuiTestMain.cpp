#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time) needs no display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    // Message manager and desktop: components, look and feel and windows.
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
