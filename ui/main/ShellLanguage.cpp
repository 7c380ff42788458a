#include "ShellLanguage.h"

namespace Utils
{
namespace
{
const juce::StringArray& InstalledFaces()
{
    // Asking the font system is slow; the installed faces do not change while we run.
    static const juce::StringArray faces = juce::Font::findAllTypefaceNames();
    return faces;
}
}

juce::String SetLanguageAndTypeface (const juce::PropertySet& settings, juce::LookAndFeel& lookAndFeel)
{
    const auto result = SetLanguage (settings);
    const auto face = ChooseInstalledTypeface (result.typeface, InstalledFaces());
    lookAndFeel.setDefaultSansSerifTypefaceName (face);
    return face;
}

juce::String SetLanguageAndTypeface (const juce::PropertySet& settings)
{
    return SetLanguageAndTypeface (settings, juce::LookAndFeel::getDefaultLookAndFeel());
}
}
