// Reading and writing the lines of setup files and optimiser results.
//
// A large setup holds some hundred thousand lines, so a line is split on its
// bytes where it lies and only its key and value become strings; numbers are
// formatted into a buffer on the stack and a line goes to the stream in one
// write.
#include "ModelBlockFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
    using ModelBlockFormat::NumberText;

    // Bytes that a line's key and value do not start with.
    bool IsLeadingSpace (char c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    // The framework's own check lets overlong forms through, and its strings
    // are not safe with them.
    bool IsStrictUtf8 (const char* data, size_t size) noexcept
    {
        const auto* p = reinterpret_cast<const uint8_t*> (data);
        const auto* end = p + size;
        auto continuation = [&] (const uint8_t* q, uint8_t low, uint8_t high) { return q < end && *q >= low && *q <= high; };

        while (p < end)
        {
            const uint8_t b = *p;
            if (b < 0x80)
            {
                ++p;
                continue;
            }

            int length = 0;
            uint8_t secondLow = 0x80, secondHigh = 0xBF;

            if (b >= 0xC2 && b <= 0xDF) length = 2;
            else if (b == 0xE0)     { length = 3; secondLow = 0xA0; }
            else if (b == 0xED)     { length = 3; secondHigh = 0x9F; }
            else if (b >= 0xE1 && b <= 0xEF) length = 3;
            else if (b == 0xF0)     { length = 4; secondLow = 0x90; }
            else if (b == 0xF4)     { length = 4; secondHigh = 0x8F; }
            else if (b >= 0xF1 && b <= 0xF3) length = 4;
            else                    return false;

            if (! continuation (p + 1, secondLow, secondHigh))
                return false;
            for (int i = 2; i < length; ++i)
                if (! continuation (p + i, 0x80, 0xBF))
                    return false;
            p += length;
        }
        return true;
    }

    // One line's bytes without its line end and without NULs (a NUL would end
    // the text early and has no meaning in a line), and whether they are
    // UTF-8; bytes that are not are taken as Latin-1 so that no line is lost.
    struct LineBytes
    {
        const char* data = nullptr;
        size_t size = 0;
        bool utf8 = true;
        std::string storage;   // holds the bytes when they could not stay where they were

        // allAscii: the caller has seen no byte above 0x7F.
        void Take (const char* begin, const char* end, bool hasNul, bool allAscii = false)
        {
            if (hasNul)
            {
                storage.clear();
                for (auto* p = begin; p < end; ++p)
                    if (*p != 0)
                        storage += *p;
                data = storage.data();
                size = storage.size();
            }
            else
            {
                data = begin;
                size = (size_t) (end - begin);
            }
            utf8 = allAscii || IsStrictUtf8 (data, size);
        }
    };

    // Where a line of a text held in memory lies, and what it holds.
    struct LineSpan
    {
        const char* begin = nullptr;
        const char* end = nullptr;
        bool hasNul = false;
        bool allAscii = true;
    };

    // A text held in memory: the line is found where it lies and the stream
    // moves past it and its end (LF, CR or CR LF).
    bool ScanLineInMemory (juce::MemoryInputStream& stream, LineSpan& span)
    {
        const auto total = stream.getDataSize();
        const auto position = (size_t) stream.getPosition();
        if (position >= total)
            return false;

        const auto* base = static_cast<const char*> (stream.getData());
        const auto* end = base + total;
        const auto* begin = base + position;
        const auto* p = begin;
        bool hasNul = false;
        unsigned char highBits = 0;

        // Eight bytes at a time while none of them is a control character up
        // to CR (which takes in LF, CR and NUL) or above 0x7F; the word that
        // holds one is looked at byte by byte below.
        constexpr uint64_t kEveryByte = 0x0101010101010101ull;
        constexpr uint64_t kHighBits = 0x8080808080808080ull;
        constexpr uint64_t kFirstPlainByte = '\r' + 1;
        while (end - p >= 8)
        {
            uint64_t word;
            std::memcpy (&word, p, sizeof (word));
            if ((((word - kFirstPlainByte * kEveryByte) & ~word) | word) & kHighBits)
                break;
            p += 8;
        }

        for (; p < end; ++p)
        {
            const auto c = (unsigned char) *p;
            highBits |= c;
            if (c > '\r')
                continue;
            if (c == '\n' || c == '\r')
                break;
            hasNul = hasNul || c == 0;
        }

        span = { begin, p, hasNul, (highBits & 0x80) == 0 };

        const auto* next = p;
        if (next < end)
        {
            if (*next++ == '\r' && next < end && *next == '\n')
                ++next;
        }
        stream.setPosition ((juce::int64) (next - base));
        return true;
    }

    bool NextLineInMemory (juce::MemoryInputStream& stream, LineBytes& line)
    {
        LineSpan span;
        if (! ScanLineInMemory (stream, span))
            return false;
        line.Take (span.begin, span.end, span.hasNul, span.allAscii);
        return true;
    }

    // Any other stream: a byte at a time.
    bool NextLineFromStream (juce::InputStream& stream, LineBytes& line)
    {
        if (stream.isExhausted())
            return false;

        std::string bytes;
        char c = 0;
        while (stream.read (&c, 1) == 1)
        {
            if (c == '\n')
                break;

            if (c == '\r')
            {
                const auto afterCr = stream.getPosition();
                char next = 0;
                if (stream.read (&next, 1) == 1 && next != '\n')
                    stream.setPosition (afterCr);
                break;
            }

            if (c != 0)
                bytes += c;
        }

        line.storage = std::move (bytes);
        line.Take (line.storage.data(), line.storage.data() + line.storage.size(), false);
        return true;
    }

    bool NextLine (juce::InputStream& stream, LineBytes& line)
    {
        if (auto* memory = dynamic_cast<juce::MemoryInputStream*> (&stream))
            return NextLineInMemory (*memory, line);
        return NextLineFromStream (stream, line);
    }

    // Keys and short values repeat from block to block ("Gain:", "0",
    // "48000"): the strings last made for them are kept per thread and shared
    // instead of made anew.
    class RecentTexts
    {
    public:
        static constexpr size_t kLongestKept = 24;

        juce::String Get (const char* data, size_t size)
        {
            auto& slot = slots[Hash (data, size) % slots.size()];
            if (slot.size != size || std::memcmp (slot.bytes.data(), data, size) != 0)
            {
                slot.text = juce::String::fromUTF8 (data, (int) size);
                std::memcpy (slot.bytes.data(), data, size);
                slot.size = size;
            }
            return slot.text;
        }

    private:
        static size_t Hash (const char* data, size_t size) noexcept
        {
            uint32_t h = 2166136261u;
            for (size_t i = 0; i < size; ++i)
                h = (h ^ (uint8_t) data[i]) * 16777619u;
            return h;
        }

        struct Slot
        {
            std::array<char, kLongestKept> bytes {};
            size_t size = kLongestKept + 1;   // matches no text
            juce::String text;
        };
        std::array<Slot, 512> slots;
    };

    juce::String Decode (const char* data, size_t size, bool utf8)
    {
        if (size == 0)
            return {};
        if (utf8 && size <= RecentTexts::kLongestKept)
        {
            static thread_local RecentTexts recent;
            return recent.Get (data, size);
        }
        if (utf8)
            return juce::String::fromUTF8 (data, (int) size);

        std::string encoded;
        encoded.reserve (size * 2);
        for (size_t i = 0; i < size; ++i)
        {
            const auto b = (uint8_t) data[i];
            if (b < 0x80)
            {
                encoded += (char) b;
            }
            else
            {
                encoded += (char) (0xC0 | (b >> 6));
                encoded += (char) (0x80 | (b & 0x3F));
            }
        }
        return juce::String::fromUTF8 (encoded.data(), (int) encoded.size());
    }

    // The key without its tabs.
    juce::String DecodeKey (const char* data, size_t size, bool utf8)
    {
        if (std::memchr (data, '\t', size) == nullptr)
            return Decode (data, size, utf8);

        std::string withoutTabs;
        for (size_t i = 0; i < size; ++i)
            if (data[i] != '\t')
                withoutTabs += data[i];
        return Decode (withoutTabs.data(), withoutTabs.size(), utf8);
    }

    // Splits at the first separator after the leading white space: the key
    // (with the separator when keepSeparator is set, tabs removed) and the
    // value after it, its leading white space removed. A line without the
    // separator reads as the key no reader acts on.
    struct SplitBytes
    {
        SplitBytes (const char* data, size_t size, char separator, bool keepSeparator)
        {
            const auto* p = data;
            const auto* end = data + size;
            while (p < end && IsLeadingSpace (*p))
                ++p;

            const auto* at = static_cast<const char*> (std::memchr (p, separator, (size_t) (end - p)));
            if (at == nullptr)
                return;

            found = true;
            key = p;
            keySize = (size_t) (at - p) + (keepSeparator ? 1 : 0);
            value = at + 1;
            while (value < end && IsLeadingSpace (*value))
                ++value;
            valueSize = (size_t) (end - value);
        }

        // The key with its tabs removed equals text.
        bool KeyIs (const char* text) const noexcept
        {
            if (! found)
                return false;
            const auto* p = key;
            const auto* end = key + keySize;
            for (; *text != 0; ++text, ++p)
            {
                while (p < end && *p == '\t')
                    ++p;
                if (p == end || *p != *text)
                    return false;
            }
            while (p < end && *p == '\t')
                ++p;
            return p == end;
        }

        bool found = false;
        const char* key = nullptr;
        size_t keySize = 0;
        const char* value = nullptr;
        size_t valueSize = 0;
    };

    void Split (const char* data, size_t size, bool utf8, char separator, bool keepSeparator,
                juce::String& key, juce::String& value)
    {
        const SplitBytes split (data, size, separator, keepSeparator);
        if (! split.found)
        {
            key = ModelBlockFormat::kNoKey;
            value = {};
            return;
        }
        key = DecodeKey (split.key, split.keySize, utf8);
        value = Decode (split.value, split.valueSize, utf8);
    }

    bool WriteParts (juce::OutputStream& stream, const char* key, size_t keySize, const char* value, size_t valueSize)
    {
        // A line goes out in one write where it fits a buffer on the stack.
        char buffer[512];
        const size_t lineEndSize = 2;
        const size_t total = keySize + valueSize + lineEndSize;
        if (total <= sizeof (buffer))
        {
            std::memcpy (buffer, key, keySize);
            std::memcpy (buffer + keySize, value, valueSize);
            std::memcpy (buffer + keySize + valueSize, ModelBlockFormat::kLineEnd, lineEndSize);
            return stream.write (buffer, total);
        }
        return (keySize == 0 || stream.write (key, keySize))
            && (valueSize == 0 || stream.write (value, valueSize))
            && stream.write (ModelBlockFormat::kLineEnd, lineEndSize);
    }

    // "key:value" and CR LF from a key without its colon.
    bool WriteKeyLineParts (juce::OutputStream& stream, const char* key, size_t keySize, const char* value, size_t valueSize)
    {
        char buffer[512];
        const size_t total = keySize + 1 + valueSize + 2;
        if (total > sizeof (buffer))
        {
            return stream.write (key, keySize) && stream.write (":", 1)
                && WriteParts (stream, "", 0, value, valueSize);
        }
        std::memcpy (buffer, key, keySize);
        buffer[keySize] = ':';
        std::memcpy (buffer + keySize + 1, value, valueSize);
        std::memcpy (buffer + keySize + 1 + valueSize, ModelBlockFormat::kLineEnd, 2);
        return stream.write (buffer, total);
    }

    struct Utf8View
    {
        explicit Utf8View (const juce::String& text) : data (text.toRawUTF8()), size (text.getNumBytesAsUTF8()) {}
        explicit Utf8View (const char* text) : data (text), size (std::strlen (text)) {}
        const char* data;
        size_t size;
    };
}

