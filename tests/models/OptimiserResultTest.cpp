// The optimiser's results as read, before any family maps them.
#include "ModelTestSupport.h"

#include "models/OptimiserResult.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace OptimiserResult;

// Checks how the optimiser's text and JSON become plain values and how notch items are laid into a
// bank of limited size. Text goes through a stream into ReadText, which leaves a field empty when
// no line names it. JSON goes through ParseDocument, which limits nesting and number length, then
// SpeakerEntries and ReadEntry, which read a missing or odd delay or level as 0. PlaceNotches and
// FirstOf work on the items of such an entry. The tests share no state, and the tables feed their
// rows one by one to a parameterised test.
TextResult Read (const std::string& text)
{
    auto in = StreamOf (text);
    return ReadText (*in);
}

// Uses JUCE's own parser instead of ParseDocument, so the entry tests do not depend on its limits.
// A text that fails to parse is reported, but the test runs on.
juce::var Json (const char* text)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
    return v;
}

// ---- text ----------------------------------------------------------------------------

TEST (OptimiserTextResult, ReadsTheWholeVocabulary)
{
    // Keys number notches and shelves from 1 while the arrays count from 0, so Notch_12 lands in
    // notches[11] and Shelf_4 in shelves[3]. The decimal comma in -3,5 must read as -3.5.
    const auto r = Read ("[Model] K203A\r\n"
                         "[Time_of_Flight_s] 0.0021\r\n"
                         "[Level_dB] -3,5\r\n"
                         "[Shelf_Offset_dB] 1.5\r\n"
                         "[Bass_Roll_Off] -24\r\n"
                         "[Notch_1_Frequency_Hz] 125\r\n"
                         "[Notch_1_Gain_dB] -4\r\n"
                         "[Notch_1_Q] 3\r\n"
                         "[Notch_12_Q] 7\r\n"
                         "[Shelf_4_Frequency_Hz] 80\r\n"
                         "[Shelf_4_Gain_dB] -2\r\n");
    ASSERT_TRUE (r.model.has_value());
    EXPECT_EQ (*r.model, "K203A");
    // Seconds in the text become milliseconds here: 0.0021 s gives 2.1 ms. The assertion protects
    // the dereference that follows.
    ASSERT_TRUE (r.TimeOfFlightMs().has_value());
    EXPECT_NEAR (*r.TimeOfFlightMs(), 2.1, 1e-6);
    EXPECT_EQ (r.levelDb, -3.5);
    EXPECT_EQ (r.shelfOffsetDb, 1.5);
    EXPECT_EQ (r.bassRollOff, -24.0);
    EXPECT_EQ (r.notches[0].frequency, 125.0);
    EXPECT_EQ (r.notches[0].gain, -4.0);
    EXPECT_EQ (r.notches[0].q, 3.0);
    EXPECT_EQ (r.notches[11].q, 7.0);
    EXPECT_FALSE (r.notches[11].gain.has_value());
    EXPECT_EQ (r.shelves[3].frequency, 80.0);
    EXPECT_EQ (r.shelves[3].gain, -2.0);
    EXPECT_FALSE (r.shelves[0].frequency.has_value());
    EXPECT_FALSE (r.shelves[3].q.has_value());
    EXPECT_EQ (r.lines, 11);
    EXPECT_EQ (r.keysRecognised, 11);
}

TEST (OptimiserTextResult, AbsurdDelaysStayWithinWhatASetupFileHolds)
{
    // 1e38 s still fits a float, whose largest value is about 3.4e38, but the same delay in
    // milliseconds, 1e41, does not, so it is held at the float limit.
    const auto r = Read ("[Time_of_Flight_s] 1e38\n");
    EXPECT_EQ (*r.TimeOfFlightMs(), (double) std::numeric_limits<float>::max());
    EXPECT_EQ (DelayMsFromSeconds (-1e38), -(double) std::numeric_limits<float>::max());
    EXPECT_EQ (DelayMsFromSeconds (0.5), 500.0);
}

