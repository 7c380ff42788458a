#include "TextLines.h"

#include <vector>

namespace TextLines
{
namespace
{
    // Characters that may not begin a line: closing brackets and quotes,
    // stops and commas, small kana, the prolonged sound and iteration marks.
    const juce::String& NoLineStart()
    {
        static const juce::String chars = juce::String (")]}.,;:!?%")
            + juce::String::fromUTF8 ("\xe3\x80\x81\xe3\x80\x82\xef\xbc\x8c\xef\xbc\x8e\xe3\x83\xbb\xef\xbc\x9a\xef\xbc\x9b"   // 、。，．・：；
                                      "\xef\xbc\x9f\xef\xbc\x81\xe3\x82\x9b\xe3\x82\x9c\xe3\x83\xbd\xe3\x83\xbe\xe3\x82\x9d"   // ？！゛゜ヽヾゝ
                                      "\xe3\x82\x9e\xe3\x80\x85\xe3\x83\xbc\xef\xbd\xb0\xef\xbc\x89\xef\xbc\xbd\xef\xbd\x9d"   // ゞ々ーｰ）］｝
                                      "\xe3\x80\x8d\xe3\x80\x8f\xe3\x80\x91\xe3\x80\x95\xe3\x80\x89\xe3\x80\x8b\xe3\x80\x99"   // 」』】〕〉》〙
                                      "\xe3\x80\x97\xe2\x80\x99\xe2\x80\x9d\xc2\xbb\xe2\x80\xa6\xef\xbc\x85"                   // 〗’”»…％
                                      "\xe3\x81\x81\xe3\x81\x83\xe3\x81\x85\xe3\x81\x87\xe3\x81\x89\xe3\x81\xa3\xe3\x82\x83"   // ぁぃぅぇぉっゃ
                                      "\xe3\x82\x85\xe3\x82\x87\xe3\x82\x8e\xe3\x82\x95\xe3\x82\x96"                           // ゅょゎゕゖ
                                      "\xe3\x82\xa1\xe3\x82\xa3\xe3\x82\xa5\xe3\x82\xa7\xe3\x82\xa9\xe3\x83\x83\xe3\x83\xa3"   // ァィゥェォッャ
                                      "\xe3\x83\xa5\xe3\x83\xa7\xe3\x83\xae\xe3\x83\xb5\xe3\x83\xb6");                         // ュョヮヵヶ
        return chars;
    }

    // Characters that may not end a line: opening brackets and quotes.
    const juce::String& NoLineEnd()
    {
        static const juce::String chars = juce::String ("([{")
            + juce::String::fromUTF8 ("\xef\xbc\x88\xef\xbc\xbb\xef\xbd\x9b\xe3\x80\x8c\xe3\x80\x8e\xe3\x80\x90\xe3\x80\x94"   // （［｛「『【〔
                                      "\xe3\x80\x88\xe3\x80\x8a\xe3\x80\x98\xe3\x80\x96\xe2\x80\x98\xe2\x80\x9c\xc2\xab");     // 〈《〘〖‘“«
        return chars;
    }

    bool IsBlank (juce::juce_wchar c) { return juce::CharacterFunctions::isWhitespace (c); }

    float WidthOf (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text.trimEnd());
    }

    // One line placed as the framework places a fitted line: squeezed (down
    // to the scale allowed) when too wide, then cut with an ellipsis.
    void AddLine (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& line, float x, float y,
                  float width, float height, juce::Justification justification, float minimumHorizontalScale)
    {
        glyphs.addFittedText (font, line, x, y, width, height, justification, 1, minimumHorizontalScale);
    }
}

bool IsCjk (juce::juce_wchar c)
{
    return (c >= 0x1100 && c <= 0x11ff)      // hangul jamo
        || (c >= 0x2e80 && c <= 0x303f)      // CJK radicals, symbols and punctuation
        || (c >= 0x3040 && c <= 0x31ff)      // kana, bopomofo, hangul compatibility jamo
        || (c >= 0x3200 && c <= 0x9fff)      // enclosed CJK, ideographs
        || (c >= 0xa960 && c <= 0xa97f)
        || (c >= 0xac00 && c <= 0xd7ff)      // hangul syllables
        || (c >= 0xf900 && c <= 0xfaff)      // compatibility ideographs
        || (c >= 0xfe30 && c <= 0xfe4f)      // CJK compatibility forms
        || (c >= 0xff00 && c <= 0xffef)      // full-width and half-width forms
        || (c >= 0x20000 && c <= 0x2fa1f);
}

