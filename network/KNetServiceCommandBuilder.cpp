/*
 * Builds memory read, sector erase, block write and name write requests in the caller's message,
 * without sending them. The fixed-size requests always succeed, while the two that take a caller's
 * buffer check its count and pointer first. The return value tells whether the message holds a
 * request that can be sent.
 */
#include "KNetServiceCommandBuilder.h"

#include <juce_core/juce_core.h>

namespace
{
    constexpr uint8_t kEraseSector = 0x30;
    constexpr uint8_t kWriteBlock = 0x06;
    constexpr uint8_t kWriteName = 0x19;
}

bool KNetServiceCommandBuilder::ReadMemory (KNetMessage& message, uint8_t address,
                                            uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) noexcept
{
    message.BeginRequest (address, kMemoryReadCommand);
    for (auto b : { b1, b2, b3, b4 })
        message.request.AppendByte (b);
    message.EndRequest();
    return true;
}

bool KNetServiceCommandBuilder::EraseSector (KNetMessage& message, uint8_t address,
                                             uint8_t b1, uint8_t b2, uint8_t b3) noexcept
{
    message.BeginRequest (address, kServiceCommand);
    for (auto b : { kEraseSector, b1, b2, b3 })
        message.request.AppendByte (b);
    message.EndRequest();
    return true;
}

bool KNetServiceCommandBuilder::WriteBlock (KNetMessage& message, uint8_t address, uint8_t b1, uint8_t b2, uint8_t b3,
                                            const uint8_t* data, int count)
{
    // A null pointer is accepted with a count of 0, which builds a request without data bytes.
    // Past the buffer's end AppendByte would drop bytes while the length kept growing, hence the
    // upper limit.
    if (count < 0 || count > kMaxBlockBytes || (data == nullptr && count > 0))
    {
        // Clearing removes any earlier request from the message, and the resulting length of 0 is
        // one that FrameRequest refuses.
        message.Clear();
        juce::Logger::writeToLog ("In KNetServiceCommandBuilder.WriteBlock(), a block of " + juce::String (count)
                                  + " bytes does not fit a request: not built");
        return false;
    }

    message.BeginRequest (address, kServiceCommand);
    for (auto b : { kWriteBlock, b1, b2, b3 })
        message.request.AppendByte (b);
    for (int i = 0; i < count; ++i)
        message.request.AppendByte (data[i]);
    message.EndRequest();
    return true;
}

bool KNetServiceCommandBuilder::WriteName (KNetMessage& message, uint8_t address, const char* text, int count)
{
    if (count < 0 || count > kMaxNameBytes || (text == nullptr && count > 0))
    {
        message.Clear();
        juce::Logger::writeToLog ("In KNetServiceCommandBuilder.WriteName(), a name of " + juce::String (count)
                                  + " bytes does not fit a request: not built");
        return false;
    }

    message.BeginRequest (address, kServiceCommand);
    message.request.AppendByte (kWriteName);
    message.request.AppendByte (0x00);
    for (int i = 0; i < count; ++i)
        message.request.AppendByte ((uint8_t) text[i]);
    // The closing zero is sent in addition to count, so a four-byte name gives 2 + 2 + 4 + 1 bytes
    // and, with the trailer, length 12.
    message.request.AppendByte (0x00);
    message.EndRequest();
    return true;
}
