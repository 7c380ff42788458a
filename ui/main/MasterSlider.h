#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The system volume slider of the main control page: -130 to 0 dB in
// 0.5 dB steps, vertical, no text box; the look and feel draws its knob from
// a picture (it knows the slider by its name). The mouse wheel moves it one
// step per event (four with Ctrl) however far the wheel turned.
class MasterSlider : public juce::Slider
{
public:
    static constexpr const char* kName = "MainVolumeSlider";

    MasterSlider();

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterSlider)
};
