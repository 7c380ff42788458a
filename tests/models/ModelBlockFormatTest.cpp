/*
 * Pins down how the text of model blocks is read and written: numbers, integers and flags, then
 * raw lines, then the split of a line into key and value. Most rules are tables of input and
 * expected result run by one parameterised test each, so a new edge case is usually one more row.
 * Reading is lenient, with text that holds no usable number giving 0, while writing keeps to one
 * fixed form whatever the locale. The locale test changes state of the whole process and puts it
 * back before it checks its results.
 */
#include "ModelTestSupport.h"

#include "models/DeviceModel.h"
#include "models/ModelBlockFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

// ---- numbers read --------------------------------------------------------------

struct NumberCase
{
    const char* text;
    double expected;
};

class ParseNumberCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P (ParseNumberCases, ReadsTheLeadingNumber)
{
    const double value = DeviceModel::ParseNumber (GetParam().text);
    // Infinity and NaN must not come out of the parser, even for text that spells them or for
    // numbers too large to hold.
    EXPECT_TRUE (std::isfinite (value));
    EXPECT_DOUBLE_EQ (value, GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

// A comma counts as the decimal point, and reading stops at the first character that cannot
// continue the number. The result passes through single precision, so "0.1" gives 0.1f, which
// differs from the double 0.1 by far more than the comparison tolerates. For the same reason
// "1e39" gives 0: it fits a double but exceeds the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P (Values, ParseNumberCases, ::testing::Values (
    NumberCase { "-3,5", -3.5 },
    NumberCase { "-3.5", -3.5 },
    NumberCase { " -3.5", -3.5 },
    NumberCase { "2,5", 2.5 },
    NumberCase { "2.5", 2.5 },
    NumberCase { "1e3", 1000.0 },
    NumberCase { "1E+3", 1000.0 },
    NumberCase { "+7", 7.0 },
    NumberCase { ".5", 0.5 },
    NumberCase { "5.", 5.0 },
    NumberCase { "12abc", 12.0 },
    NumberCase { "1e", 1.0 },            // an incomplete exponent is not part of the number
    NumberCase { "0.1", (double) 0.1f },  // single precision
    NumberCase { "abc", 0.0 },
    NumberCase { "", 0.0 },
    NumberCase { "-", 0.0 },
    NumberCase { ",", 0.0 },
    NumberCase { "nan", 0.0 },
    NumberCase { "inf", 0.0 },
    NumberCase { "-infinity", 0.0 },
    NumberCase { "0x1p4", 0.0 },          // hexadecimal is no decimal number: the leading 0
    NumberCase { "1e999", 0.0 },          // beyond double
    NumberCase { "1e39", 0.0 },           // beyond single precision
    NumberCase { "-4e38", 0.0 },
    NumberCase { "1e-999", 0.0 }));

TEST (ParseNumber, CommaRuleIsOnlyForFractions)
{
    // Without the comma rule the comma ends the number, so "1,5" stops after the 1.
    EXPECT_DOUBLE_EQ (ModelBlockFormat::ParseNumberWithoutComma ("1,5"), 1.0);
    EXPECT_DOUBLE_EQ (ModelBlockFormat::ParseNumberWithoutComma ("-1.5"), -1.5);
}

// There are two expected results because the same text can fit 64 bits and not 32.
struct IntegerCase
{
    const char* text;
    int64_t expected64;
    int expected32;
};

class ParseIntegerCases : public ::testing::TestWithParam<IntegerCase> {};

TEST_P (ParseIntegerCases, ReadsTheLeadingInteger)
{
    EXPECT_EQ (ModelBlockFormat::ParseInteger64 (GetParam().text), GetParam().expected64) << GetParam().text;
    EXPECT_EQ (ModelBlockFormat::ParseInteger (GetParam().text), GetParam().expected32) << GetParam().text;
}

