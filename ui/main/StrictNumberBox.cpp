#include "StrictNumberBox.h"
#include "shell/NumberText.h"

#include "KestrovLookAndFeel.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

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
    constexpr float kNoteFontHeight = 15.0f;

    juce::Colour Stored (const juce::var& v) { return juce::Colour ((juce::uint32) (juce::int64) v); }
    juce::var ToVar (juce::Colour c) { return (juce::int64) c.getARGB(); }

    // Outlines the box in the warning colour with the note as its tooltip.
    void Mark (juce::Label& box, const juce::String& note)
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
        box.setTooltip (note);
    }

    // The note beside a box, in the window it sits in, for a moment; one per
    // box, which goes with the box.
    void SayBeside (juce::Label& box, const juce::String& note, std::unique_ptr<juce::BubbleMessageComponent>& bubble)
    {
        auto* window = box.getTopLevelComponent();
        if (window == nullptr || window == &box || ! box.isShowing())
            return;
        if (bubble == nullptr)
            bubble = std::make_unique<juce::BubbleMessageComponent>();
        if (bubble->getParentComponent() != window)
            window->addChildComponent (*bubble);
        juce::AttributedString text;
        text.append (note, juce::Font (kNoteFontHeight), box.findColour (juce::TooltipWindow::textColourId));
        bubble->setColour (juce::BubbleComponent::backgroundColourId, box.findColour (juce::TooltipWindow::backgroundColourId));
        bubble->setColour (juce::BubbleComponent::outlineColourId, WarningColour());
        bubble->showAt (&box, text, kLimitNoteMs, true, false);
    }
}

juce::String RefusalNote (const juce::String& typed)
{
    const auto shown = typed.trim().isEmpty() ? juce::translate ("(nothing)") : "\"" + typed.trim() + "\"";
    return juce::translate ("Not a number: ") + shown + "\n"
         + juce::translate ("Type digits only, with one decimal point or comma. The value was not changed.");
}

juce::String LimitNote (const juce::String& limit, bool highest)
{
    return juce::translate (highest ? "Highest value: " : "Lowest value: ") + limit + "\n"
         + juce::translate ("The number typed was brought within the limit.");
}

void ShowRefused (juce::Label& box, const juce::String& typed)
{
    Mark (box, RefusalNote (typed));
}

void ShowLimited (juce::Label& box, const juce::String& limit, bool highest)
{
    Mark (box, LimitNote (limit, highest));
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
    // The value as the language writes it; typed, either mark is read.
    box.textFromValueFunction = [&box] (double value) { return NumberText::Decimal (value, box.getNumDecimalPlacesToDisplay()); };
    box.updateText();

    // Lives as long as the box's text function, which the box owns.
    auto bubble = std::make_shared<std::unique_ptr<juce::BubbleMessageComponent>>();
    box.valueFromTextFunction = [&box, bubble] (const juce::String& text)
    {
        const auto number = TypedNumber::Parse (text);
        auto* textBox = TextBoxOf (box);
        if (! number.has_value())
        {
            if (textBox != nullptr)
                ShowRefused (*textBox, text);
            return box.getValue();
        }
        if (textBox != nullptr)
        {
            const bool above = *number > box.getMaximum(), below = *number < box.getMinimum();
            if (above || below)
            {
                const auto limit = box.getTextFromValue (above ? box.getMaximum() : box.getMinimum());
                ShowLimited (*textBox, limit, above);
                SayBeside (*textBox, LimitNote (limit, above), *bubble);
            }
            else
            {
                ShowAccepted (*textBox);
            }
        }
        return *number;
    };

    // A step of the buttons is a value taken: the refusal is over. A typed
    // value starts a drag too, while the box still holds what was typed:
    // that one the text's own reading has judged.
    auto previous = std::move (box.onDragStart);
    box.onDragStart = [&box, previous]
    {
        if (auto* textBox = TextBoxOf (box); textBox != nullptr && textBox->getText() == box.getTextFromValue (box.getValue()))
            ShowAccepted (*textBox);
        if (previous != nullptr)
            previous();
    };
}
}
