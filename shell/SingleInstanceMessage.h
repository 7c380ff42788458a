#pragma once

#include <juce_core/juce_core.h>

// What a later start of the program sends to the running one over the
// loopback port, and the running program's answer: a frame of four bytes of
// magic, the length of the text as four bytes (both least significant byte
// first, as the framework's interprocess connections frame their messages)
// and the text. Anyone on the machine can connect to that port, so the
// reader takes only a short frame and refuses everything else at the first
// byte that shows it is not one.
namespace SingleInstanceMessage
{
    constexpr juce::uint32 kMagic = 0x54515834;   // "TQX4"
    constexpr const char* kResume = "Resume UI";
    constexpr const char* kAcknowledgement = "OK";
    constexpr int kHeaderBytes = 8;
    // Longer than any text of the protocol.
    constexpr juce::uint32 kMaxTextBytes = 64;

    enum class State
    {
        incomplete,   // a frame so far: wait for more
        complete,     // one whole frame, exactly; text holds it
        refused       // not a frame of this protocol, too long, or bytes after the frame
    };

    // Judges the bytes received so far on one connection.
    State Read (const void* data, size_t size, juce::String& text);

    juce::MemoryBlock Frame (const juce::String& text);
}
