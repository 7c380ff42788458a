#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The application's icon in the desktop's system tray. Any mouse press on it
// brings the main window back. The tip is also a component tooltip, because
// the native tray tip does not exist on every desktop.
class SystemTrayComponent : public juce::SystemTrayIconComponent,
                            public juce::SettableTooltipClient
{
public:
    static constexpr const char* kIconResource = "tray_icon_32x32_png";

    explicit SystemTrayComponent (std::function<void()> onPress);

    void SetTip (const juce::String& tip);

    void mouseDown (const juce::MouseEvent&) override;

    // The icon picture built into the program.
    static juce::Image LoadIcon();

private:
    std::function<void()> onPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemTrayComponent)
};