// Reading stops at the first character that is not a digit, so "12.7" is cut to 12 and "1e3" gives
// 1. A value out of range becomes 0 instead of the nearest limit: 3000000000 is above 2147483647,
// so the 32-bit reader gives 0.
INSTANTIATE_TEST_SUITE_P (Values, ParseIntegerCases, ::testing::Values (
    IntegerCase { "1234567", 1234567, 1234567 },
    IntegerCase { "  -42", -42, -42 },
    IntegerCase { "+8", 8, 8 },
    IntegerCase { "12.7", 12, 12 },
    IntegerCase { "12,7", 12, 12 },
    IntegerCase { "1e3", 1, 1 },
    IntegerCase { "x12", 0, 0 },
    IntegerCase { "", 0, 0 },
    IntegerCase { "3000000000", 3000000000LL, 0 },               // fits the Serial, not an int field
    IntegerCase { "99999999999999999999999", 0, 0 }));           // fits nothing

TEST (ParseBool, OnlyZeroIsFalse)
{
    EXPECT_FALSE (ModelBlockFormat::ParseBool ("0"));
    // The test is on the exact text, not on a number: "00" and " 0" count as true, so a value must
    // have its leading blanks removed before it gets here.
    for (auto* text : { "1", "", "00", "false", " 0" })
        EXPECT_TRUE (ModelBlockFormat::ParseBool (text)) << text;
}

// ---- numbers written -----------------------------------------------------------

struct FormatCase
{
    double value;
    const char* expected;
};

class FormatNumberCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P (FormatNumberCases, WritesSixSignificantDigits)
{
    EXPECT_EQ (ModelBlockFormat::FormatNumber (GetParam().value).toStdString(), GetParam().expected);
}

// Six significant digits turn 1234567 into 1.23457e+06 and hide the single-precision error of
// 0.1f. The fixed form reaches down to 0.0001, and the next power of ten takes an exponent. Values
// that are not finite are written as 0, so the file stays readable as numbers.
INSTANTIATE_TEST_SUITE_P (Values, FormatNumberCases, ::testing::Values (
    FormatCase { -999.0, "-999" },
    FormatCase { 0.1, "0.1" },
    FormatCase { 1234567.0, "1.23457e+06" },
    FormatCase { 0.5, "0.5" },
    FormatCase { -3.5, "-3.5" },
    FormatCase { 48000.0, "48000" },
    FormatCase { 0.0, "0" },
    FormatCase { 0.0001, "0.0001" },
    FormatCase { 0.00001, "1e-05" },
    FormatCase { (double) 0.1f, "0.1" },
    FormatCase { NAN, "0" },
    FormatCase { INFINITY, "0" }));

// A process running under a comma locale (the desktop's language) must still
// write files other machines can read.
TEST (FormatNumber, IgnoresTheProcessLocale)
{
    // The name is copied into a string because later setlocale calls may overwrite the text that
    // the returned pointer refers to.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    const char* commaLocale = nullptr;
    // Systems spell locale names differently, so the first one that can be set is used. A failed
    // attempt leaves the locale as it was, which is why the skip below has nothing to restore.
    for (auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "German" })
        if (std::setlocale (LC_ALL, name) != nullptr)
        {
            commaLocale = name;
            break;
        }
    if (commaLocale == nullptr)
        GTEST_SKIP() << "no comma-decimal locale installed";

    const auto written = ModelBlockFormat::FormatNumber (-3.5);
    const auto read = DeviceModel::ParseNumber ("0.25");
    // The locale goes back before the checks, so a failure is reported under the usual one.
    std::setlocale (LC_ALL, previous.c_str());

    EXPECT_EQ (written, "-3.5") << "under " << commaLocale;
    EXPECT_EQ (read, 0.25) << "under " << commaLocale;
}

// ---- lines ---------------------------------------------------------------------

TEST (ReadLine, EndsAtLfCrOrCrLf)
{
    // The text mixes the three line ends, and its last line has none, yet still counts as a line.
    const std::string text = "a:1\r\nb:2\rc:3\nd:4";
    juce::MemoryInputStream in (text.data(), text.size(), false);
    juce::String line;
    juce::StringArray lines;
    while (ModelBlockFormat::ReadLine (in, line))
        lines.add (line);
    EXPECT_EQ (lines, juce::StringArray ({ "a:1", "b:2", "c:3", "d:4" }));
    // At the end of the stream the reader returns false and leaves the caller's string alone.
    line = "kept";
    EXPECT_FALSE (ModelBlockFormat::ReadLine (in, line));
    EXPECT_EQ (line, "kept");
}

