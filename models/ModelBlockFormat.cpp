#include "ModelBlockFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace
{
    bool IsLeadingSpace (juce::juce_wchar c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    juce::String TrimLeadingSpace (const juce::String& text)
    {
        auto p = text.getCharPointer();
        while (! p.isEmpty() && IsLeadingSpace (*p))
            ++p;
        return juce::String (p);
    }

    // The characters of the value's leading decimal number as a plain ASCII
    // string ("-12.5e3"), or empty when the value does not start with one.
    // Only decimal notation counts: "inf", "nan" and hexadecimal are no numbers.
    std::string LeadingNumberText (const juce::String& text, bool commaIsPoint, bool allowFraction)
    {
        auto p = text.getCharPointer();
        while (! p.isEmpty() && IsLeadingSpace (*p))
            ++p;

        std::string out;
        auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

        if (*p == '+' || *p == '-')
        {
            out += (char) *p;
            ++p;
        }

        bool haveDigits = false;
        while (isDigit (*p))
        {
            out += (char) *p;
            ++p;
            haveDigits = true;
        }

        if (allowFraction)
        {
            if (*p == '.' || (commaIsPoint && *p == ','))
            {
                auto afterPoint = p;
                ++afterPoint;
                if (haveDigits || isDigit (*afterPoint))
                {
                    out += '.';
                    p = afterPoint;
                    while (isDigit (*p))
                    {
                        out += (char) *p;
                        ++p;
                        haveDigits = true;
                    }
                }
            }

            if (haveDigits && (*p == 'e' || *p == 'E'))
            {
                auto q = p;
                ++q;
                std::string exponent = "e";
                if (*q == '+' || *q == '-')
                {
                    exponent += (char) *q;
                    ++q;
                }
                if (isDigit (*q))
                {
                    while (isDigit (*q))
                    {
                        exponent += (char) *q;
                        ++q;
                    }
                    out += exponent;
                }
            }
        }

        return haveDigits ? out : std::string();
    }

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    // The framework's own check lets overlong forms through, and its strings
    // are not safe with them.
    bool IsStrictUtf8 (const std::string& bytes) noexcept
    {
        const auto* p = reinterpret_cast<const uint8_t*> (bytes.data());
        const auto* end = p + bytes.size();
        auto continuation = [&] (const uint8_t* q, uint8_t low, uint8_t high) { return q < end && *q >= low && *q <= high; };

        while (p < end)
        {
            const uint8_t b = *p;
            int length = 0;
            uint8_t secondLow = 0x80, secondHigh = 0xBF;

            if (b < 0x80)           length = 1;
            else if (b >= 0xC2 && b <= 0xDF) length = 2;
            else if (b == 0xE0)     { length = 3; secondLow = 0xA0; }
            else if (b == 0xED)     { length = 3; secondHigh = 0x9F; }
            else if (b >= 0xE1 && b <= 0xEF) length = 3;
            else if (b == 0xF0)     { length = 4; secondLow = 0x90; }
            else if (b == 0xF4)     { length = 4; secondHigh = 0x8F; }
            else if (b >= 0xF1 && b <= 0xF3) length = 4;
            else                    return false;

            if (length > 1 && ! continuation (p + 1, secondLow, secondHigh))
                return false;
            for (int i = 2; i < length; ++i)
                if (! continuation (p + i, 0x80, 0xBF))
                    return false;
            p += length;
        }
        return true;
    }

    double ParseSingle (const juce::String& text, bool commaIsPoint)
    {
        const auto number = LeadingNumberText (text, commaIsPoint, true);
        if (number.empty())
            return 0.0;

        // from_chars takes no '+' and reads the same under every locale.
        const char* first = number.data();
        const char* last = number.data() + number.size();
        const bool negative = *first == '-';
        if (*first == '+' || *first == '-')
            ++first;

        double value = 0.0;
        const auto result = std::from_chars (first, last, value, std::chars_format::general);
        if (result.ec != std::errc() || ! std::isfinite (value))
            return 0.0;   // overflow, or an underflow too small to matter

        if (std::fabs (value) > (double) std::numeric_limits<float>::max())
            return 0.0;

        const auto single = (float) (negative ? -value : value);
        return (double) single;
    }
}

namespace ModelBlockFormat
{
    juce::String SeparatorKey()
    {
        return juce::String::repeatedString ("-", kSeparatorLength);
    }

    juce::String KeyLine (const char* key)
    {
        return juce::String (key) + ":";
    }

    juce::String FormatNumber (double value)
    {
        if (! std::isfinite (value))
            return "0";

        // to_chars with a precision is printf's "%.6g" in the "C" locale,
        // whatever locale the process runs under.
        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
        if (result.ec != std::errc())
            return "0";
        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    juce::String FormatInteger (int64_t value)
    {
        return juce::String (value);
    }

    juce::String FormatBool (bool value)
    {
        return value ? "1" : "0";
    }

    double ParseNumber (const juce::String& text)
    {
        return ParseSingle (text, true);
    }

    double ParseNumberWithoutComma (const juce::String& text)
    {
        return ParseSingle (text, false);
    }

    int64_t ParseInteger64 (const juce::String& text)
    {
        const auto number = LeadingNumberText (text, false, false);
        if (number.empty())
            return 0;

        const char* first = number.data();
        const char* last = number.data() + number.size();
        if (*first == '+')
            ++first;

        int64_t value = 0;
        const auto result = std::from_chars (first, last, value);
        return result.ec == std::errc() ? value : 0;
    }

    int ParseInteger (const juce::String& text)
    {
        const auto value = ParseInteger64 (text);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return 0;
        return (int) value;
    }

    bool ParseBool (const juce::String& text)
    {
        return text != "0";
    }

    bool ReadLine (juce::InputStream& stream, juce::String& line)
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

            // A NUL would end the text early; it has no meaning in a line.
            if (c != 0)
                bytes += c;
        }

        if (IsStrictUtf8 (bytes))
        {
            line = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        }
        else
        {
            juce::String latin1;
            latin1.preallocateBytes (bytes.size() * 2);
            for (auto b : bytes)
                latin1 += juce::String::charToString ((juce::juce_wchar) (uint8_t) b);
            line = latin1;
        }
        return true;
    }

    void SplitKeyValue (const juce::String& line, juce::String& key, juce::String& value)
    {
        const auto text = TrimLeadingSpace (line);
        const int colon = text.indexOfChar (':');
        if (colon < 0)
        {
            key = kNoKey;
            value = {};
            return;
        }
        key = text.substring (0, colon).removeCharacters ("\t");
        value = TrimLeadingSpace (text.substring (colon + 1));
    }

    void SplitBracketKeyValue (const juce::String& line, juce::String& key, juce::String& value)
    {
        const auto text = TrimLeadingSpace (line);
        const int bracket = text.indexOfChar (']');
        if (bracket < 0)
        {
            key = kNoKey;
            value = {};
            return;
        }
        key = text.substring (0, bracket + 1).removeCharacters ("\t");
        value = TrimLeadingSpace (text.substring (bracket + 1));
    }
}

bool ModelBlockFormat::WriteKeyValue (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    const auto line = key + value + kLineEnd;
    return stream.write (line.toRawUTF8(), line.getNumBytesAsUTF8());
}

bool ModelBlockFormat::ReadKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    juce::String line;
    if (! ReadLine (stream, line))
        return false;
    SplitKeyValue (line, key, value);
    return true;
}

bool ModelBlockFormat::ReadFollowingValues (juce::InputStream& stream, int count, juce::StringArray& values, bool& blockEnded)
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