namespace ModelBlockFormat
{
    juce::String Text (std::string_view bytes)
    {
        const auto* data = bytes.data();
        return Decode (data, bytes.size(), IsStrictUtf8 (data, bytes.size()));
    }

    // ---- LineReader ---------------------------------------------------------------

    LineReader::LineReader (juce::InputStream& s)
        : stream (s), memory (dynamic_cast<juce::MemoryInputStream*> (&s))
    {
    }

    bool LineReader::Next()
    {
        if (memory != nullptr)
        {
            LineSpan span;
            if (! ScanLineInMemory (*memory, span))
                return false;

            line = span.begin;
            lineSize = (size_t) (span.end - span.begin);
            if (span.hasNul)
            {
                // A NUL has no meaning in a line: the line is kept without them.
                lineCopy.assign (span.begin, lineSize);
                lineCopy.erase (std::remove (lineCopy.begin(), lineCopy.end(), '\0'), lineCopy.end());
                line = lineCopy.data();
                lineSize = lineCopy.size();
            }
            utf8 = span.allAscii || IsStrictUtf8 (line, lineSize);
        }
        else
        {
            LineBytes bytes;
            if (! NextLineFromStream (stream, bytes))
                return false;
            lineCopy = std::move (bytes.storage);
            line = lineCopy.data();
            lineSize = lineCopy.size();
            utf8 = bytes.utf8;
        }

        SplitLine();
        return true;
    }

