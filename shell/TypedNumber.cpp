#include "TypedNumber.h"

#include <cmath>

namespace TypedNumber
{
namespace
{
    constexpr juce::juce_wchar kUnicodeMinus = 0x2212;
    constexpr int kMaxExponentDigits = 3;

    bool IsDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
    bool IsSign (juce::juce_wchar c) noexcept { return c == '-' || c == '+' || c == kUnicodeMinus; }

    // Reads digits from i on; the number of digits read.
    int ReadDigits (const juce::String& text, int& i, juce::String& into)
    {
        int count = 0;
        for (; i < text.length() && IsDigit (text[i]); ++i, ++count)
            into << juce::String::charToString (text[i]);
        return count;
    }
}

std::optional<double> Parse (const juce::String& text, const juce::StringArray& units)
{
    auto typed = text.trim();
    // The box's own unit after the number, as the box shows it.
    for (auto& unit : units)
    {
        if (unit.isNotEmpty() && typed.endsWithIgnoreCase (unit) && typed.length() > unit.length())
        {
            typed = typed.dropLastCharacters (unit.length()).trimEnd();
            break;
        }
    }

    juce::String number;
    int i = 0;
    if (i < typed.length() && IsSign (typed[i]))
        number << (typed[i++] == '+' ? "+" : "-");

    int digits = ReadDigits (typed, i, number);
    if (i < typed.length() && (typed[i] == '.' || typed[i] == ','))
    {
        number << ".";
        ++i;
        digits += ReadDigits (typed, i, number);
    }
    // A stray Enter or a word must not play the system at 0 dB.
    if (digits == 0)
        return std::nullopt;

    // "1e9" is a billion, never the 1 in front of the exponent.
    if (i < typed.length() && (typed[i] == 'e' || typed[i] == 'E'))
    {
        number << "e";
        ++i;
        if (i < typed.length() && IsSign (typed[i]))
            number << (typed[i++] == '+' ? "+" : "-");
        // No box takes a number beyond 1e999 or below 1e-999: such an
        // exponent is refused before it can overflow the conversion.
        const int exponentDigits = ReadDigits (typed, i, number);
        if (exponentDigits == 0 || exponentDigits > kMaxExponentDigits)
            return std::nullopt;
    }

    // The whole text is the number, or it asks for nothing.
    if (i != typed.length())
        return std::nullopt;

    const double value = number.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
}
