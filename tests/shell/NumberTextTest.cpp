// A number where a page shows it, in the language's own way: the decimal
// mark of each of the ten languages, the rounding, the sign.

#include "shell/Language.h"
#include "shell/NumberText.h"

#include <gtest/gtest.h>

namespace
{
struct NumberCase
{
    const char* setting;    // the "language" setting
    double value;
    int decimals;
    const char* shown;
};

class NumbersInTheLanguage : public ::testing::TestWithParam<NumberCase> {};

TEST_P (NumbersInTheLanguage, AreWrittenWithItsDecimalMark)
{
    const auto& c = GetParam();
    const auto* choice = Utils::FindLanguage (c.setting);
    ASSERT_NE (choice, nullptr);
    // The language as its built-in text names it, as the program installs it.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (choice->resourceName), false));
    EXPECT_EQ (NumberText::Decimal (c.value, c.decimals), c.shown) << c.setting;
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Languages, NumbersInTheLanguage, ::testing::Values (
    NumberCase { "German", -20.0, 1, "-20,0" },
    NumberCase { "French", -20.04, 1, "-20,0" },
    NumberCase { "Spanish", 0.25, 2, "0,25" },
    NumberCase { "Italian", -0.05, 1, "-0,1" },         // rounded half away from zero
    NumberCase { "Portuguese", 72.5, 1, "72,5" },
    NumberCase { "Finnish", -130.0, 1, "-130,0" },
    NumberCase { "English", -20.0, 1, "-20.0" },
    NumberCase { "Chinese", 3.14159, 2, "3.14" },
    NumberCase { "Japanese", -6.5, 1, "-6.5" },
    NumberCase { "Korean", 85.0, 1, "85.0" },
    NumberCase { "German", 84.6, 0, "85" }));           // no decimals: no mark

TEST (NumbersInTheLanguage, WithoutTranslationsTheyKeepThePoint)
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_EQ (NumberText::CurrentLanguage(), "English");
    EXPECT_EQ (NumberText::Decimal (-12.5, 1), "-12.5");
    EXPECT_EQ (NumberText::WithMark ("-12.25"), "-12.25");
    EXPECT_EQ (NumberText::Decimal (-12.5, 1, "German"), "-12,5");
    EXPECT_EQ (NumberText::Decimal (-12.5, 1, "Klingon"), "-12.5") << "a language nobody named keeps the point";
}
}
