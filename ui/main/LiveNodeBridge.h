#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;
class MainController;
class PageNavigator;

// The windows of the loudspeaker pages (ui/devices) that the main window
// opens still take the live loudspeaker: these find it by its unique name,
// in one place, until those windows name it themselves. Nothing else of
// the main window reaches a live loudspeaker.
namespace LiveNodeBridge
{
// The acoustic editor of the loudspeaker (Utils::ShowAcousticEditor); false
// when the setup has no such loudspeaker.
bool ShowAcousticEditor (MainController& controller, const PageNavigator* navigator, const juce::String& uniqueName,
                         bool partnerRule);
// The loudspeaker's control panel in a call-out box over the cell.
bool ShowDeviceControl (MainController& controller, HexTestComponent& cell, const juce::String& uniqueName);
}