// One text and what ReadText must make of it. In these rows an empty level means that no Level_dB
// key was recognised, and 0.0 that the key was found but its number was unusable.
struct TextLine
{
    const char* name;
    std::string text;
    int recognised;
    std::optional<double> level;
};

class TextLines : public ::testing::TestWithParam<TextLine> {};

TEST_P (TextLines, AreTakenOnlyWithTheirExactKey)
{
    const auto r = Read (GetParam().text);
    EXPECT_EQ (r.keysRecognised, GetParam().recognised);
    EXPECT_EQ (r.levelDb, GetParam().level);
}

// Blanks and tabs before a key and a tab inside it are dropped, but case and digits must match:
// Notch_01 is not Notch_1. A lone carriage return ends a line, and a repeated key counts each
// time, so LaterLineWins counts 2 and keeps -5. BinaryBytes passes its length, 21, because the
// embedded zero byte would otherwise end the text; its level is 0 since stray bytes stand between
// the key and the 4.
INSTANTIATE_TEST_SUITE_P (
    OptimiserTextResult, TextLines,
    ::testing::Values (TextLine { "LeadingBlanksAndTabs", "  \t[Level_dB]\t -2\n", 1, -2.0 },
                       TextLine { "TabInsideTheKey", "[Level\t_dB] -2\n", 1, -2.0 },
                       TextLine { "LaterLineWins", "[Level_dB] -2\r[Level_dB] -5\r", 2, -5.0 },
                       TextLine { "CaseMatters", "[level_db] -2\n", 0, std::nullopt },
                       TextLine { "NoBracket", "Level_dB -2\n", 0, std::nullopt },
                       TextLine { "NoNumber", "[Level_dB] minus two\n", 1, 0.0 },
                       TextLine { "NotANumber", "[Level_dB] nan\n", 1, 0.0 },
                       TextLine { "TooLargeForAFloat", "[Level_dB] 1e300\n", 1, 0.0 },
                       TextLine { "LeadingZeroInNumberIsNoKey", "[Notch_01_Q] 3\n", 0, std::nullopt },
                       TextLine { "NotchBeyondTwelve", "[Notch_13_Q] 3\n", 0, std::nullopt },
                       TextLine { "ShelfBeyondFour", "[Shelf_5_Gain_dB] 3\n", 0, std::nullopt },
                       TextLine { "ShelfHasNoQ", "[Shelf_1_Q] 3\n", 0, std::nullopt },
                       TextLine { "EmptyStream", "", 0, std::nullopt },
                       TextLine { "BinaryBytes", std::string ("\xff\xfe[\x00]\x80\n[Level_dB]\xc3\x28 4", 21), 1, 0.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- JSON -------------------------------------------------------------------------------

TEST (OptimiserJsonResult, ReadsAnEntryWithNumbersOrTexts)
{
    const auto e = ReadEntry (Json (R"({ "uid": "2000101", "delayrel": "0,0021", "levelrelativedb": -3.5,
        "filter": { "sos": [ { "type": "NOTCH", "fc": 100, "g": "-3", "q": 4 },
                             { "type": "LPS", "fc": "80.5", "g": -2, "q": 9 },
                             { "type": "PEQ", "fc": 1 },
                             { "type": 7 } ] } })"));
    EXPECT_EQ (e.uid, "2000101");
    EXPECT_NEAR (e.DelayMs(), 2.1, 1e-6);
    EXPECT_EQ (e.levelDb, -3.5);
    ASSERT_TRUE (e.hasFilterList);
    // Items of an unknown type, or with a type that is no text, are kept as other. Dropping them
    // would shift the positions of the items behind them, which matters to a family that maps by
    // position.
    ASSERT_EQ (e.items.size(), 4u);
    EXPECT_EQ (e.items[0].type, ItemType::notch);
    EXPECT_EQ (e.items[0].gain, -3.0);
    EXPECT_EQ (e.items[0].q, 4.0);
    EXPECT_EQ (e.items[1].type, ItemType::lowShelf);
    EXPECT_EQ (e.items[1].frequency, 80.5);
    EXPECT_EQ (e.items[1].q, 0.0) << "Q is read for notches only";
    EXPECT_EQ (e.items[2].type, ItemType::other);
    EXPECT_EQ (e.items[3].type, ItemType::other);
}

struct OddEntry
{
    const char* name;
    const char* json;
    bool hasList;
};

class OddEntries : public ::testing::TestWithParam<OddEntry> {};

TEST_P (OddEntries, ReadAsZeroWithoutItems)
{
    const auto e = ReadEntry (Json (GetParam().json));
    EXPECT_EQ (e.delaySeconds, 0.0);
    EXPECT_EQ (e.levelDb, 0.0);
    EXPECT_EQ (e.hasFilterList, GetParam().hasList);
    EXPECT_TRUE (e.items.empty());
}

// 1e300 is valid JSON but too large for a float, so it reads as 0, like a list or an object in
// place of a number. A single object under sos is not taken as a list, unlike one under speaker;
// an empty array is a list without items.
INSTANTIATE_TEST_SUITE_P (
    OptimiserJsonResult, OddEntries,
    ::testing::Values (OddEntry { "Empty", "{}", false },
                       OddEntry { "NotAnObject", "[1, 2]", false },
                       OddEntry { "ValuesOfOtherKinds", R"({ "delayrel": [1], "levelrelativedb": { "x": 1 } })", false },
                       OddEntry { "NumbersTooLarge", R"({ "delayrel": 1e300, "levelrelativedb": -1e300 })", false },
                       OddEntry { "SosNotAList", R"({ "filter": { "sos": { "type": "NOTCH" } } })", false },
                       OddEntry { "FilterNotAnObject", R"({ "filter": "NOTCH" })", false },
                       OddEntry { "EmptyList", R"({ "filter": { "sos": [] } })", true }),
    [] (const auto& info) { return std::string (info.param.name); });

// A single object counts as a list of one, so callers can loop in both cases. A text, a missing
// member or a void var gives no entries.
TEST (OptimiserJsonResult, SpeakerIsAListOrOneEntry)
{
    EXPECT_EQ (SpeakerEntries (Json (R"({ "speaker": [ { "uid": "1" }, { "uid": "2" } ] })")).size(), 2u);
    const auto one = SpeakerEntries (Json (R"({ "speaker": { "uid": "7" } })"));
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (ReadEntry (one[0]).uid, "7");
    EXPECT_TRUE (SpeakerEntries (Json (R"({ "speaker": "7" })")).empty());
    EXPECT_TRUE (SpeakerEntries (Json (R"({ })")).empty());
    EXPECT_TRUE (SpeakerEntries (juce::var()).empty());
}

TEST (OptimiserJsonResult, DocumentsNestedBeyondAnyResultAreRefusedUnparsed)
{
    // Builds well-formed nesting, for example [[1]] for depth 2 with 1 inside, so that a refusal
    // must come from the depth and not from a syntax error.
    auto nested = [] (int depth, const std::string& inside)
    {
        return std::string ((size_t) depth, '[') + inside + std::string ((size_t) depth, ']');
    };
    juce::var v;
    EXPECT_TRUE (ParseDocument (nested (kMaxJsonDepth, ""), v).wasOk());
    const auto deep = ParseDocument (nested (100000, ""), v);
    EXPECT_TRUE (deep.failed());
    EXPECT_TRUE (deep.getErrorMessage().contains ("deeper"));

    // Brackets inside texts are not nesting.
    const std::string bracketsInText = R"({ "speaker": { "uid": ")" + std::string (200, '[') + R"(\"]}" } })";
    // The uid also holds an escaped quote followed by ]}. A depth check that took this quote for
    // the end of the text would count those closing brackets as real ones.
    ASSERT_TRUE (ParseDocument (bracketsInText, v).wasOk());
    ASSERT_EQ (SpeakerEntries (v).size(), 1u);
    EXPECT_EQ (ReadEntry (SpeakerEntries (v)[0]).uid, juce::String (std::string (200, '[') + "\"]}"));

    EXPECT_TRUE (ParseDocument ("{ \"uid\": '" + std::string (200, '{') + "' }", v).wasOk()) << "the parser's single quotes too";
    EXPECT_TRUE (ParseDocument ("{ \"speaker\": [ ", v).failed());
}