struct LineBytesCase
{
    const char* name;
    // A std::string carries its own length, so a case can hold a NUL byte.
    std::string bytes;
    const char* expectedUtf8;
};

class ReadLineBytes : public ::testing::TestWithParam<LineBytesCase> {};

// Old files may hold Latin-1 text, and damaged ones anything: no line is
// lost, and malformed UTF-8 (overlong forms, surrogates) is taken byte by
// byte as Latin-1 instead of being handed to the string class.
TEST_P (ReadLineBytes, DecodesUtf8OrFallsBackToLatin1)
{
    const auto& bytes = GetParam().bytes;
    juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
    juce::String line;
    ASSERT_TRUE (ModelBlockFormat::ReadLine (in, line));
    EXPECT_EQ (line, juce::String (juce::CharPointer_UTF8 (GetParam().expectedUtf8)));
}

// In the Latin-1 fallback each byte becomes the character of the same number: the overlong pair C0
// 80 turns into U+00C0 and U+0080, which are C3 80 and C2 80 in UTF-8. The NUL case passes its
// length, 6, because the literal would otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P (Bytes, ReadLineBytes, ::testing::Values (
    LineBytesCase { "Utf8", "K:M\xc3\xbcn\n", "K:M\xc3\xbcn" },
    LineBytesCase { "Latin1", "K:M\xfcn\n", "K:M\xc3\xbcn" },
    LineBytesCase { "NulDropped", std::string ("K:a\0b\n", 6), "K:ab" },
    LineBytesCase { "OverlongNul", "K:\xc0\x80x\n", "K:\xc3\x80\xc2\x80x" },
    LineBytesCase { "Surrogate", "K:\xed\xa0\x80\n", "K:\xc3\xad\xc2\xa0\xc2\x80" },
    LineBytesCase { "TruncatedSequence", "K:\xe2\x82\n", "K:\xc3\xa2\xc2\x82" }),
    [] (const auto& info) { return std::string (info.param.name); });

struct SplitCase
{
    const char* line;
    const char* key;
    const char* value;
};

class SplitKeyValueCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P (SplitKeyValueCases, SplitsAtTheFirstColon)
{
    juce::String key, value;
    ModelBlockFormat::SplitKeyValue (GetParam().line, key, value);
    EXPECT_EQ (key.toStdString(), GetParam().key);
    EXPECT_EQ (value.toStdString(), GetParam().value);
}

// Tabs vanish even from inside a key, and later colons belong to the value. A line without a
// colon, an empty one included, gives a key of one space and an empty value, so it cannot pass for
// a named key.
INSTANTIATE_TEST_SUITE_P (Lines, SplitKeyValueCases, ::testing::Values (
    SplitCase { "Serial:1234567", "Serial", "1234567" },
    SplitCase { "Level_Sensitivity: -3.5", "Level_Sensitivity", "-3.5" },
    SplitCase { "  \tSerial:\t 5", "Serial", "5" },
    SplitCase { "Se\trial:5", "Serial", "5" },
    SplitCase { "Name:a:b:c", "Name", "a:b:c" },
    SplitCase { "Data_End:", "Data_End", "" },
    SplitCase { "no colon here", " ", "" },
    SplitCase { "", " ", "" },
    SplitCase { " ", " ", "" }));

class SplitBracketCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P (SplitBracketCases, KeyRunsToTheFirstClosingBracket)
{
    juce::String key, value;
    ModelBlockFormat::SplitBracketKeyValue (GetParam().line, key, value);
    EXPECT_EQ (key.toStdString(), GetParam().key);
    EXPECT_EQ (value.toStdString(), GetParam().value);
}

// The key keeps its brackets, and a second pair further on stays in the value. A line without
// brackets gives the same one-space key as a line without a colon does in the other form.
INSTANTIATE_TEST_SUITE_P (Lines, SplitBracketCases, ::testing::Values (
    SplitCase { "[Level_dB] -3,5", "[Level_dB]", "-3,5" },
    SplitCase { "  [Time_of_Flight_s]0.0021", "[Time_of_Flight_s]", "0.0021" },
    SplitCase { "[Model] K201A [x]", "[Model]", "K201A [x]" },
    SplitCase { "Level_dB -3", " ", "" }));
