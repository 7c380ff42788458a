#pragma once

#include <juce_core/juce_core.h>

// A number as the program's language writes it where a page shows it: a
// comma before the decimals in German, French, Italian, Spanish, Portuguese
// and Finnish ("-20,0 dB"), a point in English, Chinese, Japanese and Korean.
// Files, settings and the loudspeakers keep the point (the C locale): only
// what the user reads goes through here, and what the user types is read
// with either mark (TypedNumber).
namespace NumberText
{
// The language of the translations installed, as the language files name
// it ("German", "Brazilian Portuguese"); "English" when there are none.
juce::String CurrentLanguage();

// The decimal mark of a language named so; the point for any other.
juce::juce_wchar DecimalMark (const juce::String& language);

// The value with the given number of decimals (none: a whole number),
// rounded as the framework rounds, with the language's decimal mark.
juce::String Decimal (double value, int decimals, const juce::String& language);

// The same in the language installed now.
juce::String Decimal (double value, int decimals);

// A number the C locale wrote (a point before its decimals) with the
// decimal mark of the language installed now.
juce::String WithMark (const juce::String& written);
}
