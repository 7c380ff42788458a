#pragma once

#include "shell/TypedNumber.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A number box of the program reads its typed text with TypedNumber::Parse.
// A text that is refused changes no value, and the box says so where the
// user looks: it is outlined in the warning colour and its tooltip tells
// what was refused and why, until the next value is taken. A number beyond
// the box's range is taken at the range's end, and the box says that too:
// beside it for a moment, and in its outline and tooltip until the next
// value, naming the limit.
namespace StrictNumberBox
{
// The tooltip of a box whose typed text was refused (translated).
juce::String RefusalNote (const juce::String& typed);

// Marks the box as refusing what was typed (outline in the warning colour,
// the refusal note as its tooltip); the box's own outline and tooltip come
// back with ShowAccepted.
void ShowRefused (juce::Label& box, const juce::String& typed);
void ShowAccepted (juce::Label& box);
bool IsShowingRefusal (const juce::Label& box);

// The note of a box that took a typed number at its highest (or lowest)
// value, the limit as the box shows it (translated).
juce::String LimitNote (const juce::String& limit, bool highest);
// Marks the box as ShowRefused does, with the limit's note.
void ShowLimited (juce::Label& box, const juce::String& limit, bool highest);
// How long the note shows beside the box.
constexpr int kLimitNoteMs = 5000;

// The label a number slider types into; null for a slider without one.
juce::Label* TextBoxOf (juce::Slider& box);

// Makes a number slider read its typed text with TypedNumber::Parse: a
// refused text leaves the value as it was and marks the text box; a number
// outside the box's range is held at the range's end, which the box marks
// and says beside it (a bubble, from the slider's window). A value taken
// within the range (typed or stepped) takes the mark away.
void ReadTypedTextStrictly (juce::Slider& box);
}
