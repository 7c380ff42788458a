#pragma once

#include <juce_core/juce_core.h>

namespace Utils
{
// Characters a setup or group name may not hold: they are special in file
// names, addresses or the setup file.
constexpr const char* kCharactersNotInNames = "\\/:*?|<>\"#%&{}$!'@+=`";

// True when a text typed by the user may become a setup or group name: not
// empty, no white space at either end, none of kCharactersNotInNames.
bool IsValidName (juce::String name);

// Orders two dotted version texts field by field, each field read as a
// decimal number (a missing or empty field is 0): 1 when the first is newer,
// -1 when the second is newer, 0 when they are equal.
int CompareVersions (juce::String first, juce::String second);
}
