#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What each of the main page's ten group preset buttons shows: the setup's
// groups in order (at most ten), the active one pressed; the buttons beyond
// the groups are hidden.
struct GroupPresetPlan
{
    static constexpr int kButtonCount = 10;

    struct Button
    {
        juce::String text;
        bool shown = false;
        bool on = false;
    };

    std::array<Button, kButtonCount> buttons;

    static GroupPresetPlan Make (const juce::StringArray& groupNames, const juce::String& activeGroupName);
};
