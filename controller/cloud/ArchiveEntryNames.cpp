/*
 * Checks a stored name's raw bytes as UTF-8, so that Printable quotes only a name that passes.
 */
#include "ArchiveEntryNames.h"

#include <cstring>
#include <limits>

namespace ArchiveEntryNames
{
bool IsValidText (const juce::String& text)
{
    const char* raw = text.toRawUTF8();
    // Counted in bytes, and bounded below because the check takes an int.
    const auto size = std::strlen (raw);
    return size < (size_t) std::numeric_limits<int>::max() && juce::CharPointer_UTF8::isValidString (raw, (int) size);
}

juce::String Printable (const juce::String& name)
{
    return IsValidText (name) ? name.quoted() : juce::String ("(a damaged name)");
}
}
