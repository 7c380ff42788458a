#pragma once

#include <juce_core/juce_core.h>

// A file's size and time as the file chooser's list shows them, the way the
// program's language writes them. The framework writes them the English way
// whatever the language ("05 Mar '26 14:05", "1.2 KB"); here a German user
// reads "05.03.26 14:05" and "1,2 KB", a Japanese one "2026/03/05 14:05".
// The units are texts of the language files; the order of a date and the
// decimal mark are the language's own rules. Languages are named as the
// language files name them ("German", "Japanese"); any other, English
// included, keeps the framework's way.
namespace FileRowTexts
{
// The language of the translations installed; "English" when there are none.
juce::String CurrentLanguage();

juce::String Time (juce::Time time, const juce::String& language);
juce::String Size (juce::int64 bytes, const juce::String& language);
}
