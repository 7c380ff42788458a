#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Level Panel" sub-menu: how long the level toast stays ("Visible") and
// where it appears ("Position"), ticked after the user settings
// "toastPanelDelay_s" and "toastPanelLocation". The Settings menu and the
// tray icon's menu both carry it.
namespace LevelPanelMenu
{
constexpr int kFirstDelayItem = 4;      // 4 "Never", 5..8 "For 2sec." .. "For 5sec."
constexpr int kFirstPositionItem = 10;  // 10..18: locations 0..8

juce::PopupMenu Build (juce::PropertySet& settings);

// Writes the setting of a Level Panel item; false for any other id.
bool Perform (int itemId, juce::PropertySet& settings);
}
