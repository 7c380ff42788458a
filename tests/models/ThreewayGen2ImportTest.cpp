// What the three-way generation-2 model takes from calibration results: the
// room optimiser's results (as the two-way monitors) and, from its woofer
// system's result, only the crossover and the ratings.
#include "ThreewayGen2TestSupport.h"

#include <gtest/gtest.h>

namespace
{

// One calibration result and what the model must hold after reading it. The model starts from 77
// Hz, 12 and 34, so a case that expects those numbers means "left alone", while zeros mean "read,
// but without a usable value".
struct GroupCase
{
    const char* name;
    const char* json;
    // Whole hertz: a fraction in the result is cut off, not rounded, so 85.7 becomes 85.
    int crossover;
    float flatness;
    float correlated;
};

class ThreewayFilterGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P (ThreewayFilterGroups, TakeTheCrossoverAndTheRatingsOnly)
{
    const auto& c = GetParam();
    OnlineThreewayGen2 t;
    // Non-zero starting values keep "untouched" and "set to zero" apart. The file counts notches
    // from 1, so Notch:2 is read back below with index 1.
    t.Load ("BassExtensionXO(Hz):77\r\nRateFlatness:12\r\nRateCorrelated:34\r\n"
            "Notch:2\r\nFrequency:300\r\nGain:-3\r\nQ_Value:2\r\nSR:96000\r\n");
    // Taken before the import and compared with a fresh model, so that a difference in the loop
    // below can be blamed on the import and not on the loaded lines.
    const auto banksBefore = t.model.GetBank (1) == ThreewayGen2().GetBank (1);

    auto in = StreamOf (c.json);
    // False is the answer in each case, the full result included, so the outcome has to be read
    // from the model and not from the return value.
    EXPECT_FALSE (t.model.ImportFilterGroups (*in));

    int mode = -1, hz = 0;
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, c.crossover);
    EXPECT_EQ (t.model.GetRateFlatness(), c.flatness);
    EXPECT_EQ (t.model.GetRateCorrelated(), c.correlated);

    float f = 0, g = 0, q = 0;
    t.model.GetNotch (1, f, g, q);
    EXPECT_EQ (g, -3.0f) << "filter groups are the woofer system's";
    for (int b = 1; b <= 3; ++b)
        EXPECT_EQ (t.model.GetBank (b), ThreewayGen2().GetBank (b)) << "bank " << b;
    EXPECT_TRUE (banksBefore);
    EXPECT_TRUE (t.Sent().empty()) << "importing sends nothing";
}

