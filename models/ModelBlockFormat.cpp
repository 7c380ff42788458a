#include "ModelBlockFormat.h"

#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace
{
    bool IsLeadingSpace (char c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    // The characters of the value's leading decimal number as a plain ASCII
    // string ("-12.5e3"), or empty when the value does not start with one.
    // Only decimal notation counts: "inf", "nan" and hexadecimal are no numbers.
    // The value is read as bytes: every character of a number is ASCII, and
    // no byte of a longer UTF-8 character is.
    std::string LeadingNumberText (const char* p, const char* end, bool commaIsPoint, bool allowFraction)
    {
        const auto at = [end] (const char* q) { return q < end ? *q : '\0'; };
        const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

        while (p < end && IsLeadingSpace (*p))
            ++p;

        std::string out;
        if (at (p) == '+' || at (p) == '-')
            out += *p++;

        bool haveDigits = false;
        while (isDigit (at (p)))
        {
            out += *p++;
            haveDigits = true;
        }

        if (allowFraction)
        {
            if (at (p) == '.' || (commaIsPoint && at (p) == ','))
            {
                const auto* afterPoint = p + 1;
                if (haveDigits || isDigit (at (afterPoint)))
                {
                    out += '.';
                    p = afterPoint;
                    while (isDigit (at (p)))
                    {
                        out += *p++;
                        haveDigits = true;
                    }
                }
            }

            if (haveDigits && (at (p) == 'e' || at (p) == 'E'))
            {
                const auto* q = p + 1;
                std::string exponent = "e";
                if (at (q) == '+' || at (q) == '-')
                    exponent += *q++;
                if (isDigit (at (q)))
                {
                    while (isDigit (at (q)))
                        exponent += *q++;
                    out += exponent;
                }
            }
        }

        return haveDigits ? out : std::string();
    }

    // The leading number read through its text: any length, any exponent.
    double ParseSingleFromText (const char* begin, const char* end, bool commaIsPoint)
    {
        const auto number = LeadingNumberText (begin, end, commaIsPoint, true);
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

    constexpr double kExactPowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

    // The numbers files hold ("-2.25", "48000", "0,5"): at most 15 digits and
    // no exponent. Their digits make an integer that a double holds exactly,
    // and dividing it by an exact power of ten rounds once, to the nearest
    // double: the value from_chars gives for the same text. Anything else
    // takes the way through the text.
    double ParseSingle (const char* begin, const char* end, bool commaIsPoint) noexcept
    {
        constexpr int kMostDigits = 15;
        const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

        const char* p = begin;
        while (p < end && IsLeadingSpace (*p))
            ++p;

        bool negative = false;
        if (p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';

        uint64_t digits = 0;
        int digitCount = 0, fractionDigits = 0;
        for (; p < end && isDigit (*p); ++p, ++digitCount)
            if (digitCount < kMostDigits)
                digits = digits * 10 + (uint64_t) (*p - '0');

        if (p < end && (*p == '.' || (commaIsPoint && *p == ',')))
        {
            const char* afterPoint = p + 1;
            if (digitCount > 0 || (afterPoint < end && isDigit (*afterPoint)))
            {
                for (p = afterPoint; p < end && isDigit (*p); ++p, ++digitCount, ++fractionDigits)
                    if (digitCount < kMostDigits)
                        digits = digits * 10 + (uint64_t) (*p - '0');
            }
        }

        if (digitCount == 0)
            return 0.0;

        const bool exponentFollows = p < end && (*p == 'e' || *p == 'E');
        if (exponentFollows || digitCount > kMostDigits)
        {
            try
            {
                return ParseSingleFromText (begin, end, commaIsPoint);
            }
            catch (...)
            {
                return 0.0;
            }
        }

        double value = (double) digits;
        if (fractionDigits > 0)
            value /= kExactPowersOfTen[fractionDigits];
        const auto single = (float) (negative ? -value : value);
        return (double) single;
    }

    // "%g" of a value from 0.0001 up to below a million, the fixed form's
    // range, by scaling it to six digits before the point: the value times an
    // exact power of ten, rounded once, lies within 2^-53 of the exact
    // product (below 1.2e-10 here), so rounding that to the nearest whole
    // number is the six-digit rounding "%g" makes unless the product lies
    // within that distance of a half. Such near-ties are left to the slower
    // ways (0 returned, nothing written), as is any value outside the range.
    //
    // The bounds below a one are the doubles nearest 0.1 .. 0.0001, each a
    // little above the power itself, so no double lies between a bound and
    // its power: a value is sorted into its decade exactly.
    size_t FormatFixedSixDigits (ModelBlockFormat::NumberText& text, double value) noexcept
    {
        constexpr double kLowest = 1e-4, kHighest = 1e6;
        constexpr int kLowestExponent = -4, kHighestExponent = 5;
        constexpr double kDecades[] = { 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5 };
        constexpr double kTieMargin = 1e-6;
        constexpr uint32_t kSixDigits = 100000, kSevenDigits = 1000000;

        const double magnitude = std::fabs (value);
        if (! (magnitude >= kLowest && magnitude < kHighest))
            return 0;

        // 10^exponent <= magnitude < 10^(exponent + 1)
        int exponent = kLowestExponent;
        while (exponent < kHighestExponent && magnitude >= kDecades[exponent - kLowestExponent + 1])
            ++exponent;

        const double scaled = magnitude * kExactPowersOfTen[kHighestExponent - exponent];
        const double whole = std::floor (scaled);
        const double fraction = scaled - whole;
        if (std::fabs (fraction - 0.5) < kTieMargin)
            return 0;

        auto digits = (uint32_t) whole + (fraction > 0.5 ? 1u : 0u);
        if (digits == kSevenDigits)
        {
            // 999999.7 rounds up into the next decade: 1.00000 times ten more.
            digits = kSixDigits;
            ++exponent;
        }
        if (digits < kSixDigits || digits >= kSevenDigits || exponent > kHighestExponent)
            return 0;

        char d[6];
        for (int i = 5; i >= 0; --i)
        {
            d[i] = (char) ('0' + digits % 10);
            digits /= 10;
        }
        int count = 6;
        while (count > 1 && d[count - 1] == '0')
            --count;

        char* out = text.data();
        if (value < 0)
            *out++ = '-';
        if (exponent >= 0)
        {
            for (int i = 0; i <= exponent; ++i)
                *out++ = i < count ? d[i] : '0';
            if (count > exponent + 1)
            {
                *out++ = '.';
                for (int i = exponent + 1; i < count; ++i)
                    *out++ = d[i];
            }
        }
        else
        {
            *out++ = '0';
            *out++ = '.';
            for (int z = -1; z > exponent; --z)
                *out++ = '0';
            for (int i = 0; i < count; ++i)
                *out++ = d[i];
        }
        return (size_t) (out - text.data());
    }

    // "%g" of a value whose shortest exact text has at most six significant
    // digits, written without the slower rounding of to_chars' precision
    // form; 0 (nothing written) for any other value.
    //
    // Why this is "%g": the shortest digits D that read back as the value v
    // lie within half a unit of v's last place, 2^-24 of v at most for a
    // normal single-precision value (2^-53 for a double), while six-digit
    // texts lie at least 10^-6 of v apart. So D, when it has six digits or
    // fewer, is the six-digit rounding of v's exact value that "%g" writes,
    // never a tie; and "%g" drops trailing zeros as D has none.
    size_t FormatFewDigits (ModelBlockFormat::NumberText& text, double value) noexcept
    {
        constexpr int kSignificantDigits = 6;
        char* out = text.data();

        // Whole numbers below a million: their decimal text.
        if (value == std::trunc (value) && std::fabs (value) < 1.0e6)
        {
            if (value == 0.0)
            {
                if (std::signbit (value))
                    *out++ = '-';
                *out++ = '0';
                return (size_t) (out - text.data());
            }
            return (size_t) (std::to_chars (out, out + text.size(), (int64_t) value).ptr - out);
        }

        std::array<char, 40> shortest;
        std::to_chars_result result;
        const double magnitude = std::fabs (value);
        if (magnitude >= (double) std::numeric_limits<float>::min() && magnitude <= (double) std::numeric_limits<float>::max()
            && (double) (float) value == value)
            result = std::to_chars (shortest.data(), shortest.data() + shortest.size(), (float) value, std::chars_format::scientific);
        else if (magnitude >= std::numeric_limits<double>::min())
            result = std::to_chars (shortest.data(), shortest.data() + shortest.size(), value, std::chars_format::scientific);
        else
            return 0;   // subnormal: its last place is too coarse for the argument above
        if (result.ec != std::errc())
            return 0;

        // "-d.ddde+XX": sign, digits, decimal exponent.
        const char* p = shortest.data();
        const char* end = result.ptr;
        const bool negative = *p == '-';
        if (negative)
            ++p;
        char digits[20];
        int digitCount = 0;
        for (; p < end && *p != 'e'; ++p)
        {
            if (*p == '.')
                continue;
            if (digitCount == kSignificantDigits)
                return 0;
            digits[digitCount++] = *p;
        }
        if (p == end)
            return 0;
        int exponent = 0;
        if (std::from_chars (p + (p[1] == '+' ? 2 : 1), end, exponent).ec != std::errc())
            return 0;

        // "%g" writes the exponent form for exponents below -4 or from the
        // precision on, and that form is the shortest scientific text itself.
        if (exponent < -4 || exponent >= kSignificantDigits)
        {
            const auto length = (size_t) (end - shortest.data());
            std::memcpy (text.data(), shortest.data(), length);
            return length;
        }

        if (negative)
            *out++ = '-';
        if (exponent < 0)
        {
            *out++ = '0';
            *out++ = '.';
            for (int z = -1; z > exponent; --z)
                *out++ = '0';
            for (int i = 0; i < digitCount; ++i)
                *out++ = digits[i];
        }
        else
        {
            for (int i = 0; i <= exponent; ++i)
                *out++ = i < digitCount ? digits[i] : '0';
            if (digitCount > exponent + 1)
            {
                *out++ = '.';
                for (int i = exponent + 1; i < digitCount; ++i)
                    *out++ = digits[i];
            }
        }
        return (size_t) (out - text.data());
    }

    std::string_view View (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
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

    size_t FormatNumberInto (NumberText& text, double value) noexcept
    {
        if (! std::isfinite (value))
        {
            text[0] = '0';
            return 1;
        }

        if (value != std::trunc (value))
            if (const auto length = FormatFixedSixDigits (text, value))
                return length;
        if (const auto length = FormatFewDigits (text, value))
            return length;

        // to_chars with a precision is printf's "%.6g" in the "C" locale,
        // whatever locale the process runs under.
        const auto result = std::to_chars (text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
        if (result.ec != std::errc())
        {
            text[0] = '0';
            return 1;
        }
        return (size_t) (result.ptr - text.data());
    }

    size_t FormatIntegerInto (NumberText& text, int64_t value) noexcept
    {
        const auto result = std::to_chars (text.data(), text.data() + text.size(), value);
        return (size_t) (result.ptr - text.data());
    }

    juce::String FormatNumber (double value)
    {
        NumberText text;
        return juce::String (text.data(), FormatNumberInto (text, value));
    }

    juce::String FormatInteger (int64_t value)
    {
        NumberText text;
        return juce::String (text.data(), FormatIntegerInto (text, value));
    }

    juce::String FormatBool (bool value)
    {
        return value ? "1" : "0";
    }

    double ParseNumber (std::string_view text) noexcept
    {
        return ParseSingle (text.data(), text.data() + text.size(), true);
    }

    double ParseNumber (const char* begin, const char* end) noexcept
    {
        return ParseSingle (begin, end, true);
    }

    double ParseNumberWithoutComma (std::string_view text) noexcept
    {
        return ParseSingle (text.data(), text.data() + text.size(), false);
    }

    int64_t ParseInteger64 (std::string_view text) noexcept
    {
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end && IsLeadingSpace (*p))
            ++p;

        // from_chars takes a '-' but no '+', and nothing but digits after the sign.
        const char* first = p;
        if (p < end && (*p == '+' || *p == '-'))
        {
            if (*p == '+')
                first = p + 1;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return 0;

        int64_t value = 0;
        const auto result = std::from_chars (first, end, value);
        return result.ec == std::errc() ? value : 0;
    }

    int ParseInteger (std::string_view text) noexcept
    {
        const auto value = ParseInteger64 (text);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return 0;
        return (int) value;
    }

    bool ParseBool (std::string_view text) noexcept
    {
        return text != "0";
    }

    double ParseNumber (const juce::String& text) { return ParseNumber (View (text)); }
    double ParseNumber (const char* text) { return ParseNumber (std::string_view (text)); }
    double ParseNumberWithoutComma (const juce::String& text) { return ParseNumberWithoutComma (View (text)); }
    double ParseNumberWithoutComma (const char* text) { return ParseNumberWithoutComma (std::string_view (text)); }
    int64_t ParseInteger64 (const juce::String& text) { return ParseInteger64 (View (text)); }
    int64_t ParseInteger64 (const char* text) { return ParseInteger64 (std::string_view (text)); }
    int ParseInteger (const juce::String& text) { return ParseInteger (View (text)); }
    int ParseInteger (const char* text) { return ParseInteger (std::string_view (text)); }
    bool ParseBool (const juce::String& text) { return ParseBool (View (text)); }
    bool ParseBool (const char* text) { return ParseBool (std::string_view (text)); }
}
