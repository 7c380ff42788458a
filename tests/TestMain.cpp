#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "network/ThreadRules.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // A thread rule broken on any thread fails the test it happens in.
    ThreadRules::SetBreachHandler ([] (const juce::String& what) { ADD_FAILURE() << "Thread rule broken: " << what; });
    juce::ScopedJuceInitialiser_GUI juce;   // message manager for timers and broadcasters; opens no window
    return RUN_ALL_TESTS();
}