    void LineReader::SplitLine() noexcept
    {
        // As SplitBytes splits.
        const char* p = line;
        const char* end = line + lineSize;
        while (p < end && IsLeadingSpace (*p))
            ++p;

        const auto* colon = static_cast<const char*> (std::memchr (p, ':', (size_t) (end - p)));
        if (colon == nullptr)
        {
            key = kNoKey;
            value = {};
            return;
        }

        key = { p, (size_t) (colon - p) };
        if (std::memchr (key.data(), '\t', key.size()) != nullptr)
        {
            keyCopy.clear();
            for (char c : key)
                if (c != '\t')
                    keyCopy += c;
            key = keyCopy;
        }

        p = colon;
        ++p;
        while (p < end && IsLeadingSpace (*p))
            ++p;
        value = { p, (size_t) (end - p) };
    }

    juce::String LineReader::KeyText() const
    {
        return Decode (key.data(), key.size(), utf8);
    }

    juce::String LineReader::ValueText() const
    {
        return Decode (value.data(), value.size(), utf8);
    }

    juce::String LineReader::LineText() const
    {
        return Decode (line, lineSize, utf8);
    }

    // ---- lines as strings ------------------------------------------------------------

    bool ReadLine (juce::InputStream& stream, juce::String& line)
    {
        LineBytes bytes;
        if (! NextLine (stream, bytes))
            return false;
        line = Decode (bytes.data, bytes.size, bytes.utf8);
        return true;
    }

