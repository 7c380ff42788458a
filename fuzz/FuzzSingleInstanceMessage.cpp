// Arbitrary bytes on the single-instance port, as they arrive: every prefix
// is judged without reading past it, a frame is taken only whole and exact,
// and what is taken is what a second start sends.
#include "FuzzRequire.h"
#include "shell/SingleInstanceMessage.h"

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using SingleInstanceMessage::State;
    juce::String text;
    const auto whole = SingleInstanceMessage::Read (data, size, text);

    if (whole == State::complete)
    {
        Require (SingleInstanceMessage::Frame (text) == juce::MemoryBlock (data, size), "a frame taken is not what it says");
        // Byte by byte, the same frame is incomplete until its last byte.
        juce::String partial;
        for (size_t n = 0; n < size; ++n)
            Require (SingleInstanceMessage::Read (data, n, partial) == State::incomplete, "a prefix of a frame was not incomplete");
    }
    if (whole == State::incomplete)
        Require (size < (size_t) SingleInstanceMessage::kHeaderBytes + SingleInstanceMessage::kMaxTextBytes, "waiting for more than a frame holds");
    return 0;
}
