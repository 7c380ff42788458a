/*
 * Checks JSON and XML text before JUCE's parsers see it, and refuses input they would misread, cut
 * short or recurse into too deeply. Both checks first require strict UTF-8 and then walk the text
 * once: CheckJson tracks quotes, digits and nesting in a few variables, while CheckXml keeps a
 * stack of open element names and lets ReadTag take each tag apart. ParseJson and ParseXml run the
 * check and parse only when it passes. FromLatin1 stands apart and turns raw bytes into
 * well-formed text.
 */
#include "ParserGuard.h"

#include <cstring>
#include <vector>

namespace
{
    // The framework's JSON parser reads the integer part of a number into 64
    // bits and its exponent into 32 bits without looking for an overflow.
    constexpr int kMaxIntegerDigits = 18;
    // Nine nines stay below 2147483647, and the eighteen nines allowed above stay below
    // 9223372036854775807, so a number within both limits cannot overflow.
    constexpr int kMaxExponentDigits = 9;

    juce::Result TooDeep (int maxDepth)
    {
        return juce::Result::fail (juce::String::formatted ("nests deeper than %d levels", maxDepth));
    }

    // Takes p by value, so the caller's position does not move. Characters are compared with
    // single bytes, which suits the ASCII markers used here; a marker beyond ASCII would not
    // match.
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
        // On failure p is left at the end of the text.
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

    bool IsNameChar (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.' || c > 127;
    }

    // An empty result means that no name starts here, which ReadTag turns into an error.
    juce::String ReadName (juce::String::CharPointerType& p)
    {
        auto start = p;
        while (! p.isEmpty() && IsNameChar (*p))
            ++p;
        return juce::String (start, p);
    }

    void SkipBlanks (juce::String::CharPointerType& p)
    {
        while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
            ++p;
    }

    // One tag from its '<' to just past its '>', as XML has it: a name, then
    // only attributes of the form name="value" or name='value'. The
    // framework's parser drops whatever else a tag holds without a word, and
    // with it the rest of the element.
    struct Tag
    {
        // error stays empty when the whole tag was read; otherwise the position stands wherever
        // reading stopped.
        juce::String name, error;
        bool closing = false, empty = false;
    };

    // p must stand on the '<'. After the name, each turn of the loop either ends the tag or takes
    // one attribute with its quoted value. p moves on in every case, so the loop in CheckXml comes
    // to an end.
    Tag ReadTag (juce::String::CharPointerType& p)
    {
        Tag tag;
        ++p;   // '<'
        tag.closing = ! p.isEmpty() && *p == '/';
        if (tag.closing)
            ++p;
        tag.name = ReadName (p);
        if (tag.name.isEmpty())
        {
            tag.error = "holds a tag without a name";
            return tag;
        }
        for (;;)
        {
            SkipBlanks (p);
            if (p.isEmpty())
            {
                tag.error = "ends inside the tag <" + tag.name + ">";
                return tag;
            }
            const auto c = *p;
            if (c == '>')
            {
                ++p;
                return tag;
            }
            if (c == '/' && ! tag.closing && StartsWith (p, "/>"))
            {
                p += 2;
                tag.empty = true;
                return tag;
            }
            // A closing tag may hold no attributes, so the name is left empty for it and whatever
            // stands before its '>' ends in the error below.
            const auto attribute = tag.closing ? juce::String() : ReadName (p);
            if (attribute.isEmpty())
            {
                // Never in a well-formed tag (a value holds "&lt;"); the
                // framework's parser would read it as the start of something else.
                tag.error = c == '<' ? juce::String ("holds a '<' inside a tag")
                                     : "holds '" + juce::String::charToString (c) + "' in the tag <" + tag.name + ">";
                return tag;
            }
            SkipBlanks (p);
            if (p.isEmpty() || *p != '=')
            {
                tag.error = "holds the attribute " + attribute + " without a value in <" + tag.name + ">";
                return tag;
            }
            ++p;
            SkipBlanks (p);
            // The 0 used at the end of the text matches neither quote, so that case gets the same
            // error.
            const auto quote = p.isEmpty() ? 0 : *p;
            if (quote != '"' && quote != '\'')
            {
                tag.error = "holds the attribute " + attribute + " without a quoted value in <" + tag.name + ">";
                return tag;
            }
            // Only the same kind of quote ends the value, so a value in double quotes may hold an
            // apostrophe.
            for (++p; ! p.isEmpty() && *p != quote; ++p)
            {
                if (*p == '<')
                {
                    tag.error = "holds a '<' inside a tag";
                    return tag;
                }
            }
            if (p.isEmpty())
            {
                tag.error = "ends inside the tag <" + tag.name + ">";
                return tag;
            }
            ++p;
        }
    }
}