    void SplitKeyValue (const juce::String& line, juce::String& key, juce::String& value)
    {
        const Utf8View text (line);
        Split (text.data, text.size, true, ':', false, key, value);
    }

    void SplitBracketKeyValue (const juce::String& line, juce::String& key, juce::String& value)
    {
        const Utf8View text (line);
        Split (text.data, text.size, true, ']', true, key, value);
    }

    bool ReadKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value)
    {
        LineBytes bytes;
        if (! NextLine (stream, bytes))
            return false;
        Split (bytes.data, bytes.size, bytes.utf8, ':', false, key, value);
        return true;
    }

    bool ReadBracketKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value)
    {
        LineBytes bytes;
        if (! NextLine (stream, bytes))
            return false;
        Split (bytes.data, bytes.size, bytes.utf8, ']', true, key, value);
        return true;
    }

    bool ReadFollowingValues (juce::InputStream& stream, int count, juce::StringArray& values, bool& blockEnded)
    {
        values.clearQuick();
        blockEnded = false;
        juce::String key, value;
        for (int i = 0; i < count; ++i)
        {
            if (! ReadKeyValue (stream, key, value))
                return false;
            // A block cut short inside a filter must not swallow its end line and
            // run on into the next member's block.
            if (key == kDataEndKey)
            {
                blockEnded = true;
                return false;
            }
            values.add (value);
        }
        return true;
    }

    bool ReadFilterValues (LineReader& lines, int numberCount, double* numbers, std::string& word, bool& blockEnded)
    {
        blockEnded = false;
        for (int i = 0; i <= numberCount; ++i)
        {
            if (! lines.Next())
                return false;
            if (lines.KeyIs (kDataEndKey))
            {
                blockEnded = true;
                return false;
            }
            if (i < numberCount)
                numbers[i] = ParseNumber (lines.Value());
            else
                word.assign (lines.Value().data(), lines.Value().size());
        }
        return true;
    }

    bool ReadFilterValues (juce::InputStream& stream, int numberCount, double* numbers, juce::String& text, bool& blockEnded)
    {
        LineReader lines (stream);
        std::string word;
        if (! ReadFilterValues (lines, numberCount, numbers, word, blockEnded))
            return false;
        text = Text (word);
        return true;
    }

    bool WriteKeyValue (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
    {
        const Utf8View k (key), v (value);
        return WriteParts (stream, k.data, k.size, v.data, v.size);
    }

    bool WriteKeyValue (juce::OutputStream& stream, const char* key, const juce::String& value)
    {
        const Utf8View k (key), v (value);
        return WriteParts (stream, k.data, k.size, v.data, v.size);
    }

    bool WriteNumberLine (juce::OutputStream& stream, const juce::String& key, double value)
    {
        NumberText text;
        const Utf8View k (key);
        return WriteParts (stream, k.data, k.size, text.data(), FormatNumberInto (text, value));
    }

    bool WriteNumberLine (juce::OutputStream& stream, const char* key, double value)
    {
        NumberText text;
        const Utf8View k (key);
        return WriteParts (stream, k.data, k.size, text.data(), FormatNumberInto (text, value));
    }

    bool WriteIntegerLine (juce::OutputStream& stream, const juce::String& key, int64_t value)
    {
        NumberText text;
        const Utf8View k (key);
        return WriteParts (stream, k.data, k.size, text.data(), FormatIntegerInto (text, value));
    }

    bool WriteIntegerLine (juce::OutputStream& stream, const char* key, int64_t value)
    {
        NumberText text;
        const Utf8View k (key);
        return WriteParts (stream, k.data, k.size, text.data(), FormatIntegerInto (text, value));
    }

    bool WriteKeyNumberLine (juce::OutputStream& stream, const char* key, double value)
    {
        NumberText text;
        const Utf8View k (key);
        return WriteKeyLineParts (stream, k.data, k.size, text.data(), FormatNumberInto (text, value));
    }

    bool WriteKeyIntegerLine (juce::OutputStream& stream, const char* key, int64_t value)
    {
        NumberText text;
        const Utf8View k (key);
        return WriteKeyLineParts (stream, k.data, k.size, text.data(), FormatIntegerInto (text, value));
    }
}
