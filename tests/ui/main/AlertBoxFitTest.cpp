// The text a message box is given: its lines broken by the rules of its
// script, no wider than the window leaves and the framework's own width.

#include "shell/Language.h"
#include "ui/main/AlertBoxFit.h"
#include "ui/main/TextLines.h"

#include <gtest/gtest.h>

namespace
{
juce::String WithoutBlanks (const juce::String& text)
{
    juce::String out;
    for (auto c : text)
        if (! juce::CharacterFunctions::isWhitespace (c))
            out += c;
    return out;
}

constexpr int kScreen = 1280;

// The woofer-system page's pair message as the Japanese language file has it.
juce::String Japanese()
{
    const juce::LocalisedStrings strings (Utils::GetLanguageText ("japanese_txt"), false);
    return strings.translate ("Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and "
                              "then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again.");
}

TEST (AlertBoxFit, AJapaneseTextIsBrokenBetweenItsCharactersToFitTheWindow)
{
    const juce::Font kFont (15.0f);
    const auto kJapanese = Japanese();
    ASSERT_TRUE (TextLines::HasCjk (kJapanese));
    for (int window : { 736, 900, 1280 })
    {
        const auto lines = AlertBoxFit::Lines ("Quorvel", kJapanese, kFont, true, window, kScreen);
        const auto widest = std::min (AlertBoxFit::WidestLine (window, true),
                                      AlertBoxFit::FrameworkTextWidth ("Quorvel", kJapanese, kFont, kScreen));
        const auto broken = juce::StringArray::fromLines (lines);
        EXPECT_GT (broken.size(), 1) << window;
        EXPECT_EQ (WithoutBlanks (lines), WithoutBlanks (kJapanese)) << "nothing left out";
        for (const auto& line : broken)
        {
            EXPECT_LE (kFont.getStringWidthFloat (line), widest) << window << ": " << line;
            EXPECT_FALSE (line.startsWith (juce::String::fromUTF8 ("\xe3\x80\x81")) || line.startsWith (juce::String::fromUTF8 ("\xe3\x80\x82")))
                << "no line begins with a stop: " << line;
        }
    }
}

TEST (AlertBoxFit, ALatinTextKeepsTheFrameworksLinesWhereTheyFit)
{
    const juce::Font kFont (15.0f);
    const juce::String shortText ("The setup file does not exist: /home/user/Studio.kjv");
    EXPECT_EQ (AlertBoxFit::Lines ("Error", shortText, kFont, true, 736, kScreen), shortText);

    // Long enough for the framework's widest box, which a window at its
    // smallest does not hold: broken at blanks, each word whole.
    const auto longText = juce::String::repeatedString (juce::String::fromUTF8 ("Das Setup konnte nicht gespeichert werden; die Datei blieb unver\xc3\xa4ndert. "), 8).trim();
    EXPECT_GT (AlertBoxFit::FrameworkTextWidth ("Fehler", longText, kFont, kScreen), AlertBoxFit::WidestLine (736, true));
    const auto lines = AlertBoxFit::Lines ("Fehler", longText, kFont, true, 736, kScreen);
    EXPECT_EQ (WithoutBlanks (lines), WithoutBlanks (longText));
    for (const auto& line : juce::StringArray::fromLines (lines))
    {
        EXPECT_LE (kFont.getStringWidthFloat (line), AlertBoxFit::WidestLine (736, true)) << line;
        EXPECT_FALSE (line.startsWithChar (' ') || line.endsWithChar (' '));
    }
    // The same text in a window as wide as the screen keeps the framework's lines.
    EXPECT_EQ (AlertBoxFit::Lines ("Fehler", longText, kFont, true, 1600, 1600), longText);
}

TEST (AlertBoxFit, ABoxIsPlacedInsideTheWindowAtItsOwnSize)
{
    juce::AlertWindow box ("Error", "text", juce::MessageBoxIconType::WarningIcon);
    box.setBounds (-13, 40, 600, 200);
    AlertBoxFit::PlaceInside (box, { 0, 0, 736, 634 });
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (AlertBoxFit::kWindowMargin, 40, 600, 200));
    box.setBounds (100, 100, 800, 200);
    AlertBoxFit::PlaceInside (box, { 0, 0, 736, 634 });
    EXPECT_EQ (box.getBounds().getWidth(), 800) << "never cut: its layout is made for its size";
    EXPECT_EQ (box.getX(), 0);
}
}
