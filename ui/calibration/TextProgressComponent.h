#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class WindowDoor;
struct SetupView;

// The wizard's header row on its five pages from layout to calibration:
// the five steps, the page's own step in bold with its description above,
// and the two calibration steps in italics when the current group has
// nothing for them (no subwoofer, no woofer extension).
class TextProgressComponent : public juce::Component
{
public:
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 50;
    static constexpr int kSteps = 5;
    static constexpr int kStepWidth = 90;
    static constexpr int kStepHeight = 20;
    static constexpr int kStepTop = 28;
    static constexpr float kStepFontHeight = 15.0f;
    static constexpr float kCurrentFontHeight = 16.0f;
    static constexpr float kDescriptionFontHeight = 18.0f;

    // What the current group holds that the two calibration steps are for.
    struct GroupSteps
    {
        bool subwoofer = false;
        bool wooferExtension = false;
    };
    // As a copy of the setup shows it (none: nothing).
    static GroupSteps StepsOf (const SetupView* view);
    // Where the header learns it, each time it sets its step.
    using StepsSource = std::function<GroupSteps()>;
    // The latest copy of the controller's setup (MainController::View).
    static StepsSource StepsOfSetup (WindowDoor& controller);

    // step: 1 layout, 2 group, 3 Trimora, 4 Sybrel, 5 Quorvel.
    TextProgressComponent (int step, StepsSource steps);

    ~TextProgressComponent() override;

    // Marks the step bold and shows its description (steps 1 to 5 only),
    // then sets Sybrel and Quorvel italic when the group has nothing for
    // them. Never returns a label to its regular font.
    void SetStep (int step);
    int GetStep() const noexcept { return step; }

    const juce::Label& GetStepLabel (int stepNumber) const { return *stepLabels[(size_t) juce::jlimit (1, kSteps, stepNumber) - 1]; }
    const juce::Label& GetDescription() const noexcept { return description; }
    // The steps' names as shown (translated).
    juce::StringArray GetStepNames() const;

    static juce::String DescriptionFor (int step);
    // Of a face's styles, the plain sloped one: "Italic", else "Oblique",
    // else any sloped style that is not bold; "Italic" when there is none.
    static juce::String ChooseSlantedStyle (const juce::StringArray& styles);

    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    int step = 1;
    StepsSource stepsSource;
    std::unique_ptr<juce::Label> stepLabels[kSteps];
    juce::Label description;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextProgressComponent)
};
