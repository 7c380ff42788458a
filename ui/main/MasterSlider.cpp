/*
 * Takes its range and wheel step from MainPageLevels and replaces the slider's own wheel handling:
 * a disabled slider ignores the wheel, and a step of zero leaves the level untouched.
 */
#include "MasterSlider.h"

#include "MainPageLevels.h"

MasterSlider::MasterSlider()
    : juce::Slider (kName)
{
    setRange (MainPageLevels::kSliderMinDb, MainPageLevels::kSliderMaxDb, MainPageLevels::kSliderIntervalDb);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 100, 0);
}

void MasterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled())
        return;
    const double step = MainPageLevels::WheelStep (wheel.deltaY, e.mods.isCtrlDown());
    if (step != 0.0)
        setValue (getValue() + step, juce::sendNotificationSync);
}
