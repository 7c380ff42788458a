// How every number box reads what was typed: the whole text is the number.

#include "shell/TypedNumber.h"

#include <gtest/gtest.h>

namespace
{
struct ParseCase
{
    const char* text;   // UTF-8
    double value;
};

class TypedNumbers : public ::testing::TestWithParam<ParseCase> {};

TEST_P (TypedNumbers, AreReadWhole)
{
    const auto& c = GetParam();
    const auto number = TypedNumber::Parse (juce::String::fromUTF8 (c.text));
    // An empty result ends the case here, because the next check dereferences the optional.
    ASSERT_TRUE (number.has_value()) << c.text;
    EXPECT_DOUBLE_EQ (*number, c.value) << c.text;
}

// Either decimal mark may come with an exponent: 2,5E-1 is 2.5 times 0.1, so 0.25. The minus
// U+2212 stands in a literal of its own, since a hex escape takes in every hex digit that follows
// it and would swallow the 12.
INSTANTIATE_TEST_SUITE_P (Texts, TypedNumbers, ::testing::Values (
    ParseCase { "12", 12.0 },
    ParseCase { "  -3.5  ", -3.5 },
    ParseCase { "-3,5", -3.5 },                       // a decimal comma
    ParseCase { "\xe2\x88\x92" "12", -12.0 },         // the typographic minus (U+2212)
    ParseCase { "+6", 6.0 },
    ParseCase { ".5", 0.5 },
    ParseCase { "12.", 12.0 },
    ParseCase { "1e3", 1000.0 },                      // an exponent read whole
    ParseCase { "2,5E-1", 0.25 },
    ParseCase { "-0", 0.0 }));

// 1e999 lies beyond the largest double (about 1.8e308) and is refused, not read as infinity.
TEST (TypedNumbers, ATextThatIsNotOnlyANumberIsRefused)
{
    for (const char* text : { "", "  ", "abc", "0x10", "12abc", "abc12", "--3", "+-3", "- 3", "12 13", "1.2.3", "1,2,3",
                              "1e", "1e+", "1e3x", "1e999", "-1e999", "2E41111111111111", "1e-0001", "inf", "nan", ".", ",", "3 dB", "12ms", "\xe2\x88\x92" })
        EXPECT_FALSE (TypedNumber::Parse (juce::String::fromUTF8 (text)).has_value()) << "\"" << text << "\"";
}

TEST (TypedNumbers, OnlyTheBoxsOwnUnitMayFollow)
{
    const juce::StringArray units { "dBSPL", "dB" };
    // Comparing the optional itself makes a refused text fail as well, as an empty optional equals
    // no number.
    EXPECT_EQ (TypedNumber::Parse ("-12.5 dB", units), -12.5);
    EXPECT_EQ (TypedNumber::Parse ("80dBSPL", units), 80.0);
    EXPECT_EQ (TypedNumber::Parse ("-3 db", units), -3.0);
    for (const char* text : { "dB", "-12 dBu", "dB -12", "-12 dB dB", "-12 Hz" })
        EXPECT_FALSE (TypedNumber::Parse (text, units).has_value()) << text;
}
}
