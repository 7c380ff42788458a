#pragma once

// What a user sees of a page, checked the way the framework draws it: texts
// cut short or squeezed out of their control, controls drawn over each other
// or outside their parent, and texts left in English in another language.
// Each check walks the visible components under a root and names what it
// found; an empty list is a page that is whole.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <set>
#include <vector>

namespace PageFit
{
struct Problem
{
    juce::String where;   // the component, by kind and text
    juce::String what;
};

// How the framework lays out a fitted text; the glyphs drawn.
juce::GlyphArrangement FittedText (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                                   juce::Justification justification, int maximumLines, float minimumHorizontalScale);

// Whether every character of the text is drawn (nothing cut off or replaced
// by an ellipsis) and the glyphs stay inside bounds.
bool ShowsWholeText (juce::GlyphArrangement glyphs, const juce::String& text, juce::Rectangle<int> bounds);

// How a laid-out text breaks its lines against the rules of its script: the
// problem found (a word split, a Japanese line beginning with "、"), or empty.
juce::String BadLineBreak (juce::GlyphArrangement glyphs, const juce::String& text);

// The glyphs a label, button or toggle draws for a text, as its look and feel
// draws it (the framework's own layouts); none for other components.
std::optional<juce::GlyphArrangement> DrawnText (juce::Component& c, const juce::String& text);

// Every text shown whole: labels (a combo box's for each of its items),
// text buttons and toggles.
std::vector<Problem> CutTexts (juce::Component& root);

// Controls whose drawn areas meet: among the visible children of each
// component, a label counts by its glyphs, a control by its bounds, any
// other component by what its visible children draw.
std::vector<Problem> Overlaps (juce::Component& root);

// Visible components drawn (in part) outside their parent.
std::vector<Problem> Clipped (juce::Component& root);

// The texts the user reads on a page, in the order the walk meets them:
// labels (not a combo box's or a number box's own), button texts, combo box
// items and tooltips.
std::vector<juce::String> ShownTexts (juce::Component& root);

// The texts of the same page built in English and in another language that
// are still the English ones: neither translated nor deliberately the same in
// the language (a mapping to itself), and not a name, number or unit of the
// setup shown (dataTexts, and texts made only of numbers and units).
std::vector<Problem> EnglishLeft (const std::vector<juce::String>& english, const std::vector<juce::String>& translated,
                                  const juce::LocalisedStrings& language, const std::set<juce::String>& dataTexts);

// The questions the pages and panels under root (root too) asked behind the
// window and still wait for (AskingPage): a page is read whole once none is.
int UnansweredQuestions (juce::Component& root);

juce::String Describe (juce::Component& c);
}