bool IsHangul (juce::juce_wchar c)
{
    return (c >= 0x1100 && c <= 0x11ff)      // jamo
        || (c >= 0x3130 && c <= 0x318f)      // compatibility jamo
        || (c >= 0xa960 && c <= 0xa97f)      // jamo extended A
        || (c >= 0xac00 && c <= 0xd7ff)      // syllables, jamo extended B
        || (c >= 0xffa0 && c <= 0xffdc);     // half-width
}

namespace
{
    // Chinese and Japanese break between any two characters; Korean, like
    // the Latin scripts, only at its blanks.
    bool BreaksBetweenCharacters (juce::juce_wchar c)
    {
        return IsCjk (c) && ! IsHangul (c);
    }
}

bool MayBreakBefore (const juce::String& text, int index)
{
    if (index <= 0 || index >= text.length())
        return false;
    const auto before = text[index - 1], after = text[index];
    if (IsBlank (after))
        return false;              // the break comes after the blanks
    if (IsBlank (before))
        return true;
    if (NoLineStart().containsChar (after) || NoLineEnd().containsChar (before))
        return false;
    if (before == '-' && index >= 2 && juce::CharacterFunctions::isLetter (text[index - 2])
        && juce::CharacterFunctions::isLetter (after))
        return true;               // a hyphenated word, after its hyphen
    return BreaksBetweenCharacters (before) || BreaksBetweenCharacters (after);
}

namespace
{
    // Where each line begins and ends (blanks at the break left out).
    std::vector<juce::Range<int>> LineRanges (const juce::String& text, const juce::Font& font, float width)
    {
        std::vector<juce::Range<int>> lines;
        const int length = text.length();
        int start = 0;
        while (start < length && IsBlank (text[start]))
            ++start;
        while (start < length)
        {
            // The furthest allowed break that still fits; the first one when
            // nothing fits (the word keeps its own line).
            int end = length;
            if (WidthOf (font, text.substring (start)) > width)
            {
                int lastFitting = -1, firstBreak = -1;
                for (int i = start + 1; i < length; ++i)
                {
                    if (! MayBreakBefore (text, i))
                        continue;
                    if (firstBreak < 0)
                        firstBreak = i;
                    if (WidthOf (font, text.substring (start, i)) <= width)
                        lastFitting = i;
                    else
                        break;
                }
                end = lastFitting > 0 ? lastFitting : (firstBreak > 0 ? firstBreak : length);
            }
            int shownEnd = end;
            while (shownEnd > start && IsBlank (text[shownEnd - 1]))
                --shownEnd;
            lines.emplace_back (start, shownEnd);
            start = end;
            while (start < length && IsBlank (text[start]))
                ++start;
        }
        return lines;
    }
}

namespace
{
    // Where the last word of a line begins: its last allowed break; the
    // line's start when it holds a single word.
    int LastWordStart (const juce::String& text, juce::Range<int> line)
    {
        for (int i = line.getEnd() - 1; i > line.getStart(); --i)
            if (MayBreakBefore (text, i))
                return i;
        return line.getStart();
    }

    // A line holding a single word takes the last word of the line above
    // where both fit the width and that line keeps a word of its own; from
    // the last line up, so a line left with one word by that move asks the
    // line above it in turn.
    void KeepLoneWordsCompany (const juce::String& text, const juce::Font& font, float width,
                               std::vector<juce::Range<int>>& lines)
    {
        for (size_t i = lines.size(); i-- > 1;)
        {
            auto& line = lines[i];
            auto& above = lines[i - 1];
            if (LastWordStart (text, line) != line.getStart())
                continue;
            const int moved = LastWordStart (text, above);
            if (moved == above.getStart() || WidthOf (font, text.substring (moved, line.getEnd())) > width)
                continue;
            int aboveEnd = moved;
            while (aboveEnd > above.getStart() && IsBlank (text[aboveEnd - 1]))
                --aboveEnd;
            above.setEnd (aboveEnd);
            line.setStart (moved);
        }
    }
}

