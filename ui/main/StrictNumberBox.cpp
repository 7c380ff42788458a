#include "StrictNumberBox.h"

#include "MainPageLevels.h"

namespace StrictNumberBox
{
void ReadTypedTextStrictly (juce::Slider& box)
{
    box.valueFromTextFunction = [&box] (const juce::String& text)
    {
        const auto number = MainPageLevels::TypedNumber (text);
        return number.has_value() ? *number : box.getValue();
    };
}
}
