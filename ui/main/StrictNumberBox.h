#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Makes a number box read its typed text as the main page's level box does
// (MainPageLevels::TypedNumber): a text without a number changes nothing and
// the box shows its value again; a typed number outside the box's range is
// held at the range's end. Without it the framework reads "abc" as 0 and
// "1e9" as 1, and sends that to a loudspeaker.
namespace StrictNumberBox
{
void ReadTypedTextStrictly (juce::Slider& box);
}
