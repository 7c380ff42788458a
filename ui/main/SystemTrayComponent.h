#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

// The application's icon in the desktop's system tray. A press on it brings
// the main window back; a right press, once a menu is set, offers the menu
// instead: show the window, the level panel's delay and position, the MIDI
// settings. The tip is also a component tooltip, because the native tray tip
// does not exist on every desktop.
class SystemTrayComponent : public juce::SystemTrayIconComponent,
                            public juce::SettableTooltipClient
{
public:
    static constexpr const char* kIconResource = "tray_icon_32x32_png";

    explicit SystemTrayComponent (std::function<void()> onPress);

    void SetTip (const juce::String& tip);

    static constexpr int kShowItem = 1;
    static constexpr int kMidiSettingsItem = 2;
    // The right press's menu: Level Panel items write to settings.
    void SetMenu (juce::PropertySet* settings, std::function<void()> openMidiSettings);
    juce::PopupMenu BuildMenu() const;
    // Carries out a menu item; false for an unknown id.
    bool PerformMenuItem (int itemId);

    void mouseDown (const juce::MouseEvent&) override;

    // The icon picture built into the program.
    static juce::Image LoadIcon();

private:
    std::function<void()> onPress;
    juce::PropertySet* menuSettings = nullptr;
    std::function<void()> onMidiSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemTrayComponent)
};
