#include "ParserGuard.h"

#include <cstring>

namespace
{
    // The framework's JSON parser reads the integer part of a number into 64
    // bits and its exponent into 32 bits without looking for an overflow.
    constexpr int kMaxIntegerDigits = 18;
    constexpr int kMaxExponentDigits = 9;

    juce::Result TooDeep (int maxDepth)
    {
        return juce::Result::fail (juce::String::formatted ("nests deeper than %d levels", maxDepth));
    }

    bool StartsWith (juce::String::CharPointerType p, const char* text)
    {
        for (; *text != 0; ++text, ++p)
            if (p.isEmpty() || *p != (juce::juce_wchar) (unsigned char) *text)
                return false;
        return true;
    }

    // Moves p just past the next occurrence of the text; false when there is none.
    bool SkipPast (juce::String::CharPointerType& p, const char* text)
    {
        for (; ! p.isEmpty(); ++p)
        {
            if (StartsWith (p, text))
            {
                for (auto* t = text; *t != 0; ++t)
                    ++p;
                return true;
            }
        }
        return false;
    }
}

namespace ParserGuard
{
    bool IsStrictUtf8 (const uint8_t* p, size_t size) noexcept
    {
        const auto* end = p + size;
        auto continuation = [end] (const uint8_t* q, uint8_t low, uint8_t high) { return q < end && *q >= low && *q <= high; };
        while (p < end)
        {
            const uint8_t b = *p;
            int length = 0;
            uint8_t secondLow = 0x80, secondHigh = 0xBF;
            if (b == 0)                       return false;
            else if (b < 0x80)                length = 1;
            else if (b >= 0xC2 && b <= 0xDF)  length = 2;
            else if (b == 0xE0)               { length = 3; secondLow = 0xA0; }
            else if (b == 0xED)               { length = 3; secondHigh = 0x9F; }
            else if (b >= 0xE1 && b <= 0xEF)  length = 3;
            else if (b == 0xF0)               { length = 4; secondLow = 0x90; }
            else if (b == 0xF4)               { length = 4; secondHigh = 0x8F; }
            else if (b >= 0xF1 && b <= 0xF3)  length = 4;
            else                              return false;

            if (length > 1 && ! continuation (p + 1, secondLow, secondHigh))
                return false;
            for (int i = 2; i < length; ++i)
                if (! continuation (p + i, 0x80, 0xBF))
                    return false;
            p += length;
        }
        return true;
    }

    bool IsStrictUtf8 (const juce::String& text) noexcept
    {
        // The bytes as they are held: a text made from bytes that were never
        // checked may hold any sequence, and the parsers step through it
        // character by character.
        const auto* raw = text.toRawUTF8();
        return IsStrictUtf8 (reinterpret_cast<const uint8_t*> (raw), std::strlen (raw));
    }

