#pragma once

#include "shell/Language.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Utils
{
// Installs the translations of the language chosen in the settings
// (Utils::SetLanguage) and gives the look and feel the typeface that draws
// it: the face the language names when it is installed, else an installed
// face of its kind, else the framework's own default. Returns the face set
// ("" for the framework's default).
juce::String SetLanguageAndTypeface (const juce::PropertySet& settings, juce::LookAndFeel& lookAndFeel);

// The same on the framework's default look and feel.
juce::String SetLanguageAndTypeface (const juce::PropertySet& settings);
}
