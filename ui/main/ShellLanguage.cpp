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

// The framework keeps the texts it lately drew with Graphics::drawText and
// its kin laid out, keyed by a font's name and size: "<Sans-Serif>" at
// 16 points is the same key in every language. After a change of face a
// text drawn again at the same place would keep the old face's letter
// widths under the new face's letters: Latin text in Chinese spread apart
// ("W o o f e r . k j v"). Drawing more different texts than those caches
// keep pushes every old layout out.
void ForgetTextLayouts()
{
    constexpr int kMoreThanTheFrameworkKeeps = 200;
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (scratch);
    const juce::Rectangle<int> area (0, 0, 1, 1);
    for (int i = 0; i < kMoreThanTheFrameworkKeeps; ++i)
    {
        const juce::String text (i);
        g.drawSingleLineText (text, 0, 0);
        g.drawMultiLineText (text, 0, 0, 1);
        g.drawText (text, area, juce::Justification::left, false);
        g.drawFittedText (text, area, juce::Justification::left, 1);
    }
}
}

juce::String SetLanguageAndTypeface (const juce::PropertySet& settings, juce::LookAndFeel& lookAndFeel)
{
    const auto result = SetLanguage (settings);
    const auto face = ChooseInstalledTypeface (result.typeface, InstalledFaces());
    lookAndFeel.setDefaultSansSerifTypefaceName (face);

    // The framework's layouts are kept for the whole process, whichever look
    // and feel drew them, and forgetting them fills its caches (some 2.5 MB):
    // only a change of face calls for it. The first face is set at start-up,
    // before any text is drawn.
    static juce::String facesLaidOut;
    static bool faceSet = false;
    if (faceSet && face != facesLaidOut)
        ForgetTextLayouts();
    facesLaidOut = face;
    faceSet = true;
    return face;
}

juce::String SetLanguageAndTypeface (const juce::PropertySet& settings)
{
    return SetLanguageAndTypeface (settings, juce::LookAndFeel::getDefaultLookAndFeel());
}
}
