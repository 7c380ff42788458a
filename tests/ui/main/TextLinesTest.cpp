// Line breaks by the rules of the script: Latin and Korean words stay whole
// (both break at blanks only), Japanese and Chinese lines break between
// characters but never before a closing mark or a prolonged sound mark,
// never after an opening bracket, and a file name in CJK text stays whole.

#include "shell/Language.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/TextLines.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
juce::String U (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// The face the program draws Japanese with on this machine.
juce::Font JapaneseFont()
{
    const auto face = Utils::ChooseInstalledTypeface ("MS Gothic", juce::Font::findAllTypefaceNames());
    return face.isNotEmpty() ? juce::Font (face, 15.0f, juce::Font::plain) : juce::Font (15.0f);
}

struct BreakCase
{
    const char* text;    // UTF-8; '|' marks where a line may begin
};

class LineBreakRules : public ::testing::TestWithParam<BreakCase> {};

TEST_P (LineBreakRules, AllowExactlyTheMarkedBreaks)
{
    const auto marked = U (GetParam().text);
    const auto text = marked.removeCharacters ("|");
    juce::String allowed;
    for (int i = 0, at = 0; i < marked.length(); ++i)
    {
        if (marked[i] == '|')
            continue;
        allowed << (at > 0 && marked[i - 1] == '|' ? "|" : "") << juce::String::charToString (marked[i]);
        ++at;
    }
    juce::String found;
    for (int i = 0; i < text.length(); ++i)
        found << (TextLines::MayBreakBefore (text, i) ? "|" : "") << juce::String::charToString (text[i]);
    EXPECT_EQ (found, allowed);
}

INSTANTIATE_TEST_SUITE_P (Scripts, LineBreakRules, ::testing::Values (
    BreakCase { "Start |Calibration" },                      // after the blank
    BreakCase { "Bassmanagement" },                           // never inside a word
    BreakCase { "Bass-|Management" },                         // after a hyphen in a word
    BreakCase { "-12 |dB" },                                  // a sign is no hyphen
    BreakCase { "Woofer.kjv" },
    // Japanese: between characters, but "、" and "ー" never begin a line.
    BreakCase { "\xe3\x82\xb9|\xe3\x83\x94\xe3\x83\xbc|\xe3\x82\xab\xe3\x83\xbc\xe3\x80\x81|\xe3\x83\x9e|\xe3\x82\xa4|\xe3\x82\xaf" },   // スピーカー、マイク
    // "「" never ends a line, "」" never begins one.
    BreakCase { "\xe6\x8a\xbc|\xe3\x81\x99|\xe3\x80\x8c\xe9\x96\x8b|\xe5\xa7\x8b\xe3\x80\x8d|\xe3\x82\x92" },   // 押す「開始」を
    // Chinese with a file name: between the ideographs and around the name, never inside it.
    BreakCase { "\xe6\x89\x93|\xe5\xbc\x80|\xe6\x96\x87|\xe4\xbb\xb6 |Woofer.kjv\xe3\x80\x82" },   // 打开文件 Woofer.kjv。 (。 keeps to the name)
    // Korean breaks at its blanks only, never inside a word.
    BreakCase { "\xec\xa0\x80\xec\x9e\xa5 |\xec\xb7\xa8\xec\x86\x8c" },   // 저장 취소
    BreakCase { "\xed\x81\xb4\xeb\xa6\xad\xed\x95\x98\xeb\xa9\xb4 |\xec\x9e\x88\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4." },   // 클릭하면 있습니다.
    // A Korean word joined to a Latin one is still one word.
    BreakCase { "TQX\xeb\xaa\xa8\xeb\x8b\x88\xed\x84\xb0 |(K203A)" } ));   // TQX모니터 (K203A)

TEST (LineBreaks, ALongWordKeepsItsLineAndNoJapaneseLineBeginsWithAClosingMark)
{
    const auto font = JapaneseFont();
    EXPECT_EQ (TextLines::Break ("Bassmanagement", font, 40.0f), juce::StringArray ("Bassmanagement"));
    EXPECT_EQ (TextLines::Break ("Start Calibration", font, font.getStringWidthFloat ("Start Calibr")),
               juce::StringArray ("Start", "Calibration"));

    // Whatever the width, no line begins with the ideographic comma or the
    // prolonged sound mark, and the file name is never torn.
    const auto japanese = U ("\xe3\x83\x9e\xe3\x82\xa4\xe3\x82\xaf\xe3\x82\x92\xe6\x8e\xa5\xe7\xb6\x9a\xe3\x81\x97\xe3\x80\x81"
                             "\xe3\x82\xb9\xe3\x83\x94\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xbc\xe3\x82\x92\xe9\x81\xb8\xe3\x82\x93"
                             "\xe3\x81\xa7\xe3\x81\x8f\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84 Woofer.kjv\xe3\x80\x82");
    for (float width = 20.0f; width < 300.0f; width += 7.0f)
    {
        const auto lines = TextLines::Break (japanese, font, width);
        EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), japanese.removeCharacters (" ")) << width;
        for (auto& line : lines)
        {
            EXPECT_FALSE (line.startsWith (U ("\xe3\x80\x81")) || line.startsWith (U ("\xe3\x83\xbc"))
                          || line.startsWith (U ("\xe3\x80\x82"))) << width << ": " << line;
            EXPECT_TRUE (! line.contains ("Woofer") || line.contains ("Woofer.kjv")) << width << ": " << line;
        }
    }
}

