#include "shell/Language.h"
#include "ui/main/ShellLanguage.h"

#include <gtest/gtest.h>

#include <cmath>

// The faces the three CJK languages choose among the installed ones draw their
// script and the Latin letters of names and units (the framework draws a
// text with one face, without falling back to another).
TEST (CjkFonts, EachLanguageGetsAnInstalledFaceThatDrawsItsScriptAndLatin)
{
    struct Case
    {
        const char* language;
        const char* text;   // UTF-8
    };
    const Case cases[] = {
        { "Chinese", "\xe6\x96\x87\xe4\xbb\xb6 KJV" },                     // wen jian
        { "Japanese", "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab KJV" },   // fairu
        { "Korean", "\xed\x8c\x8c\xec\x9d\xbc KJV" },                     // pa-il
    };
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const auto& c : cases)
    {
        const auto* choice = Utils::FindLanguage (c.language);
        ASSERT_NE (choice, nullptr);
        const auto face = Utils::ChooseInstalledTypeface (choice->typeface, installed);
        ASSERT_TRUE (face.isNotEmpty()) << c.language << ": no installed face for " << choice->typeface;

        juce::Font font (face, 20.0f, juce::Font::plain);
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        const auto text = juce::String::fromUTF8 (c.text);
        font.getGlyphPositions (text, glyphs, offsets);
        ASSERT_EQ (glyphs.size(), text.length()) << c.language;
        for (int i = 0; i < glyphs.size(); ++i)
        {
            if (text[i] != ' ')
            {
                EXPECT_NE (glyphs[i], 0) << c.language << " (" << face << "): no glyph for character " << i;
            }
        }
    }
}

// Latin text in a CJK language (a file name, a model, a unit) is drawn with
// its own proportions, not spread out one full-width cell per letter.
TEST (CjkFonts, DrawLatinTextWithItsOwnProportions)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const char* language : { "Chinese", "Japanese", "Korean" })
    {
        const auto* choice = Utils::FindLanguage (language);
        ASSERT_NE (choice, nullptr);
        const auto face = Utils::ChooseInstalledTypeface (choice->typeface, installed);
        ASSERT_TRUE (face.isNotEmpty()) << language;
        for (auto style : { juce::Font::plain, juce::Font::bold })
        {
            const juce::Font font (face, 15.0f, style);
            const auto narrow = font.getStringWidthFloat ("iiiiiiii"), wide = font.getStringWidthFloat ("WWWWWWWW");
            const auto ideograph = font.getStringWidthFloat (juce::String::fromUTF8 ("\xe6\x96\x87"));
            EXPECT_LT (narrow, wide * 0.6f) << language << " (" << face << ")";
            EXPECT_LT (font.getStringWidthFloat ("Woofer.kjv"), ideograph * 8.0f) << language << ": ten Latin letters narrower than ten ideographs";
        }
    }
}

// A text drawn in one language and drawn again at the same place after the
// language changes to Chinese takes the Chinese face's letter widths: the
// framework's layouts of the old face are not drawn with the new face's
// letters, spread apart.
TEST (CjkFonts, ATextDrawnAgainAfterALanguageChangeTakesTheNewFacesWidths)
{
    juce::LookAndFeel_V4 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::PropertySet settings;
    const juce::String text ("Woofer.kjv");
    const juce::Rectangle<int> area (0, 0, 300, 30);

    // How far right the drawn letters reach.
    auto inkRight = [&]
    {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (16.0f);
            g.drawText (text, area, juce::Justification::centredLeft, false);
        }
        int right = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    right = x + 1;
        return right;
    };

    settings.setValue (Utils::kLanguageKey, "English");
    Utils::SetLanguageAndTypeface (settings, lookAndFeel);
    ASSERT_GT (inkRight(), 0);

    settings.setValue (Utils::kLanguageKey, "Chinese");
    const auto face = Utils::SetLanguageAndTypeface (settings, lookAndFeel);
    ASSERT_TRUE (face.isNotEmpty());
    const auto chineseWidth = juce::Font (face, 16.0f, juce::Font::plain).getStringWidthFloat (text);
    const auto englishWidth = juce::Font ("DejaVu Sans", 16.0f, juce::Font::plain).getStringWidthFloat (text);
    ASSERT_GT (std::abs (englishWidth - chineseWidth), 4.0f) << "faces of different widths show the fault";
    EXPECT_LE ((float) inkRight(), chineseWidth + 2.0f) << face << ": " << chineseWidth << " wide, English " << englishWidth;

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}