// Valid JSON without the wanted keys, be it an object or a list, overwrites with zeros; text that
// does not parse leaves 77, 12 and 34 standing. Numbers outside the target type also become 0:
// 1e12 is above the int limit of 2147483647 and 1e60 above the float limit of about 3.4e38.
INSTANTIATE_TEST_SUITE_P (
    ThreewayGen2, ThreewayFilterGroups,
    ::testing::Values (
        GroupCase { "FullResult",
                    R"({ "targetuid": "3000101", "cal_mode": "ext", "XO_to_main": 85.7, "RateFlatness": 91.5, "RateCorrelated": 88,
                         "filtergroups": [ { "name": "bs_trim", "filters": [ { "fx": 40, "db": -3, "q": 2, "ndx": 2,
                                                                              "coeffs": [ 1.1, -1.9, 0.9, 1.9, -0.91 ] } ] } ] })",
                    85, 91.5f, 88.0f },
        GroupCase { "NumbersAsTexts", R"({ "XO_to_main": "110", "RateFlatness": "77.25", "RateCorrelated": "66" })", 110, 77.25f, 66.0f },
        GroupCase { "MissingKeysReadAsZero", R"({ "RateFlatness": 50 })", 0, 50.0f, 0.0f },
        GroupCase { "ListInsteadOfObject", R"([ 1, 2, 3 ])", 0, 0.0f, 0.0f },
        GroupCase { "NotJsonChangesNothing", "XO_to_main = 90", 77, 12.0f, 34.0f },
        GroupCase { "EmptyFileChangesNothing", "", 77, 12.0f, 34.0f },
        GroupCase { "CrossoverPastTheIntRange", R"({ "XO_to_main": 1e12, "RateFlatness": 1e60 })", 0, 0.0f, 0.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ThreewayGen2Import, TextResultFillsShelvesAndTheFirstSixNotches)
{
    ThreewayGen2 model;
    // Gives the sixteen notches 100 to 1600 Hz at -1 dB, so that a notch the import skips (-1 dB)
    // can be told from one it switches off (0 dB).
    for (int i = 0; i < 16; ++i)
    {
        float f = 100.0f * (float) (i + 1), g = -1.0f, q = 2.0f;
        model.SetNotch (i, f, g, q, false);
    }
    // The delay comes in seconds with a decimal comma: 0,0021 s is stored as 2.1 ms. Shelves are
    // numbered across both kinds: number 1 lands in high shelf 0 and number 4 in low shelf 1.
    auto in = StreamOf ("[Model] K207A\r\n[Time_of_Flight_s] 0,0021\r\n[Level_dB] -3.5\r\n[Shelf_Offset_dB] 4\r\n"
                        "[Notch_2_Frequency_Hz] 250\r\n[Notch_2_Gain_dB] -4\r\n[Notch_2_Q] 3\r\n"
                        "[Notch_7_Gain_dB] -9\r\n"
                        "[Shelf_1_Frequency_Hz] 7000\r\n[Shelf_1_Gain_dB] -1.5\r\n[Shelf_4_Frequency_Hz] 45\r\n[Shelf_4_Gain_dB] 2\r\n");
    EXPECT_FALSE (model.ImportOptimizerText (*in));

    EXPECT_NEAR (model.GetDelay(), 2.1, 1e-6);
    EXPECT_EQ (model.GetLevel(), -3.5);
    float f = 0, g = 0, q = 0;
    model.GetNotch (1, f, g, q);
    EXPECT_EQ (f, 250.0f);
    EXPECT_EQ (g, -4.0f);
    EXPECT_EQ (q, 3.0f);
    model.GetNotch (0, f, g, q);
    EXPECT_EQ (g, -1.0f) << "notches the result leaves out keep theirs";
    // Index 6 is notch 7. Its -9 dB from the result is not taken, and only the gain is cleared:
    // the frequency is still the 100 * (6 + 1) = 700 Hz set above.
    model.GetNotch (6, f, g, q);
    EXPECT_EQ (g, 0.0f) << "notch 7 is not the optimiser's: switched off";
    EXPECT_EQ (f, 700.0f);
    model.GetHighShelf (0, f, g);
    EXPECT_EQ (f, 7000.0f);
    EXPECT_EQ (g, -1.5f);
    model.GetLowShelf (1, f, g);
    EXPECT_EQ (f, 45.0f);
    EXPECT_EQ (g, 2.0f) << "stored as read; limited when sent";
}

TEST (ThreewayGen2Import, JsonEntryPutsTheBoostFirstAndClearsTheRest)
{
    OnlineThreewayGen2 t;
    juce::var entry;
    // An assertion, because the checks below mean nothing if the entry did not parse.
    ASSERT_TRUE (juce::JSON::parse (R"({ "uid": "3000101", "delayrel": 0.0035, "levelrelativedb": -1.5, "filter": { "sos": [
        { "type": "NOTCH", "fc": 63, "g": -3, "q": 4.5 }, { "type": "NOTCH", "fc": 125, "g": 2, "q": 2 },
        { "type": "LPS", "fc": 90, "g": -2 }, { "type": "LPS", "fc": 50, "g": -6 }, { "type": "HPS", "fc": 9000, "g": -1 } ] } })",
                                    entry).wasOk());
    EXPECT_FALSE (t.model.ImportOptimizerJson (entry));
    EXPECT_TRUE (t.Sent().empty());

    float f = 0, g = 0, q = 0;
    // The 125 Hz filter is listed second but boosts by 2 dB, so it moves to notch 0 ahead of the
    // 63 Hz cut.
    t.model.GetNotch (0, f, g, q);
    EXPECT_EQ (f, 125.0f);
    t.model.GetNotch (1, f, g, q);
    EXPECT_EQ (f, 63.0f);
    t.model.GetLowShelf (1, f, g);
    EXPECT_EQ (f, 90.0f);
    t.model.GetHighShelf (1, f, g);
    EXPECT_EQ (g, -1.0f);
    EXPECT_NEAR (t.model.GetDelay(), 3.5, 1e-6);

    // What was imported reaches the monitor with the next push, within its limits.
    t.model.SendAllSettings();
    // The device's values come from what arrived on the bus, hence the tolerances. Delay travels
    // in steps of 1/48 ms, about 0.021 ms, so 0.03 allows for one step.
    EXPECT_NEAR (t.device.NotchAt (0).gainDb, 2.0, 0.01);
    EXPECT_NEAR (t.device.NotchAt (0).frequency, 125.0, 0.5);
    EXPECT_NEAR (t.device.DelayMs(), 3.5, 0.03);
}

} // namespace
