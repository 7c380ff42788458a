/*
 * Pins down which names are accepted and how two version texts are ordered. Both are table-driven
 * tests of plain functions that share no state, so a new rule is usually one more row. The
 * forbidden characters also get a loop that tries each one at the start, in the middle and at the
 * end of a name.
 */
#include "shell/NameAndVersionChecks.h"

#include <gtest/gtest.h>

struct NameCase
{
    const char* name;   // UTF-8
    bool valid;
};

class NameCheck : public ::testing::TestWithParam<NameCase> {};

TEST_P (NameCheck, AcceptsOrRejects)
{
    EXPECT_EQ (Utils::IsValidName (juce::CharPointer_UTF8 (GetParam().name)), GetParam().valid) << GetParam().name;
}

// White space is refused at either end but allowed inside, and letters outside ASCII are accepted.
INSTANTIATE_TEST_SUITE_P (Names, NameCheck, ::testing::Values (
    NameCase { "Studio A", true },
    NameCase { "Mix-Room_2 (new)", true },
    NameCase { "v1.2 [B], x; ~^", true },
    NameCase { "R\xc3\xa4tt\xc3\xa4 \xe6\xb7\xb7\xe9\x9f\xb3", true },
    NameCase { "", false },
    NameCase { " Studio", false },
    NameCase { "Studio ", false },
    NameCase { "\tStudio", false },
    NameCase { "Studio\r", false },
    NameCase { "Studio\n", false },
    NameCase { "\vStudio", false },
    NameCase { "Studio\f", false },
    NameCase { " ", false },
    NameCase { "A/B", false },
    NameCase { "50%", false }));

TEST (NameCheck, EachForbiddenCharacterIsRejectedWhereverItStands)
{
    const juce::String forbidden = Utils::kCharactersNotInNames;
    // Ties the constant to the list below: a character added to the constant alone fails here, a
    // reminder to extend the loop.
    ASSERT_EQ (forbidden.length(), 21);
    for (auto c : { '\\', '/', ':', '*', '?', '|', '<', '>', '"', '#', '%', '&', '{', '}', '$', '!', '\'', '@', '+', '=', '`' })
    {
        const auto s = juce::String::charToString ((juce::juce_wchar) c);
        EXPECT_FALSE (Utils::IsValidName (s + "Studio")) << c;
        EXPECT_FALSE (Utils::IsValidName ("Stu" + s + "dio")) << c;
        EXPECT_FALSE (Utils::IsValidName ("Studio" + s)) << c;
    }
}

struct VersionCase
{
    const char* first;
    const char* second;
    // Compared exactly, so the function must return -1, 0 or 1 and not just any number of the
    // right sign.
    int result;
};

class VersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P (VersionComparison, OrdersFieldByFieldAsNumbers)
{
    EXPECT_EQ (Utils::CompareVersions (GetParam().first, GetParam().second), GetParam().result);
    // Swapping the texts turns the order round.
    EXPECT_EQ (Utils::CompareVersions (GetParam().second, GetParam().first), -GetParam().result);
}

// Missing and empty fields count as zero, so "4.1" equals "4.1.0" and "4..1" equals "4.0.1".
// Fields compare as numbers: 10 is above 9, which puts "4.10.0" after "4.9.9".
INSTANTIATE_TEST_SUITE_P (Versions, VersionComparison, ::testing::Values (
    VersionCase { "4.1.0", "4.1.0", 0 },
    VersionCase { "4.1", "4.1.0", 0 },
    VersionCase { "4.10.0", "4.9.9", 1 },
    VersionCase { "4.1.0", "4.1.1", -1 },
    VersionCase { "5", "4.9", 1 },
    VersionCase { "4.2.0", "4.1.9", 1 },
    VersionCase { "4..1", "4.0.1", 0 },
    VersionCase { "", "0.0", 0 },
    VersionCase { "", "0.0.1", -1 },
    VersionCase { "04.01", "4.1", 0 },
    VersionCase { "4.1.0.1", "4.1", 1 },
    // A field too long for any integer still compares without overflowing.
    VersionCase { "4.99999999999999999999999999", "4.1", 1 }));
