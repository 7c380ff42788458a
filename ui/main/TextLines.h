#pragma once

#include <juce_graphics/juce_graphics.h>

// How a text the program shows is broken into lines, by the rules of the
// scripts it holds. The framework breaks only at blanks and hyphens, and
// where it finds neither it breaks anywhere: a German compound is split in
// the middle ("Bassmanage" / "ment"), a Japanese line starts with "、" or "ー",
// a file name in Chinese text is torn apart. Here a line breaks after a blank
// or a hyphen, and between two characters of Chinese or Japanese text, never
// before a closing mark or a prolonged sound mark and never after an opening
// bracket, never inside a word of Latin letters or digits, nor inside a
// Korean word (Korean puts blanks between its words and breaks only there);
// a word too long for the line is squeezed on it rather than split.
namespace TextLines
{
// Whether a line may start at `index` of the text (the break falls between
// the characters at index - 1 and index).
bool MayBreakBefore (const juce::String& text, int index);

// Whether a character belongs to the scripts that break between characters
// (CJK ideographs, kana, hangul, their punctuation and full-width forms).
bool IsCjk (juce::juce_wchar c);

// Whether a character is Korean (hangul syllables and jamo, full and half
// width), which keeps its words whole.
bool IsHangul (juce::juce_wchar c);

// Whether a word may stand alone on the last line of a paragraph. A box's
// message keeps it with the word before it (that word comes down where the
// two fit the width together): a lone word at the end reads like a
// leftover ("...the subwoofer" / "phase.").
enum class LastWord { mayStandAlone, keptWithTheOneBefore };

// The lines of a text at a width, each as long as the width allows, broken
// only where the rules allow; blanks at a break are dropped. A single
// unbreakable word wider than the width keeps its own line. A "word" is what
// lies between two places a line may break: a Latin or Korean word, a
// Chinese or Japanese character with the marks it holds on to.
juce::StringArray Break (const juce::String& text, const juce::Font& font, float width,
                         LastWord lastWord = LastWord::mayStandAlone);

// A whole text broken so: each of its own lines (paragraphs) broken by the
// rules at the width, the lines joined by line breaks; an empty paragraph
// stays an empty line.
juce::String BreakParagraphs (const juce::String& text, const juce::Font& font, float width,
                              LastWord lastWord = LastWord::mayStandAlone);

// Whether a text holds characters of the Chinese, Japanese or Korean scripts.
bool HasCjk (const juce::String& text);

// The glyphs of a text laid out in an area as the framework's fitted text
// does (one line, squeezed down to minimumHorizontalScale when too wide, a
// smaller font when more lines must fit in the height), with the lines
// broken by the rules above. Texts with their own line breaks keep them.
juce::GlyphArrangement Arrange (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                juce::Justification justification, int maximumLines, float minimumHorizontalScale);
}