struct NumberText
{
    const char* name;
    const char* json;
    bool read;
};

class NumberTexts : public ::testing::TestWithParam<NumberText> {};

TEST_P (NumberTexts, TooLongForTheParserAreRefused)
{
    juce::var v;
    const auto result = ParseDocument (juce::String (GetParam().json), v);
    EXPECT_EQ (result.wasOk(), GetParam().read) << result.getErrorMessage();
}

// The limit is on digits, not on the value: 2222222222222222222 would fit a signed 64-bit integer,
// but its 19 digits are refused while 18 pass. Leading zeros do not count, so 1e-00000000000005 is
// simply 1e-5. Digits after the point may run on, and digits inside a text are no number.
INSTANTIATE_TEST_SUITE_P (
    OptimiserJsonResult, NumberTexts,
    ::testing::Values (NumberText { "EighteenDigits", R"({ "fc": 123456789012345678 })", true },
                       NumberText { "NineteenDigits", R"({ "fc": 2222222222222222222 })", false },
                       NumberText { "NineteenDigitsBeforeAPoint", R"({ "fc": -2222222222222222222.5 })", false },
                       NumberText { "LeadingZerosDoNotCount", R"([ 000000000000000000000001 ])", true },
                       NumberText { "LongFraction", R"({ "delayrel": 0.0021000000000000001234 })", true },
                       NumberText { "LongExponent", R"({ "g": 1e99999999999 })", false },
                       NumberText { "LongNegativeExponent", R"({ "g": 1E-99999999999 })", false },
                       NumberText { "ExponentWithLeadingZeros", R"({ "g": 1e-00000000000005 })", true },
                       NumberText { "LongDigitsInAText", R"({ "uid": "22222222222222222222222" })", true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (OptimiserJsonResult, BytesThatAreNotUtf8AreReadAsLatin1)
{
    juce::var v;
    const std::string lone = "\xd1";
    EXPECT_TRUE (ParseDocument (lone.data(), lone.size(), v).failed());

    // The byte E9 followed by a quote is not UTF-8. As Latin-1 it is U+00E9, which the expected
    // uid spells in UTF-8 as C3 A9.
    const std::string latin1 = "{ \"speaker\": { \"uid\": \"K\xe9\", \"levelrelativedb\": -2 } }";
    ASSERT_TRUE (ParseDocument (latin1.data(), latin1.size(), v).wasOk());
    const auto e = ReadEntry (SpeakerEntries (v).at (0));
    EXPECT_EQ (e.uid, juce::String (juce::CharPointer_UTF8 ("K\xc3\xa9")));
    EXPECT_EQ (e.levelDb, -2.0);

    // Valid UTF-8 must not take the Latin-1 way, where C3 A9 would become two characters instead
    // of one.
    const std::string utf8 = "{ \"uid\": \"K\xc3\xa9\" }";
    ASSERT_TRUE (ParseDocument (utf8.data(), utf8.size(), v).wasOk());
    EXPECT_EQ (ReadEntry (v).uid, juce::String (juce::CharPointer_UTF8 ("K\xc3\xa9")));
}

// ---- laying notch items into a family's notches ------------------------------------------------

Item NotchItem (double gain) { return { ItemType::notch, 100.0 * (gain + 20.0), gain, 2.0 }; }
Item Other (ItemType type) { return { type, 50.0, -1.0, 0.0 }; }

struct Placement
{
    const char* name;
    std::vector<Item> items;
    int notchCount;
    NotchOrder order;
    std::vector<double> placedGains;
};

class NotchPlacement : public ::testing::TestWithParam<Placement> {};

// NotchItem derives the frequency from the gain, so -3 dB goes with 100 * (-3 + 20) = 1700 Hz. A
// frequency that does not fit its gain would show that the fields of two items were mixed.
TEST_P (NotchPlacement, KeepsEveryItemWholeAndWithinTheBank)
{
    const auto placed = PlaceNotches (GetParam().items, GetParam().notchCount, GetParam().order);
    std::vector<double> gains;
    for (const auto& p : placed)
    {
        gains.push_back (p.gain);
        EXPECT_EQ (p.frequency, 100.0 * (p.gain + 20.0)) << "frequency, gain and Q travel together";
        EXPECT_EQ (p.type, ItemType::notch);
    }
    EXPECT_EQ (gains, GetParam().placedGains);
}

// With boostFirst the results are those of each boost trading places with the first notch: -3, 2,
// -5 gives 2, -3, -5, and a following 1 then swaps with the 2, giving 1, -3, -5, 2. The bank's
// size comes first: with 3 notches the fourth item, a boost of 5, is left out and moves nothing.
INSTANTIATE_TEST_SUITE_P (
    OptimiserJsonResult, NotchPlacement,
    ::testing::Values (
        Placement { "BoostMovesToTheFirstNotch", { NotchItem (-3), NotchItem (2), NotchItem (-5) }, 16, NotchOrder::boostFirst, { 2, -3, -5 } },
        Placement { "AsGivenKeepsTheOrder", { NotchItem (-3), NotchItem (2), NotchItem (-5) }, 16, NotchOrder::asGiven, { -3, 2, -5 } },
        Placement { "BoostFirstAlreadyInPlace", { NotchItem (4), NotchItem (-1) }, 16, NotchOrder::boostFirst, { 4, -1 } },
        Placement { "SecondBoostTakesTheFirstPlace", { NotchItem (-3), NotchItem (2), NotchItem (-5), NotchItem (1) }, 16,
                    NotchOrder::boostFirst, { 1, -3, -5, 2 } },
        Placement { "ZeroGainIsNoBoost", { NotchItem (-3), NotchItem (0) }, 16, NotchOrder::boostFirst, { -3, 0 } },
        Placement { "OtherItemsDoNotCount", { Other (ItemType::lowShelf), NotchItem (-3), Other (ItemType::other), NotchItem (-4) }, 16,
                    NotchOrder::asGiven, { -3, -4 } },
        Placement { "ItemsBeyondTheBankLeftOut", { NotchItem (-1), NotchItem (-2), NotchItem (-3), NotchItem (5) }, 3,
                    NotchOrder::boostFirst, { -1, -2, -3 } },
        Placement { "NoNotches", { NotchItem (-1) }, 0, NotchOrder::boostFirst, {} }),
    [] (const auto& info) { return std::string (info.param.name); });

// Of the two low shelves the one at 80 Hz stands first in the list and wins. A type that is absent
// gives a null pointer, so callers must check before use.
TEST (OptimiserJsonResult, FirstOfTypeIgnoresLaterOnes)
{
    std::vector<Item> items { Other (ItemType::highShelf), { ItemType::lowShelf, 80.0, -2.0, 0.0 }, { ItemType::lowShelf, 90.0, -4.0, 0.0 } };
    const auto* lps = FirstOf (items, ItemType::lowShelf);
    ASSERT_NE (lps, nullptr);
    EXPECT_EQ (lps->frequency, 80.0);
    EXPECT_EQ (FirstOf (items, ItemType::notch), nullptr);
}

} // namespace
