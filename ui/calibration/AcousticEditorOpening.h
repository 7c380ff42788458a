#pragma once

#include <juce_core/juce_core.h>

class WindowDoor;
class PageNavigator;

namespace CalibrationPageSupport
{
    // Opens the acoustic editor of the loudspeaker a page's cell shows.
    // partnerRule: a monitor that forms a woofer system opens the woofer
    // system's editor.
    void ShowAcousticEditor (WindowDoor& controller, PageNavigator* navigator, const juce::String& uniqueName,
                             bool partnerRule);
}
