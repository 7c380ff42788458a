#include "SingleInstanceMessage.h"

#include <cstring>

namespace SingleInstanceMessage
{
    State Read (const void* data, size_t size, juce::String& text)
    {
        text.clear();
        const auto* bytes = static_cast<const juce::uint8*> (data);
        if (size > 0 && bytes == nullptr)
            return State::refused;

        // The magic, byte by byte, so a stranger is refused at once.
        for (size_t i = 0; i < std::min<size_t> (size, 4); ++i)
            if (bytes[i] != (juce::uint8) (kMagic >> (8 * i)))
                return State::refused;
        if (size < (size_t) kHeaderBytes)
            return State::incomplete;

        const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
        if (length > kMaxTextBytes)
            return State::refused;
        const auto whole = (size_t) kHeaderBytes + length;
        if (size < whole)
            return State::incomplete;
        if (size > whole)
            return State::refused;

        // Only strict UTF-8 that reads back to the same bytes: a zero byte
        // would end the text early ("Resume UI" and anything after it must
        // not pass for "Resume UI"), and a malformed sequence would read as
        // some other character.
        const auto* utf8 = reinterpret_cast<const char*> (bytes + kHeaderBytes);
        if (std::memchr (utf8, 0, length) != nullptr || ! juce::CharPointer_UTF8::isValidString (utf8, (int) length))
            return State::refused;
        const auto decoded = juce::String::fromUTF8 (utf8, (int) length);
        if (decoded.getNumBytesAsUTF8() != length || std::memcmp (decoded.toRawUTF8(), utf8, length) != 0)
            return State::refused;
        text = decoded;
        return State::complete;
    }

    juce::MemoryBlock Frame (const juce::String& text)
    {
        const auto length = (juce::uint32) text.getNumBytesAsUTF8();
        juce::MemoryOutputStream out;
        out.writeInt ((int) kMagic);
        out.writeInt ((int) length);
        out.write (text.toRawUTF8(), length);
        return out.getMemoryBlock();
    }
}
