// Lines read in place from memory and numbers written without strings must
// give exactly what reading byte by byte and formatting through printf gave.
#include "models/ModelBlockFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace
{
    // A stream that is not held in memory: read a byte at a time.
    class TrickleStream final : public juce::InputStream
    {
    public:
        // The inner stream refers to the text without copying it, so the string must outlive this
        // object.
        explicit TrickleStream (const std::string& text) : inner (text.data(), text.size(), false) {}
        juce::int64 getTotalLength() override { return inner.getTotalLength(); }
        bool isExhausted() override { return inner.isExhausted(); }
        // Handing out one byte per call means that a reader cannot rely on getting a whole block
        // at once. A request for 0 bytes stays 0.
        int read (void* destBuffer, int maxBytesToRead) override { return inner.read (destBuffer, std::min (maxBytesToRead, 1)); }
        juce::int64 getPosition() override { return inner.getPosition(); }
        bool setPosition (juce::int64 newPosition) override { return inner.setPosition (newPosition); }

    private:
        juce::MemoryInputStream inner;
    };

    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Collects the pairs through the one-step readers until they report the end of the stream. The
    // flag selects the bracket form or the colon form, so one loop serves both.
    Pairs ReadAll (juce::InputStream& in, bool brackets)
    {
        Pairs pairs;
        juce::String key, value;
        while (brackets ? ModelBlockFormat::ReadBracketKeyValue (in, key, value) : ModelBlockFormat::ReadKeyValue (in, key, value))
            pairs.emplace_back (key.toStdString(), value.toStdString());
        return pairs;
    }

    // Whole lines first, split afterwards.
    Pairs ReadLinesThenSplit (const std::string& text, bool brackets)
    {
        // The reference result takes the byte-by-byte path on purpose: a mistake made only when
        // reading in place then shows up as a difference.
        TrickleStream in (text);
        Pairs pairs;
        juce::String line, key, value;
        while (ModelBlockFormat::ReadLine (in, line))
        {
            if (brackets)
                ModelBlockFormat::SplitBracketKeyValue (line, key, value);
            else
                ModelBlockFormat::SplitKeyValue (line, key, value);
            pairs.emplace_back (key.toStdString(), value.toStdString());
        }
        return pairs;
    }

    // The block reader's lines as text.
    Pairs ReadAllThroughLineReader (juce::InputStream& in)
    {
        Pairs pairs;
        ModelBlockFormat::LineReader lines (in);
        // Key and value are copied into strings of their own before Next moves to the following
        // line.
        while (lines.Next())
            pairs.emplace_back (lines.KeyText().toStdString(), lines.ValueText().toStdString());
        return pairs;
    }

    // Lines of every length around the eight-byte steps of the scan, each
    // with a NUL, a byte above 0x7F or nothing odd at some place, and every
    // kind of line end.
    std::string LinesAcrossEightByteSteps()
    {
        // The index (length + odd) % 3 rotates the line ends, so each length meets all three. At
        // length 8 the plain line ends in CR, the one with the NUL in CR LF and the one with the
        // high byte in LF.
        const char* ends[] = { "\r\n", "\n", "\r" };
        std::string text;
        for (int length = 0; length < 26; ++length)
            for (int odd = 0; odd < 3; ++odd)
            {
                // The number in the key makes a failing line easy to find in the output.
                std::string line = "K" + std::to_string (length) + ":" + std::string ((size_t) length, 'v');
                // The NUL goes in at the index equal to length: before the key at length 0, among
                // the v's for the longer lines. The high byte moves in steps of three and wraps
                // round, so it can land in the key as well: at length 8 the line has 11
                // characters, and 24 % 11 = 2 puts it just before the colon.
                if (odd == 1)
                    line.insert ((size_t) length % line.size(), 1, '\0');
                else if (odd == 2)
                    line.insert ((size_t) (length * 3) % line.size(), 1, '\xe9');
                text += line + ends[(length + odd) % 3];
            }
        return text;
    }

    // snprintf takes its decimal point from the process locale, so callers set LC_NUMERIC to "C"
    // before they use this as the reference.
    std::string Printf (double value)
    {
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), "%g", value);
        return buffer;
    }

    // The writer comes in as a function pointer, and its output is caught in memory. The fixed key
    // "Gain:" is part of the text that callers compare.
    std::string Written (bool (*write) (juce::OutputStream&, const char*, double), double value)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (write (out, "Gain:", value));
        return out.toString().toStdString();
    }
}

struct LinesCase
{
    const char* name;
    std::string text;
};

class LinesInPlace : public ::testing::TestWithParam<LinesCase> {};

