#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Every number a user types into the program is read here, the whole text
// or nothing: "0x10" is no 0 and "12abc" no 12, or a level box at -12 dB
// would jump to 0 dB and a delay box send 12 ms nobody asked for.
namespace TypedNumber
{
// The number a typed text is, read whole: blanks around it, a sign ('+', '-'
// or the typographic minus U+2212, as keyboards and documents give it),
// digits with at most one decimal point or comma ("-3,5" is -3.5), an
// optional exponent read whole ("1e3" is 1000), and after the number at
// most one of the box's own units, as the box shows it ("-12.5 dB"). None
// for anything else: empty, words, "--3", "0x10", "12abc", "1e", "1e999".
std::optional<double> Parse (const juce::String& text, const juce::StringArray& units = {});
}
