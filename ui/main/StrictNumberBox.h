#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Every number a user types into the program is read here, the whole text
// or nothing: "0x10" is no 0 and "12abc" no 12, or a level box at -12 dB
// would jump to 0 dB and a delay box send 12 ms nobody asked for. A text
// that is refused changes no value, and the box says so where the user looks:
// it is outlined in the warning colour and its tooltip tells what was refused
// and why, until the next value is taken.
namespace StrictNumberBox
{
// The number a typed text is, read whole: blanks around it, a sign ('+', '-'
// or the typographic minus U+2212, as keyboards and documents give it),
// digits with at most one decimal point or comma ("-3,5" is -3.5), an
// optional exponent read whole ("1e3" is 1000), and after the number at
// most one of the box's own units, as the box shows it ("-12.5 dB"). None
// for anything else: empty, words, "--3", "0x10", "12abc", "1e", "1e999".
std::optional<double> Parse (const juce::String& text, const juce::StringArray& units = {});

// The tooltip of a box whose typed text was refused (translated).
juce::String RefusalNote (const juce::String& typed);

// Marks the box as refusing what was typed (outline in the warning colour,
// the refusal note as its tooltip); the box's own outline and tooltip come
// back with ShowAccepted.
void ShowRefused (juce::Label& box, const juce::String& typed);
void ShowAccepted (juce::Label& box);
bool IsShowingRefusal (const juce::Label& box);

// The label a number slider types into; null for a slider without one.
juce::Label* TextBoxOf (juce::Slider& box);

// Makes a number slider read its typed text with Parse: a refused text leaves
// the value as it was and marks the text box; a number outside the box's
// range is held at the range's end. A value taken (typed or stepped) takes
// the mark away.
void ReadTypedTextStrictly (juce::Slider& box);
}
