// Filter banks and the reader of the woofer-system calibration's
// filter-group results.
#include "ModelTestSupport.h"

#include "models/FilterBankImport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using FilterBankImport::Destination;

TEST (FilterBank, CopiesCarryEveryField)
{
    FilterBank bank;
    bank.name = "BW";
    bank.word1 = 7;
    bank.word2 = -3;
    bank.delayA = 1.5f;
    bank.delayB = 2.5f;
    // Position 39 is the last of a bank's forty entries; 40 and -1 give a null pointer further
    // down. Using the last one also shows that copying and comparing reach the end of the bank.
    auto* e = bank.Entry (39);
    ASSERT_NE (e, nullptr);
    e->index = 39;
    e->sampleRate = 48000;
    e->frequency = 80.0f;
    e->gain = -3.0f;
    e->q = 2.0f;
    e->text = "kept";
    e->coefficients = { 0.9f, -1.8f, 0.9f, 1.8f, -0.81f };

    const FilterBank copy = bank;
    EXPECT_EQ (copy, bank);
    FilterBank other = bank;
    // Only the text of one entry differs, so the comparison must go down to each entry's text and
    // not stop at the numbers.
    other.entries[39].text = "changed";
    EXPECT_NE (other, bank);

    EXPECT_EQ (bank.Entry (40), nullptr);
    EXPECT_EQ (bank.Entry (-1), nullptr);
    EXPECT_TRUE (FilterBank().entries[0].IsPassThrough()) << "a new entry passes the signal";
}

TEST (FilterBankImport, ReadsEveryPartOfAResult)
{
    // The input mixes the forms a result may take: numbers as numbers or as text, true for a
    // number, a list of filters or one filter alone, and too few coefficients.
    auto in = StreamOf (R"({ "targetuid": "3600101", "cal_mode": "ext", "XO_to_main": 85.9, "RateFlatness": 91.5, "RateCorrelated": "88.25",
        "filtergroups": [
            { "name": "BS_Trim", "filters": [ { "fx": 40, "db": -3, "q": 2, "ndx": 2, "coeffs": [ 1, -1.9, 0.9, 1.9, -0.91 ] },
                                              { "fx": "63", "db": true, "ndx": 4.7, "coeffs": [ 1, 0, 0, 0 ] } ] },
            { "name": "room_trim", "filters": { "ndx": 16, "coeffs": [ 1, 0, 0, 0, 0 ] } },
            { "name": "tweeter", "filters": [] } ] })");
    const auto r = FilterBankImport::Read (*in);
    ASSERT_TRUE (r.parsed);
    EXPECT_EQ (r.targetUid, "3600101");
    EXPECT_EQ (r.calMode, "ext");
    EXPECT_EQ (r.xoToMain, 85) << "whole hertz, cut";
    EXPECT_EQ (r.rateFlatness, 91.5f);
    EXPECT_EQ (r.rateCorrelated, 88.25f);

    ASSERT_EQ (r.groups.size(), 3u);
    // The group name decides the destination. A name without one, such as tweeter, is kept as
    // unknown and not dropped, so the groups stay in the order of the file.
    EXPECT_EQ (r.groups[0].destination, Destination::bassTrim);
    ASSERT_EQ (r.groups[0].filters.size(), 2u);
    const auto& first = r.groups[0].filters[0];
    EXPECT_TRUE (first.HasUsableCoefficients());
    EXPECT_EQ (first.index, 2);
    EXPECT_EQ (first.coefficients[1], -1.9f);
    const auto& second = r.groups[0].filters[1];
    // Four coefficients are one short of the five a filter needs, so the set is unusable, but the
    // count tells how many came. The other fields are still read: the text 63 as 63, true as 1,
    // and 4.7 cut to 4.
    EXPECT_FALSE (second.HasUsableCoefficients());
    EXPECT_EQ (second.coefficientCount, 4);
    EXPECT_EQ (second.frequency, 63.0f);
    EXPECT_EQ (second.gain, 1.0f);
    EXPECT_EQ (second.index, 4);
    EXPECT_EQ (second.q, 0.0f) << "a missing key reads as 0";

    EXPECT_EQ (r.groups[1].destination, Destination::roomTrim);
    ASSERT_EQ (r.groups[1].filters.size(), 1u) << "a single filter object";
    EXPECT_EQ (r.groups[2].destination, Destination::unknown);
    EXPECT_TRUE (r.groups[2].filters.empty());
}

