/*
 * Writes a file's time and size by the rules of a language given by name. Time looks the name up
 * in a table of date orders and falls back to the framework's format for names not in it. Size
 * takes its decimal mark from the name given but its unit from the translations installed, so pass
 * CurrentLanguage() for both to agree.
 */
#include "FileRowTexts.h"

#include "shell/NumberText.h"

namespace FileRowTexts
{
namespace
{
    enum class DateOrder
    {
        framework,      // "05 Mar '26 14:05"
        dayMonthYear2,  // "05.03.26 14:05"
        dayMonthYear4,  // "05/03/2026 14:05"
        finnish,        // "5.3.2026 14.05"
        yearMonthDay,   // "2026/03/05 14:05"
        korean          // "2026. 3. 5. 14:05"
    };

    struct Way
    {
        const char* language;
        DateOrder order;
        juce::juce_wchar separator;     // between day, month and year
    };

    constexpr Way kWays[] = {
        { "German", DateOrder::dayMonthYear2, '.' },
        { "French", DateOrder::dayMonthYear4, '/' },
        { "Italian", DateOrder::dayMonthYear4, '/' },
        { "Spanish", DateOrder::dayMonthYear4, '/' },
        { "Brazilian Portuguese", DateOrder::dayMonthYear4, '/' },
        { "Finnish", DateOrder::finnish, '.' },
        { "Japanese", DateOrder::yearMonthDay, '/' },
        { "Chinese", DateOrder::yearMonthDay, '/' },
        { "Korean", DateOrder::korean, '.' },
    };

    const Way* WayOf (const juce::String& language)
    {
        // Names must match exactly, upper and lower case included.
        for (auto& way : kWays)
            if (language == way.language)
                return &way;
        return nullptr;
    }

    juce::String TwoDigits (int n) { return juce::String (n).paddedLeft ('0', 2); }
}

juce::String CurrentLanguage()
{
    return NumberText::CurrentLanguage();
}

juce::String Time (juce::Time time, const juce::String& language)
{
    const auto* way = WayOf (language);
    if (way == nullptr)
        return time.formatted ("%d %b '%y %H:%M");   // the framework's own

    // JUCE counts months from 0, so March comes as 2 and is written as 3.
    const int day = time.getDayOfMonth(), month = time.getMonth() + 1, year = time.getYear();
    const auto clock = TwoDigits (time.getHours()) + ":" + TwoDigits (time.getMinutes());
    const juce::String sep = juce::String::charToString (way->separator);
    switch (way->order)
    {
        // The remainder is padded too: 2026 gives "26" and 2005 gives "05".
        case DateOrder::dayMonthYear2: return TwoDigits (day) + sep + TwoDigits (month) + sep + TwoDigits (year % 100) + " " + clock;
        case DateOrder::dayMonthYear4: return TwoDigits (day) + sep + TwoDigits (month) + sep + juce::String (year) + " " + clock;
        // Day and month go without a leading zero, but hours and minutes keep theirs, joined by a
        // point and not the colon of `clock`.
        case DateOrder::finnish:
            return juce::String (day) + sep + juce::String (month) + sep + juce::String (year) + " " + TwoDigits (time.getHours())
                 + "." + TwoDigits (time.getMinutes());
        case DateOrder::yearMonthDay: return juce::String (year) + sep + TwoDigits (month) + sep + TwoDigits (day) + " " + clock;
        case DateOrder::korean:
            return juce::String (year) + ". " + juce::String (month) + ". " + juce::String (day) + ". " + clock;
        // No row of the table has this order; it leads to the same format as an unknown language.
        case DateOrder::framework: break;
    }
    return time.formatted ("%d %b '%y %H:%M");
}

juce::String Size (juce::int64 bytes, const juce::String& language)
{
    // The framework's steps: bytes below 1 KB, then one decimal.
    const char* const kUnits[] = { "byte", "bytes", "KB", "MB", "GB" };
    constexpr juce::int64 kKilo = 1024;
    // Exactly one byte takes the singular; 0 is written "0 bytes".
    int unit = bytes == 1 ? 0 : 1;
    double divisor = 0.0;
    // Each pass moves one unit up. 1536 passes the step 1024 and stops before 1048576, giving 1536
    // / 1024 = 1.5 KB. The loop ends at GB, so larger sizes stay in GB with a larger number.
    for (juce::int64 step = kKilo; unit < 4 && bytes >= step; step *= kKilo)
    {
        unit = unit < 2 ? 2 : unit + 1;
        divisor = (double) step;
    }

    // A divisor still at zero means less than 1 KB, written as a whole number.
    const auto number = divisor > 0.0 ? NumberText::Decimal ((double) bytes / divisor, 1, language) : juce::String (bytes);
    return number + " " + juce::translate (kUnits[unit]);
}
}
