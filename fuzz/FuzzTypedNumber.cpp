// Arbitrary bytes typed into a number box: the parser answers a finite
// number or nothing, never reads past the text, and takes only a whole
// text: the same text with a letter after it is refused.
#include "FuzzRequire.h"
#include "shell/TypedNumber.h"

#include <cmath>

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // What a text box hands over is always well-formed: bytes that are no
    // UTF-8 are taken one character each.
    const auto* bytes = reinterpret_cast<const char*> (data);
    juce::String text;
    if (juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        text = juce::String::fromUTF8 (bytes, (int) size);
    else
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString ((juce::juce_wchar) data[i]);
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