// Compares several ways of reading the same text: in place, byte by byte, and whole lines split
// afterwards. They are compared with each other and not with a written-out result, so a rule that
// all of them got wrong would pass here; the expected texts stand in the format tests.
TEST_P (LinesInPlace, ReadTheSameAsByteByByte)
{
    const auto& text = GetParam().text;
    for (bool brackets : { false, true })
    {
        juce::MemoryInputStream memory (text.data(), text.size(), false);
        TrickleStream trickle (text);
        const auto inPlace = ReadAll (memory, brackets);
        EXPECT_EQ (inPlace, ReadAll (trickle, brackets)) << (brackets ? "brackets" : "colons");
        EXPECT_EQ (inPlace, ReadLinesThenSplit (text, brackets)) << (brackets ? "brackets" : "colons");
        // Reading in place must also move the stream's own position, or whoever reads on from the
        // stream would see the same lines again.
        EXPECT_TRUE (memory.isExhausted());
    }

    // The block reader splits the same lines the same way, in place or not.
    juce::MemoryInputStream memory (text.data(), text.size(), false);
    // The block reader is compared in the colon form only, with the result of the one-step reader
    // as its reference.
    const auto colons = ReadAll (memory, false);
    juce::MemoryInputStream inMemory (text.data(), text.size(), false);
    TrickleStream trickle (text);
    EXPECT_EQ (ReadAllThroughLineReader (inMemory), colons) << "in memory";
    EXPECT_EQ (ReadAllThroughLineReader (trickle), colons) << "byte by byte";
    EXPECT_TRUE (inMemory.isExhausted());
}

