#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The setup wizard's header row: its steps in order, the current one
// highlighted, so the user sees where they are on the way from an empty setup
// to a calibrated one. The layout and group pages place it at their top.
class TextProgressComponent : public juce::Component
{
public:
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 50;

    // step: 1 layout, 2 group, 3 calibration.
    explicit TextProgressComponent (int step);

    void SetStep (int step);
    int GetStep() const noexcept { return step; }
    // The steps' names as shown (translated).
    const juce::StringArray& GetStepNames() const noexcept { return names; }

    void paint (juce::Graphics&) override;

private:
    int step = 1;
    juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextProgressComponent)
};