namespace ParserGuard
{
    // Takes one character per turn. The first byte fixes the length and the range allowed for the
    // second; later bytes share one range. 0xE2 0x82 0xAC has length 3 and both following bytes in
    // range, so p moves on by 3.
    bool IsStrictUtf8 (const uint8_t* p, size_t size) noexcept
    {
        const auto* end = p + size;
        // Tests the bound before reading, so a sequence cut off at the end fails without a read
        // past it.
        auto continuation = [end] (const uint8_t* q, uint8_t low, uint8_t high) { return q < end && *q >= low && *q <= high; };
        while (p < end)
        {
            const uint8_t b = *p;
            int length = 0;
            uint8_t secondLow = 0x80, secondHigh = 0xBF;
            // 0xC0 and 0xC1 are refused because they could only start overlong forms. The narrowed
            // second byte rules out overlong forms after 0xE0 and 0xF0, surrogates after 0xED, and
            // values above U+10FFFF after 0xF4.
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

    // A passing text need not be valid JSON: kinds of brackets are not matched and an unclosed
    // list goes through, as JSON::parse has the last word on syntax.
    juce::Result CheckJson (const juce::String& text, int maxDepth)
    {
        if (! IsStrictUtf8 (text))
            return juce::Result::fail ("is not valid UTF-8");
        int depth = 0;
        // The quote character that opened the current text, or 0 outside texts. Brackets, digits
        // and signs inside a text must not count.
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
                // Leading zeros add nothing to the value, so 007 counts as one digit.
                if (c != '0' || significantDigits > 0)
                    ++significantDigits;

                // In 1.25e-3 the 1 belongs to the integer part. The 2 and 5 follow '.', so they
                // are fraction digits and have no limit here. The 3 has '-' before it and 'e'
                // before that, so the limit of 9 applies.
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
                // At the end of the text *next is the terminating 0, which is no digit, so that
                // case fails too.
                if (! (*next >= '0' && *next <= '9'))
                    return juce::Result::fail ("holds a minus sign without a number");
            }

            // The framework's parser takes texts in double and in single quotes.
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[' || c == '{')
            {
                // A depth equal to maxDepth still passes. Closing brackets count down only while
                // depth is above 0, or stray ones at the start would make room for extra levels.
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
        // The elements open at this point, innermost last.
        std::vector<juce::String> open;
        bool seenElement = false;
        auto p = text.getCharPointer();
        while (! p.isEmpty())
        {
            // True once the outermost element has closed. An empty outermost element counts as
            // well: it sets seenElement and leaves the stack empty.
            const bool afterDocument = seenElement && open.empty();
            if (*p != '<')
            {
                // Past the document element the framework stops reading.
                if (afterDocument && ! juce::CharacterFunctions::isWhitespace (*p))
                    return juce::Result::fail ("holds text after its document element");
                ++p;
                continue;
            }

            if (StartsWith (p, "<!--"))
            {
                if (! SkipPast (p, "-->"))
                    return juce::Result::fail ("ends inside a comment");
                continue;
            }
            if (StartsWith (p, "<![CDATA["))
            {
                if (! SkipPast (p, "]]>"))
                    return juce::Result::fail ("ends inside a CDATA section");
                continue;
            }
            // Comments and CDATA sections start the same way and were taken above. That order must
            // stay, or they would be refused here.
            if (StartsWith (p, "<!"))
                return juce::Result::fail ("holds a declaration (<!...>)");
            if (StartsWith (p, "<?"))
            {
                // Inside an element followed by text, the framework's parser
                // steps back over it for ever.
                if (! open.empty())
                    return juce::Result::fail ("holds a processing instruction (<?...?>) inside an element");
                if (! SkipPast (p, "?>"))
                    return juce::Result::fail ("ends inside a processing instruction");
                continue;
            }
            // Comments and processing instructions have been passed over by now, so what stands
            // here is a further tag.
            if (afterDocument)
                return juce::Result::fail ("holds more than one document element");

            const auto tag = ReadTag (p);
            if (tag.error.isNotEmpty())
                return juce::Result::fail (tag.error);
            seenElement = true;
            if (tag.closing)
            {
                // The framework takes any closing tag, or none, as the end of
                // the element it reads: what follows would be lost.
                if (open.empty())
                    return juce::Result::fail ("holds </" + tag.name + "> with no element open");
                if (open.back() != tag.name)
                    return juce::Result::fail ("closes <" + open.back() + "> with </" + tag.name + ">");
                open.pop_back();
            }
            else if (! tag.empty)
            {
                // Empty elements are not pushed and so do not count towards the depth.
                open.push_back (tag.name);
                if ((int) open.size() > maxDepth)
                    return TooDeep (maxDepth);
            }
        }
        // A text with no element at all passes here; ParseXml reports it when the parser yields
        // nothing.
        if (! open.empty())
            return juce::Result::fail ("ends inside <" + open.back() + ">");
        return juce::Result::ok();
    }

    // error is written only when null is returned; on success it keeps what the caller had in it.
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

// Latin-1 gives each byte the code point of the same value, so the conversion needs no table and
// refuses no byte.
juce::String ParserGuard::FromLatin1 (const uint8_t* bytes, size_t size, bool showZeroBytes)
{
    if (bytes == nullptr || size == 0)
        return {};
    // Every byte becomes one or two bytes of UTF-8, a zero shown three.
    juce::HeapBlock<char> utf8 (size * 3 + 1);
    size_t used = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const auto b = bytes[i];
        // A zero byte would end the text early, so it is either shown as a replacement character
        // or dropped.
        if (b == 0)
        {
            if (showZeroBytes)
                for (auto c : { '\xEF', '\xBF', '\xBD' })   // U+FFFD
                    utf8[used++] = c;
            continue;
        }
        if (b < 0x80)
        {
            utf8[used++] = (char) b;
        }
        else
        {
            // The top two bits go into the first byte and the lower six into the second: 0xE9
            // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            utf8[used++] = (char) (0xC0 | (b >> 6));
            utf8[used++] = (char) (0x80 | (b & 0x3F));
        }
    }
    return juce::String::fromUTF8 (utf8.get(), (int) used);
}
