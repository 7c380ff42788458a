#include "StrictNumberBox.h"

#include "KestrovLookAndFeel.h"

namespace StrictNumberBox
{
namespace
{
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

    juce::Colour Stored (const juce::var& v) { return juce::Colour ((juce::uint32) (juce::int64) v); }
    juce::var ToVar (juce::Colour c) { return (juce::int64) c.getARGB(); }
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
        const auto number = TypedNumber::Parse (text);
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