TEST (LineBreaks, AnArrangedTextShowsEveryCharacterOnTheLinesItNeeds)
{
    const auto font = JapaneseFont();
    ASSERT_GT (font.getStringWidthFloat (U ("\xe3\x82\xad")), 10.0f) << "a face that draws kana";
    const auto text = U ("\xe3\x82\xad\xe3\x83\xa3\xe3\x83\xaa\xe3\x83\x96\xe3\x83\xac\xe3\x83\xbc\xe3\x82\xb7\xe3\x83\xa7\xe3\x83\xb3"
                         "\xe3\x82\x92\xe9\x96\x8b\xe5\xa7\x8b\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99");   // キャリブレーションを開始します
    const juce::Rectangle<float> area (0, 0, 100, 40);
    auto glyphs = TextLines::Arrange (font, text, area, juce::Justification::centred, 2, 0.0f);
    juce::String shown;
    std::set<float> baselines;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        shown += glyphs.getGlyph (i).getCharacter();
        baselines.insert (glyphs.getGlyph (i).getBaselineY());
    }
    EXPECT_EQ (shown, text);
    EXPECT_EQ (baselines.size(), 2u);
    EXPECT_TRUE (area.expanded (1.0f).contains (glyphs.getBoundingBox (0, -1, false)));
}
}

TEST (LineBreaks, AJapaneseTooltipTakesLinesOfATipsWidth)
{
    KestrovLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
    lookAndFeel.setDefaultSansSerifTypefaceName (JapaneseFont().getTypefaceName());
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // "Select the woofer system operating mode. See the TQX manual for the modes." in Japanese: no blank anywhere.
    const auto tip = U ("\xe3\x82\xa6\xe3\x83\xbc\xe3\x83\x95\xe3\x82\xa1\xe3\x83\xbc\xe3\x82\xb7\xe3\x82\xb9\xe3\x83\x86\xe3\x83\xa0"
                        "\xe3\x81\xae\xe5\x8b\x95\xe4\xbd\x9c\xe3\x83\xa2\xe3\x83\xbc\xe3\x83\x89\xe3\x82\x92\xe9\x81\xb8\xe6\x8a\x9e"
                        "\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82\xe3\x83\xa2\xe3\x83\xbc\xe3\x83\x89\xe3\x81\xab\xe3\x81\xa4"
                        "\xe3\x81\x84\xe3\x81\xa6\xe3\x81\xaf\xe3\x80\x81TQX\xe3\x83\x9e\xe3\x83\x8b\xe3\x83\xa5\xe3\x82\xa2\xe3\x83\xab"
                        "\xe3\x82\x92\xe5\x8f\x82\xe7\x85\xa7\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x8f\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84"
                        "\xe3\x80\x82\xe3\x83\xa2\xe3\x83\xbc\xe3\x83\x89\xe3\x81\xab\xe3\x82\x88\xe3\x81\xa3\xe3\x81\xa6\xe3\x80\x81"
                        "\xe3\x82\xaf\xe3\x83\xad\xe3\x82\xb9\xe3\x82\xaa\xe3\x83\xbc\xe3\x83\x90\xe3\x83\xbc\xe3\x81\xae\xe7\xaf\x84"
                        "\xe5\x9b\xb2\xe3\x81\x8c\xe5\xa4\x89\xe3\x82\x8f\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x99\xe3\x80\x82");
    const auto bounds = lookAndFeel.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 1280, 800 });
    EXPECT_LE (bounds.getWidth(), 400 + 14) << "as wide as the framework's widest tip, not one line across the screen";
    EXPECT_GT (bounds.getHeight(), 30) << "on more than one line";

    const auto lines = KestrovLookAndFeel::TooltipLines (tip, juce::Font (13.0f, juce::Font::bold), 400.0f);
    EXPECT_EQ (lines.removeCharacters ("\n"), tip);
    juce::StringArray each;
    each.addLines (lines);
    for (auto& line : each)
        EXPECT_FALSE (line.startsWith (U ("\xe3\x80\x81")) || line.startsWith (U ("\xe3\x80\x82")) || line.startsWith (U ("\xe3\x83\xbc")))
            << line;
    // A Latin tip keeps the framework's own lines.
    EXPECT_EQ (KestrovLookAndFeel::TooltipLines ("Toggles system mute.", juce::Font (13.0f), 40.0f), "Toggles system mute.");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