struct NumberCase
{
    const char* name;
    const char* json;
    int crossover;
    float flatness;
};

class FilterGroupNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P (FilterGroupNumbers, NeverBecomeSomethingThatIsNoNumber)
{
    auto in = StreamOf (GetParam().json);
    const auto r = FilterBankImport::Read (*in);
    ASSERT_TRUE (r.parsed);
    EXPECT_EQ (r.xoToMain, GetParam().crossover);
    EXPECT_EQ (r.rateFlatness, GetParam().flatness);
}

// Fractions are cut towards zero, so -120.5 gives -120 and not -121. A value its type cannot hold
// becomes 0: 3e9 is past the largest int and 1e300 past the largest float. Text is read as far as
// it is a number, so 12.5x gives 12.5 and abc gives 0. A list at the top still counts as parsed,
// but nothing inside it is read.
INSTANTIATE_TEST_SUITE_P (
    FilterBankImport, FilterGroupNumbers,
    ::testing::Values (NumberCase { "Missing", R"({ })", 0, 0.0f },
                       NumberCase { "Negative", R"({ "XO_to_main": -120.5, "RateFlatness": -1 })", -120, -1.0f },
                       NumberCase { "PastTheIntRange", R"({ "XO_to_main": 3e9 })", 0, 0.0f },
                       NumberCase { "PastSinglePrecision", R"({ "RateFlatness": 1e300 })", 0, 0.0f },
                       NumberCase { "Texts", R"({ "XO_to_main": "abc", "RateFlatness": "12.5x" })", 0, 12.5f },
                       NumberCase { "ObjectsAndLists", R"({ "XO_to_main": { "hz": 90 }, "RateFlatness": [ 5 ] })", 0, 0.0f },
                       NumberCase { "AList", R"([ { "XO_to_main": 90 } ])", 0, 0.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FilterBankImport, TermsThatAreNoNumbersAreMarked)
{
    // 1e39 is valid JSON but larger than a float can hold, and 1e12 is too large for an int.
    auto in = StreamOf (R"({ "filtergroups": [ { "name": "md_trim", "filters": [
        { "ndx": 1, "coeffs": [ 1, 0, 1e39, 0, 0 ] }, { "ndx": 1e12, "coeffs": [ 1, 0, 0, 0, 0 ] } ] } ] })");
    const auto r = FilterBankImport::Read (*in);
    ASSERT_EQ (r.groups.size(), 1u);
    const auto& f = r.groups[0].filters;
    ASSERT_EQ (f.size(), 2u);
    EXPECT_FALSE (f[0].HasUsableCoefficients());
    EXPECT_TRUE (f[0].ToEntry (1).IsPassThrough()) << "never handed on as terms";
    // The two faults are kept apart: this filter has good coefficients but no index, so the index
    // must be checked before it is used to place the filter.
    EXPECT_TRUE (f[1].HasUsableCoefficients());
    EXPECT_FALSE (f[1].index.has_value()) << "an index no int holds";
}

TEST (FilterBankImport, RefusesWhatIsNoResult)
{
    // The last text is well-formed JSON and is refused for its nesting, a hundred lists deep. Each
    // refusal must also carry an error text.
    for (const std::string& text : { std::string(), std::string ("  \r\n"), std::string ("not json"), std::string ("{ \"a\": "),
                                    std::string (100, '[') + std::string (100, ']') })
    {
        auto in = StreamOf (text);
        const auto r = FilterBankImport::Read (*in);
        EXPECT_FALSE (r.parsed) << text;
        EXPECT_FALSE (r.error.isEmpty()) << text;
    }

    // The padding alone is as long as the limit, so the whole text exceeds it. The content is
    // otherwise a readable result, which leaves the size as the only reason to refuse it.
    std::string huge = "{ \"XO_to_main\": 90, \"pad\": \"" + std::string ((size_t) FilterBankImport::kMaxResultBytes, 'x') + "\" }";
    auto in = StreamOf (huge);
    EXPECT_FALSE (FilterBankImport::Read (*in).parsed) << "a file far larger than any result";
}

} // namespace
