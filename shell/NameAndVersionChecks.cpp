#include "NameAndVersionChecks.h"

namespace Utils
{
namespace
{
bool IsNameWhiteSpace (juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A field's value: each character adds its code minus that of '0', as digits
// do. Held wide and bounded so that a long field cannot overflow.
int64_t FieldValue (juce::String::CharPointerType& p)
{
    constexpr int64_t limit = (int64_t) 1 << 50;
    int64_t value = 0;
    for (; ! p.isEmpty() && *p != '.'; ++p)
        value = juce::jlimit (-limit, limit, value * 10 + ((int64_t) *p - '0'));
    if (*p == '.')
        ++p;
    return value;
}
}

bool IsValidName (juce::String name)
{
    if (name.isEmpty())
        return false;
    if (IsNameWhiteSpace (name[0]) || IsNameWhiteSpace (name.getLastCharacter()))
        return false;
    return ! name.containsAnyOf (kCharactersNotInNames);
}

int CompareVersions (juce::String first, juce::String second)
{
    auto a = first.getCharPointer();
    auto b = second.getCharPointer();
    while (! a.isEmpty() || ! b.isEmpty())
    {
        const auto va = FieldValue (a);
        const auto vb = FieldValue (b);
        if (vb < va)
            return 1;
        if (va < vb)
            return -1;
    }
    return 0;
}
}
