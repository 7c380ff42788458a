#include "StrictNumberBox.h"

#include "KestrovLookAndFeel.h"

#include <cmath>

namespace StrictNumberBox
{
namespace
{
    constexpr juce::juce_wchar kUnicodeMinus = 0x2212;

    // What a marked box had before the mark, to give back when a value is taken.
    const juce::Identifier kRefused ("strictNumberBoxRefused");
    const juce::Identifier kUsualTooltip ("strictNumberBoxTooltip");
    const juce::Identifier kUsualOutline ("strictNumberBoxOutline");
    const juce::Identifier kUsualBackground ("strictNumberBoxBackground");

    // The light theme's warning red reads on both backgrounds; the dark
    // theme's own is too dark for a thin outline.
    juce::Colour WarningColour()
    {
        return KestrovLookAndFeel::ThemeColour (KestrovLookAndFeel::mutedColourId, false);
    }

    constexpr float kRefusedBackgroundAlpha = 0.3f;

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

    juce::Colour Stored (const juce::var& v) { return juce::Colour ((juce::uint32) (juce::int64) v); }
    juce::var ToVar (juce::Colour c) { return (juce::int64) c.getARGB(); }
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
        if (ReadDigits (typed, i, number) == 0)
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

juce::String RefusalNote (const juce::String& typed)
{
    const auto shown = typed.trim().isEmpty() ? juce::translate ("(nothing)") : "\"" + typed.trim() + "\"";
    return juce::translate ("Not a number: ") + shown + "\n"
         + juce::translate ("Type digits only, with one decimal point or comma. The value was not changed.");
}

void ShowRefused (juce::Label& box, const juce::String& typed)
{
    auto& properties = box.getProperties();
    if (! IsShowingRefusal (box))
    {
        properties.set (kUsualTooltip, box.getTooltip());
        properties.set (kUsualOutline, ToVar (box.findColour (juce::Label::outlineColourId)));
        properties.set (kUsualBackground, ToVar (box.findColour (juce::Label::backgroundColourId)));
        properties.set (kRefused, true);
    }
    box.setColour (juce::Label::outlineColourId, WarningColour());
    box.setColour (juce::Label::backgroundColourId, WarningColour().withAlpha (kRefusedBackgroundAlpha));
    box.setTooltip (RefusalNote (typed));
}

void ShowAccepted (juce::Label& box)
{
    if (! IsShowingRefusal (box))
        return;
    auto& properties = box.getProperties();
    box.setColour (juce::Label::outlineColourId, Stored (properties[kUsualOutline]));
    box.setColour (juce::Label::backgroundColourId, Stored (properties[kUsualBackground]));
    box.setTooltip (properties[kUsualTooltip].toString());
    for (auto* key : { &kRefused, &kUsualTooltip, &kUsualOutline, &kUsualBackground })
        properties.remove (*key);
}

bool IsShowingRefusal (const juce::Label& box)
{
    return (bool) box.getProperties()[kRefused];
}

juce::Label* TextBoxOf (juce::Slider& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

void ReadTypedTextStrictly (juce::Slider& box)
{
    box.valueFromTextFunction = [&box] (const juce::String& text)
    {
        const auto number = Parse (text);
        if (auto* textBox = TextBoxOf (box))
        {
            if (number.has_value())
                ShowAccepted (*textBox);
            else
                ShowRefused (*textBox, text);
        }
        return number.has_value() ? *number : box.getValue();
    };

    // A step of the buttons is a value taken: the refusal is over.
    auto previous = std::move (box.onDragStart);
    box.onDragStart = [&box, previous]
    {
        if (auto* textBox = TextBoxOf (box))
            ShowAccepted (*textBox);
        if (previous != nullptr)
            previous();
    };
}
}
