#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "network/ThreadRules.h"
#include "ui/main/StrandedXEvents.h"
#include "ui/main/XDesktop.h"
#include "XlibAsForAnApplication.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    // ctest hands each GUI test a display of its own when the run offers
    // displays as resources (scripts/test.sh): "id:<number>,slots:1" in
    // CTEST_RESOURCE_GROUP_0_DISPLAY. Programs the test starts inherit it.
    void UseTheDisplayCTestGave()
    {
        const char* given = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAY");
        if (given == nullptr)
            return;
        const std::string text (given);
        const auto start = text.find ("id:");
        if (start == std::string::npos)
        {
            std::fprintf (stderr, "Ignored a display resource without an id: %s\n", given);
            return;
        }
        const auto end = text.find (',', start);
        const auto number = text.substr (start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
        setenv ("DISPLAY", (":" + number).c_str(), 1);
    }

    // Every window test is watched for its whole length: whatever its
    // message thread does (a page method called directly, a menu item, the
    // loop it runs) is the window's, but for what the test marks as the bus
    // side (ThreadRules::BusSide: a scene set up, a service pass it drives,
    // the live setup it reads).
    class WatchEveryTest final : public ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override { ThreadRules::WatchWindowThread (true); }
        void OnTestEnd (const ::testing::TestInfo&) override { ThreadRules::WatchWindowThread (false); }
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (at build time) needs no display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    // A thread rule broken on any thread fails the test it happens in.
    ThreadRules::SetBreachHandler ([] (const juce::String& what) { ADD_FAILURE() << "Thread rule broken: " << what; });
    // What the window's events do (the message loop a test runs, a click
    // through a window) must not wait for the bus nor take its lock, nor
    // anything else the test does outside a bus-side scope.
    ThreadRules::WatchWindowEvents (true);
    ::testing::UnitTest::GetInstance()->listeners().Append (new WatchEveryTest());
    UseTheDisplayCTestGave();
    PrepareXlibAsForAnApplication();
    // The first window on a bare X server (Xvfb without a window manager)
    // would fail without the window manager's atoms.
    XDesktop::PrepareAtomsForBareServer();
    int result = 0;
    {
        // Message manager and desktop: components, look and feel and windows.
        juce::ScopedJuceInitialiser_GUI juce;
        // As in the program: no click or focus change is left unhandled.
        StrandedXEvents strandedXEvents;
        result = RUN_ALL_TESTS();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    return result;
}
