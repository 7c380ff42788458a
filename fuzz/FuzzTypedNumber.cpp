// Arbitrary bytes typed into a number box: the parser answers a finite
// number or nothing, never reads past the text, and takes only a whole
// text: the same text with a letter after it is refused.
#include "shell/TypedNumber.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    void Require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const juce::StringArray units { "dBSPL", "dB" };
    for (const auto* boxUnits : { static_cast<const juce::StringArray*> (nullptr), &units })
    {
        const auto number = boxUnits != nullptr ? TypedNumber::Parse (text, *boxUnits) : TypedNumber::Parse (text);
        if (! number.has_value())
            continue;
        Require (std::isfinite (*number), "a number taken is finite");
        const auto longer = text + "x";
        Require (! (boxUnits != nullptr ? TypedNumber::Parse (longer, *boxUnits) : TypedNumber::Parse (longer)).has_value(),
                 "a number followed by a letter is refused");
    }
    return 0;
}