juce::StringArray Break (const juce::String& text, const juce::Font& font, float width, LastWord lastWord)
{
    auto ranges = LineRanges (text, font, width);
    if (lastWord == LastWord::keptWithTheOneBefore)
        KeepLoneWordsCompany (text, font, width, ranges);
    juce::StringArray lines;
    for (auto r : ranges)
        lines.add (text.substring (r.getStart(), r.getEnd()));
    return lines;
}

juce::String BreakParagraphs (const juce::String& text, const juce::Font& font, float width, LastWord lastWord)
{
    juce::StringArray paragraphs, lines;
    paragraphs.addLines (text);
    for (auto& p : paragraphs)
        lines.addArray (p.trim().isEmpty() ? juce::StringArray ("") : Break (p, font, width, lastWord));
    return lines.joinIntoString ("\n");
}

bool HasCjk (const juce::String& text)
{
    for (auto c : text)
        if (IsCjk (c))
            return true;
    return false;
}

juce::GlyphArrangement Arrange (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    if (minimumHorizontalScale <= 0.0f)
        minimumHorizontalScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();

    juce::GlyphArrangement glyphs;
    // A text's own line breaks start paragraphs; trailing ones add nothing.
    juce::StringArray paragraphs;
    paragraphs.addLines (text.trimEnd());
    for (auto& p : paragraphs)
        p = p.trim();
    const bool ownBreaks = paragraphs.size() > 1;
    const float oneLineWidth = WidthOf (font, text.trim());
    // One line (squeezed a little when need be) as the framework lays it.
    if (! ownBreaks && (maximumLines <= 1 || oneLineWidth * minimumHorizontalScale < area.getWidth()))
    {
        glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification,
                              maximumLines, minimumHorizontalScale);
        return glyphs;
    }

    // Lines broken by the rules; a smaller font when they need more height
    // than there is, as the framework does, not below 8 points.
    auto breakAll = [&paragraphs, &area] (const juce::Font& f)
    {
        juce::StringArray lines;
        for (auto& p : paragraphs)
        {
            if (p.isEmpty())
                lines.add ({});
            for (auto r : LineRanges (p, f, area.getWidth()))
                lines.add (p.substring (r.getStart(), r.getEnd()));
        }
        return lines;
    };
    auto lineFont = font;
    auto lines = breakAll (lineFont);
    while ((float) lines.size() * lineFont.getHeight() > area.getHeight() && lineFont.getHeight() > 8.0f)
    {
        lineFont.setHeight (std::max (8.0f, std::min (lineFont.getHeight() - 0.5f, area.getHeight() / (float) lines.size())));
        lines = breakAll (lineFont);
    }
    // More lines than allowed in one paragraph: the last one takes the rest
    // (squeezed, or cut with an ellipsis as the framework cuts it).
    if (! ownBreaks && lines.size() > maximumLines)
    {
        const auto& whole = paragraphs[0];
        int restStart = 0;
        for (int i = 0; i < maximumLines - 1; ++i)
            restStart = whole.indexOf (restStart, lines[i]) + lines[i].length();
        lines.removeRange (maximumLines - 1, lines.size());
        lines.add (whole.substring (restStart).trim());
    }

    const float lineHeight = lineFont.getHeight();
    const float blockHeight = lineHeight * (float) lines.size();
    float y = area.getY();
    if (justification.testFlags (juce::Justification::bottom))
        y = area.getBottom() - blockHeight;
    else if (! justification.testFlags (juce::Justification::top))
        y = area.getY() + (area.getHeight() - blockHeight) * 0.5f;

    const auto horizontal = juce::Justification (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    for (auto& line : lines)
    {
        if (line.isNotEmpty())
            AddLine (glyphs, lineFont, line, area.getX(), y, area.getWidth(), lineHeight, horizontal, minimumHorizontalScale);
        y += lineHeight;
    }
    return glyphs;
}
}
