#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Language choice and translations. The program's texts are written in
// English and pass through the framework's translation lookup; the ten
// language texts built into the program (resources "english_txt" ...) hold
// the mappings. The typeface that can draw a language is chosen here and set
// by the window code on its look and feel.
namespace Utils
{
struct LanguageChoice
{
    const char* settingValue;   // the "language" setting that selects it
    const char* resourceName;   // the built-in language text
    const char* typeface;       // default sans-serif typeface for it
};

constexpr const char* kLanguageKey = "language";
constexpr const char* kDefaultTypeface = "Arial";

// The ten languages the settings menu offers, in its order; the names are
// stored untranslated as the "language" setting.
constexpr std::array<const char*, 10> kOfferedLanguages {
    "Chinese", "English", "Finnish", "French", "German",
    "Italian", "Japanese", "Korean", "Portuguese", "Spanish"
};

// The language a "language" setting selects (compared exactly; the empty
// text is English); null for any other value.
const LanguageChoice* FindLanguage (const juce::String& settingValue);

// The built-in text of a language, as UTF-8 text; empty when there is none.
juce::String GetLanguageText (const char* resourceName);

struct LanguageResult
{
    bool mappingsInstalled = false;
    juce::String typeface { kDefaultTypeface };
};

// Installs the translations of the language chosen in the settings as the
// framework's current mappings and answers the typeface to use. A setting
// that names no language leaves the mappings in force and gives the default
// typeface. Safe against texts being translated on other threads meanwhile.
LanguageResult SetLanguage (const juce::PropertySet& settings);

// The face to use for a wanted typeface among the installed ones: the wanted
// face itself, else the first installed face of its kind that draws the same
// scripts; the empty text when none is installed (the framework's default
// sans-serif face then draws). Names are compared ignoring case.
juce::String ChooseInstalledTypeface (const juce::String& wanted, const juce::StringArray& installedFaces);
}