    juce::Result CheckJson (const juce::String& text, int maxDepth)
    {
        if (! IsStrictUtf8 (text))
            return juce::Result::fail ("is not valid UTF-8");
        int depth = 0;
        juce::juce_wchar quote = 0;
        bool escaped = false;
        juce::juce_wchar before = 0, beforeThat = 0;   // outside texts, the last two characters that are not digits
        int significantDigits = 0;
        bool inDigits = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (quote != 0)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == quote)
                    quote = 0;
                continue;
            }

            if (c >= '0' && c <= '9')
            {
                if (! inDigits)
                {
                    inDigits = true;
                    significantDigits = 0;
                }
                if (c != '0' || significantDigits > 0)
                    ++significantDigits;

                const bool exponent = before == 'e' || before == 'E'
                                   || ((before == '+' || before == '-') && (beforeThat == 'e' || beforeThat == 'E'));
                const bool fraction = before == '.';
                if (! fraction && significantDigits > (exponent ? kMaxExponentDigits : kMaxIntegerDigits))
                    return juce::Result::fail ("holds a number too long to read");
                continue;
            }
            inDigits = false;
            beforeThat = before;
            before = c;

            // The framework's parser reads a number after a minus sign
            // whatever follows, past the end of the text when it ends there.
            if (c == '-' && beforeThat != 'e' && beforeThat != 'E')
            {
                auto next = p + 1;
                while (! next.isEmpty() && juce::CharacterFunctions::isWhitespace (*next))
                    ++next;
                if (! (*next >= '0' && *next <= '9'))
                    return juce::Result::fail ("holds a minus sign without a number");
            }

            // The framework's parser takes texts in double and in single quotes.
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return TooDeep (maxDepth);
            }
            else if ((c == ']' || c == '}') && depth > 0)
                --depth;
        }
        return juce::Result::ok();
    }

    juce::Result ParseJson (const juce::String& text, juce::var& result, int maxDepth)
    {
        const auto checked = CheckJson (text, maxDepth);
        if (checked.failed())
            return checked;
        return juce::JSON::parse (text, result);
    }

    juce::Result CheckXml (const juce::String& text, int maxDepth)
    {
        if (! IsStrictUtf8 (text))
            return juce::Result::fail ("is not valid UTF-8");
        int depth = 0;
        bool seenElement = false;
        auto p = text.getCharPointer();
        while (! p.isEmpty())
        {
            if (*p != '<')
            {
                ++p;
                continue;
            }

            if (StartsWith (p, "<!--"))
            {
                if (! SkipPast (p, "-->"))
                    break;
                continue;
            }
            if (StartsWith (p, "<![CDATA["))
            {
                if (! SkipPast (p, "]]>"))
                    break;
                continue;
            }
            if (StartsWith (p, "<!"))
                return juce::Result::fail ("holds a declaration (<!...>)");
            if (StartsWith (p, "<?"))
            {
                // Inside an element followed by text, the framework's parser
                // steps back over it for ever.
                if (seenElement)
                    return juce::Result::fail ("holds a processing instruction (<?...?>) inside an element");
                if (! SkipPast (p, "?>"))
                    break;
                continue;
            }

            const bool closing = StartsWith (p, "</");
            seenElement = true;
            ++p;
            // To the end of the tag; quotes inside it may hold '>' and '/'.
            juce::juce_wchar quote = 0, last = 0;
            for (; ! p.isEmpty(); ++p)
            {
                const auto c = *p;
                // Never in a well-formed tag (a value holds "&lt;"); the
                // framework's parser would read it as the start of something else.
                if (c == '<')
                    return juce::Result::fail ("holds a '<' inside a tag");
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                    continue;
                }
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
                last = c;
            }
            if (p.isEmpty())
                break;
            ++p;

            if (closing)
            {
                if (depth > 0)
                    --depth;
            }
            else if (last != '/' && ++depth > maxDepth)
            {
                return TooDeep (maxDepth);
            }
        }
        return juce::Result::ok();
    }

    std::unique_ptr<juce::XmlElement> ParseXml (const juce::String& text, juce::String& error, int maxDepth)
    {
        const auto checked = CheckXml (text, maxDepth);
        if (checked.failed())
        {
            error = checked.getErrorMessage();
            return nullptr;
        }
        juce::XmlDocument document (text);
        auto element = document.getDocumentElement();
        if (element == nullptr)
            error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("not an XML document");
        return element;
    }
}

juce::String ParserGuard::FromLatin1 (const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return {};
    // Every byte becomes one or two bytes of UTF-8.
    juce::HeapBlock<char> utf8 (size * 2 + 1);
    size_t used = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const auto b = bytes[i];
        if (b == 0)
            continue;
        if (b < 0x80)
        {
            utf8[used++] = (char) b;
        }
        else
        {
            utf8[used++] = (char) (0xC0 | (b >> 6));
            utf8[used++] = (char) (0x80 | (b & 0x3F));
        }
    }
    return juce::String::fromUTF8 (utf8.get(), (int) used);
}