// The s suffix keeps the bytes after an embedded NUL. Some literals are broken in two before an
// "e" because that letter is a hex digit and would be drawn into the escape before it. In
// "a:1\r\r\nb:2" the first CR ends a line by itself, and the CR LF after it ends an empty one.
INSTANTIATE_TEST_SUITE_P (Texts, LinesInPlace, ::testing::Values (
    LinesCase { "LineEnds", "a:1\r\nb:2\rc:3\nd:4" },
    LinesCase { "EmptyLinesAndTrailingCr", "\r\n\n\r:x\r" },
    LinesCase { "CrAtTheVeryEnd", "Key:value\r" },
    LinesCase { "CrCrLf", "a:1\r\r\nb:2" },
    LinesCase { "NulInside", "K\0ey:a\0b\r\nNext:\0\n"s },
    LinesCase { "OnlyNul", "\0"s },
    LinesCase { "Latin1KeyAndValue", "M\xfc\tnchen:Gr\xfc\xdf" "e\r\n[K\xe9y] v\xe9\n" },
    LinesCase { "Utf8KeyAndValue", "M\xc3\xbcnchen: Gr\xc3\xbc\xc3\x9f" "e\r\n" },
    LinesCase { "BrokenUtf8", "K:\xc0\x80x\nK:\xed\xa0\x80\nK:\xe2\x82\n" },
    LinesCase { "TabsAndSpaces", " \t Se\trial:\t 5 \r\n\t[Lev\tel] \t-3\r\n" },
    LinesCase { "NoSeparator", "no colon here\r\nno bracket either\r\n" },
    LinesCase { "LongLine", "Name:" + std::string (5000, 'x') + "\r\nGain:-3\r\n" },
    LinesCase { "ColonsInValue", "Name:a:b:c]d\r\n" },
    LinesCase { "AcrossEightByteSteps", LinesAcrossEightByteSteps() }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ReadFilterValues, ReadsTheSameValuesAsTheTextLines)
{
    const std::string text = "Frequency: 1e3\r\nGain:-3,5\r\nQ_Value:abc\r\nSR:\t48000 Hz\r\nNext:1\r\n";
    juce::MemoryInputStream in (text.data(), text.size(), false);
    double numbers[3] {};
    juce::String word;
    // The flag starts out true, so the check for false proves that the call wrote it.
    bool ended = true;
    // The count covers the number lines only; the line after them is taken as the word. With a
    // count of 3 the call uses up four lines, and "Next" is the first one left.
    ASSERT_TRUE (ModelBlockFormat::ReadFilterValues (in, 3, numbers, word, ended));
    EXPECT_FALSE (ended);
    EXPECT_EQ (numbers[0], ModelBlockFormat::ParseNumber (juce::String ("1e3")));
    EXPECT_EQ (numbers[1], -3.5);
    // Text that is no number gives 0 and does not make the call fail.
    EXPECT_EQ (numbers[2], 0.0);
    // The blanks before the word are dropped, the one inside it is kept.
    EXPECT_EQ (word, "48000 Hz");

    juce::String key, value;
    ASSERT_TRUE (ModelBlockFormat::ReadKeyValue (in, key, value));
    EXPECT_EQ (key, "Next") << "the line after the values is left for the block";
}

TEST (ReadFilterValues, StopsAtTheBlockEndWhateverItsTabs)
{
    // In the second text the end line has tabs before and inside its key. They are removed before
    // the key is compared, so it still ends the block.
    for (const std::string text : { "Frequency:100\r\nData_End:\r\nClass:X\r\n", "Frequency:100\r\n\tData\t_End:\r\nClass:X\r\n" })
    {
        juce::MemoryInputStream in (text.data(), text.size(), false);
        double numbers[2] {};
        juce::String word;
        bool ended = false;
        EXPECT_FALSE (ModelBlockFormat::ReadFilterValues (in, 2, numbers, word, ended));
        // A false result has two causes, and this flag tells them apart: true when the block's end
        // line came too early, false when the stream ran out.
        EXPECT_TRUE (ended);
        juce::String key, value;
        ASSERT_TRUE (ModelBlockFormat::ReadKeyValue (in, key, value));
        EXPECT_EQ (key, "Class") << "the end line is taken, nothing after it";
    }

    // Both numbers are present here, but the stream stops before the word line.
    const std::string cut = "Frequency:100\r\nGain:1";
    juce::MemoryInputStream in (cut.data(), cut.size(), false);
    double numbers[2] {};
    juce::String word;
    bool ended = true;
    EXPECT_FALSE (ModelBlockFormat::ReadFilterValues (in, 2, numbers, word, ended)) << "the word line is missing";
    EXPECT_FALSE (ended);
}

// Awkward values: each is written as printf's "%g" writes it in the C locale,
// except that a value that is not finite is written as 0.
TEST (NumberLines, WriteWhatPrintfWrites)
{
    // The name is copied at once, since the next setlocale call may overwrite the text behind the
    // pointer.
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    std::setlocale (LC_NUMERIC, "C");

    // Several values sit where the form changes: 999999 keeps six plain digits, while 999999.5
    // rounds up to a seventh and becomes 1e+06. Negative zero keeps its sign, as printf writes it.
    // The list also holds the smallest and the largest positive doubles.
    const double values[] = { 0.0, -0.0, 1.0, -1.0, 0.1, 0.5, -3.5, 48000.0, 1e+06, 999999.0, 999999.5, 1234567.0,
                              -1234565.0, 0.0001, 0.00001, 1.5e-7, 1e-300, 4.9406564584124654e-324,
                              std::numeric_limits<double>::min(), std::numeric_limits<double>::max(), -1e+100,
                              (double) 0.1f, (double) -2.25f, (double) 8000.5f, (double) 3.14159265f, 123456.5,
                              100000.0, 0.000123456789, 1e15, 2.5e-5 };
    for (double v : values)
    {
        EXPECT_EQ (ModelBlockFormat::FormatNumber (v).toStdString(), Printf (v)) << v;
        EXPECT_EQ (Written (&ModelBlockFormat::WriteNumberLine, v), "Gain:" + Printf (v) + "\r\n") << v;
    }

    // These need a loop of their own because printf would write them as words such as "nan" or
    // "inf", not as 0.
    for (double v : { std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
    {
        EXPECT_EQ (ModelBlockFormat::FormatNumber (v), "0");
        EXPECT_EQ (Written (&ModelBlockFormat::WriteNumberLine, v), "Gain:0\r\n");
    }
    std::setlocale (LC_NUMERIC, previous.c_str());
}

// The writer takes a short way for values with few digits; across every
// kind of value it must still agree with printf digit for digit.
TEST (NumberLines, AgreeWithPrintfAcrossManyValues)
{
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    std::setlocale (LC_NUMERIC, "C");

    std::vector<double> values;
    // The seed is fixed, so a failing value turns up again on the next run.
    juce::Random random (20260);
    for (int i = 0; i < 100000; ++i)
    {
        // Random bit patterns spread the values over the whole range of exponents, which random
        // decimal numbers would not. Some patterns are NaN or infinity and are skipped in the
        // comparison below. memcpy reinterprets the bits without breaking the aliasing rules.
        const auto bits32 = (uint32_t) random.nextInt();
        float f;
        std::memcpy (&f, &bits32, sizeof (f));
        values.push_back ((double) f);

        const auto bits64 = (uint64_t) random.nextInt64();
        double d;
        std::memcpy (&d, &bits64, sizeof (d));
        values.push_back (d);
    }
    // Values as people and the optimiser type them, in both precisions.
    for (int k = -20000; k <= 20000; k += 7)
        for (double scale : { 1.0, 0.1, 0.01, 0.001, 1e-4, 1e-5, 1e-6, 10.0, 1e3, 1e5, 1e6 })
        {
            values.push_back (k * scale);
            // The detour through float gives values such as 0.1f widened to double, whose digits
            // go on long after the sixth place.
            values.push_back ((double) (float) (k * scale));
        }
    // Around the edges of the fixed form and of rounding to six digits.
    for (double edge : { 1e-5, 1e-4, 1e5, 1e6, 999999.5, 99999.95, 0.000999999, 123456.5, 1234565.0 })
        for (double step = -16; step <= 16; ++step)
        {
            // Steps from -16 to 16 move the value by up to 1.6e-15 of its size, a few neighbouring
            // doubles to either side of the edge. The float line below does the same at up to
            // 1.6e-7, which is about the spacing of floats.
            values.push_back (std::nextafter (edge, edge * 2) + step * edge * 1e-16);
            values.push_back ((double) std::nextafter ((float) edge, (float) (edge * 2)) + step * edge * 1e-8);
        }

    int checked = 0;
    for (double v : values)
    {
        if (! std::isfinite (v))
            continue;
        // The assertion stops at the first difference, and the hexadecimal form shows the exact
        // value, which six digits could not.
        ASSERT_EQ (ModelBlockFormat::FormatNumber (v).toStdString(), Printf (v)) << std::hexfloat << v;
        ++checked;
    }
    // Guards against a list that shrinks unnoticed. The loops make 200000 + 125730 + 594 = 326324
    // values, and the few that are not finite still leave well over the limit.
    EXPECT_GT (checked, 300000);
    std::setlocale (LC_NUMERIC, previous.c_str());
}

TEST (NumberLines, IntegersAsTheirDecimalText)
{
    // The smallest 64-bit value is the hard case: its magnitude is one more than the largest, so
    // it cannot simply be negated and then written digit by digit.
    for (int64_t v : { (int64_t) 0, (int64_t) -1, (int64_t) 48000, (int64_t) 2000101, std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max() })
    {
        juce::MemoryOutputStream out;
        ASSERT_TRUE (ModelBlockFormat::WriteIntegerLine (out, "Serial:", v));
        EXPECT_EQ (out.toString(), "Serial:" + juce::String (v) + "\r\n");
        EXPECT_EQ (ModelBlockFormat::FormatInteger (v), juce::String (v));
    }
}

TEST (KeyValueLines, LongLinesAreWrittenWhole)
{
    const auto value = juce::String::repeatedString ("\xc3\xbc", 400) + "end";   // longer than any stack buffer
    juce::MemoryOutputStream out;
    ASSERT_TRUE (ModelBlockFormat::WriteKeyValue (out, juce::String ("Name:"), juce::String::fromUTF8 (value.toRawUTF8())));
    // An empty value still gives a complete line with its key and line end. Being written second,
    // it also shows that the long line before it ended properly.
    ASSERT_TRUE (ModelBlockFormat::WriteKeyValue (out, "Next:", {}));
    EXPECT_EQ (out.toUTF8(), "Name:" + juce::String::fromUTF8 (value.toRawUTF8()) + "\r\nNext:\r\n");
}

// Numbers as files hold them, read the short way, must read as the C
// library's strtod reads them (then held in single precision).
TEST (NumberValues, ReadAsStrtodReadsThem)
{
    // strtod reads the C locale's numbers here; the locale is the process's
    // again however the test ends, an assertion's early return included.
    struct NumericLocale
    {
        NumericLocale() { std::setlocale (LC_NUMERIC, "C"); }
        ~NumericLocale() { std::setlocale (LC_NUMERIC, previous.c_str()); }
        // Member initialisers run before the constructor's body, so the old name is saved before
        // the locale changes.
        const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    } cLocale;

    juce::Random random (51);
    for (int i = 0; i < 200000; ++i)
    {
        // One to 17 digits go from short numbers to more digits than a float can hold, so the
        // rounding is tested along with the digits.
        const int digits = 1 + random.nextInt (17);
        std::string text = random.nextBool() ? "-" : "";
        const int point = random.nextInt (digits + 1);
        for (int d = 0; d < digits; ++d)
        {
            // No point is written when its place is 0 or equals the digit count, so whole numbers
            // occur too. With three digits and place 2, the digits 1, 2, 5 become "12.5".
            if (d == point && d > 0)
                text += ".";
            text += (char) ('0' + random.nextInt (10));
        }
        const bool comma = random.nextInt (4) == 0;
        // Only this copy gets the comma. strtod needs the text with the point, because in the C
        // locale it would stop at a comma.
        std::string withComma = text;
        if (comma)
            for (auto& c : withComma)
                if (c == '.')
                    c = ',';

        // Rounding to float and widening again matches the precision the parser keeps, so the
        // comparison can be exact.
        const double expected = (double) (float) std::strtod (text.c_str(), nullptr);
        ASSERT_EQ (ModelBlockFormat::ParseNumber (std::string_view (withComma)), expected) << withComma;
        // The same number with text after it must give the same result: the parser has to stop
        // where the number ends and not at the end of the view.
        ASSERT_EQ (ModelBlockFormat::ParseNumber (std::string_view (withComma + ";rest")), expected) << withComma;
    }
}
