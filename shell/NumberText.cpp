/*
 * Writes numbers with a point first and then swaps it for the decimal mark of the language in
 * force.
 */
#include "NumberText.h"


namespace NumberText
{
juce::String CurrentLanguage()
{
    if (auto* mappings = juce::LocalisedStrings::getCurrentMappings())
        return mappings->getLanguageName();
    return "English";
}

juce::juce_wchar DecimalMark (const juce::String& language)
{
    // Names are matched exactly, case included, so "german" would get a point.
    static const juce::StringArray commaLanguages { "German", "French", "Italian", "Spanish", "Brazilian Portuguese",
                                                    "Portuguese", "Finnish" };
    return commaLanguages.contains (language) ? ',' : '.';
}

juce::String Decimal (double value, int decimals, const juce::String& language)
{
    // Without decimals the value passes through an int and must fit one; 2.7 becomes "3".
    auto text = decimals > 0 ? juce::String (value, decimals) : juce::String (juce::roundToInt (value));
    const auto mark = DecimalMark (language);
    return mark == '.' ? text : text.replaceCharacter ('.', mark);
}

juce::String Decimal (double value, int decimals)
{
    return Decimal (value, decimals, CurrentLanguage());
}

juce::String WithMark (const juce::String& written)
{
    return written.replaceCharacter ('.', DecimalMark (CurrentLanguage()));
}
}
