// Optimiser results become the generation-1 monitors' settings: stored only,
// played after the next SendAllSettings.
#include "Gen1MonitorTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Feeds optimiser results, as bracketed text keys or as parsed JSON, into a model and checks which
// stored filter, level or delay each value reaches. The parameterised tests run for every class in
// kGen1Classes: they give the filters distinct values, import, then read back the named fields and
// their neighbours, so that a value in the wrong slot shows up. The small helpers turn the
// getters' output parameters into one returned value for these comparisons. The last test adds a
// simulated loudspeaker, where SendAllSettings has to follow the import before the device changes.
struct Values
{
    float frequency = 0, gain = 0, q = 0;
};

Values NotchOf (Gen1Monitor& m, int index)
{
    Values v;
    m.GetNotch (index, v.frequency, v.gain, v.q);
    return v;
}

// The shelf getters fill no q, so q keeps its initial 0 here and in HighShelfOf.
Values LowShelfOf (Gen1Monitor& m, int index)
{
    Values v;
    m.GetLowShelf (index, v.frequency, v.gain);
    return v;
}

Values HighShelfOf (Gen1Monitor& m, int index)
{
    Values v;
    m.GetHighShelf (index, v.frequency, v.gain);
    return v;
}

bool ImportText (Gen1Monitor& model, const std::string& text)
{
    auto in = StreamOf (text);
    return model.ImportOptimizerText (*in);
}

bool ImportJson (Gen1Monitor& model, const char* json)
{
    juce::var v;
    // EXPECT, not ASSERT: gtest's fatal macros need a function that returns void. A malformed
    // literal is reported as a failure, but the import still runs.
    EXPECT_TRUE (juce::JSON::parse (json, v).wasOk());
    return model.ImportOptimizerJson (v);
}

// Every filter at values of its own.
void SetDistinctFilters (Gen1Monitor& model)
{
    // Notch index 1, for instance, gets 300 Hz, -2 dB and Q 3. The tests recompute these formulas
    // to prove a filter was left alone.
    for (int i = 0; i < model.GetNotchCount(); ++i)
    {
        float f = 200.0f + 100.0f * (float) i, g = -1.0f - (float) i, q = 2.0f + (float) i;
        model.SetNotch (i, f, g, q, false);
    }
    for (int i = 0; i < 2; ++i)
    {
        float f = 150.0f + 10.0f * (float) i, g = -1.0f;
        model.SetLowShelf (i, f, g, false);
        f = 7000.0f + 1000.0f * (float) i;
        g = -2.0f;
        model.SetHighShelf (i, f, g, false);
    }
}

class Gen1TextImport : public ::testing::TestWithParam<Gen1Class> {};

TEST_P (Gen1TextImport, EachKeyLandsInItsFieldAndNothingElseChanges)
{
    const auto& c = GetParam();
    auto model = MakeGen1 (c.className);
    SetDistinctFilters (*model);
    // False is the expected result even though the values are applied. Keys count from 1, so
    // Notch_2 is index 1. Shelf_1 and Shelf_2 are high shelves 0 and 1, Shelf_3 and Shelf_4 low
    // shelves 0 and 1. The decimal comma in -3,5 reads as a point.
    EXPECT_FALSE (ImportText (*model, "[Model] K205A\r\n[Time_of_Flight_s] 0.0125\r\n[Level_dB] -3,5\r\n"
                                      "[Notch_2_Frequency_Hz] 440\r\n[Notch_2_Gain_dB] 3\r\n[Notch_2_Q] 6\r\n"
                                      "[Notch_5_Gain_dB] -9\r\n[Notch_7_Q] 2\r\n[Shelf_Offset_dB] 2\r\n"
                                      "[Shelf_1_Frequency_Hz] 9000\r\n[Shelf_2_Gain_dB] -1.5\r\n"
                                      "[Shelf_3_Gain_dB] -4\r\n[Shelf_4_Frequency_Hz] 60\r\n"));

    // The text gives seconds, the model holds milliseconds: 0.0125 s becomes 12.5 ms.
    EXPECT_NEAR (model->GetDelay(), 12.5, 1e-5) << "numbers are single precision";
    EXPECT_EQ (model->GetLevel(), -3.5);
    const auto n2 = NotchOf (*model, 1);
    EXPECT_EQ (n2.frequency, 440.0f);
    EXPECT_EQ (n2.gain, 3.0f) << "stored unclamped";
    EXPECT_EQ (n2.q, 6.0f);
    for (int i : { 0, 2, 3 })
    {
        const auto n = NotchOf (*model, i);
        EXPECT_EQ (n.frequency, 200.0f + 100.0f * (float) i) << i;
        EXPECT_EQ (n.gain, -1.0f - (float) i) << i;
    }
    // A class with four notches has no place for Notch_5. With six, index 5 must keep its Q of 2 +
    // 5 = 7, as key 7 may not spill into the last notch.
    const bool hasNotch5 = c.notches > 4;
    if (hasNotch5)
    {
        EXPECT_EQ (NotchOf (*model, 4).gain, -9.0f);
        EXPECT_EQ (NotchOf (*model, 5).q, 7.0f) << "[Notch_7_Q] has no notch";
    }

    EXPECT_EQ (HighShelfOf (*model, 0).frequency, 9000.0f);
    EXPECT_EQ (HighShelfOf (*model, 0).gain, -2.0f);
    EXPECT_EQ (HighShelfOf (*model, 1).gain, -1.5f);
    EXPECT_EQ (LowShelfOf (*model, 0).gain, -4.0f);
    EXPECT_EQ (LowShelfOf (*model, 0).frequency, 150.0f);
    EXPECT_EQ (LowShelfOf (*model, 1).frequency, 60.0f);
}

TEST_P (Gen1TextImport, JsonEntryTakesShelvesAndNotchesInTheirOrder)
{
    const auto& c = GetParam();
    auto model = MakeGen1 (c.className);
    SetDistinctFilters (*model);
    // The LPS item and the first HPS item go to index 1 of their shelf pair, and index 0 of both
    // pairs is set to 0 dB. Notches fill from index 0 in item order. Numbers may also arrive as
    // strings, as delayrel does.
    EXPECT_FALSE (ImportJson (*model, R"({ "delayrel": "0.004", "levelrelativedb": -2.5, "filter": { "sos": [
        { "type": "LPS", "fc": 80, "g": -3 },
        { "type": "HPS", "fc": 9000, "g": -1 },
        { "type": "NOTCH", "fc": 120, "g": -6, "q": 4 },
        { "type": "HPS", "fc": 5000, "g": -7 },
        { "type": "NOTCH", "fc": 250, "g": 2, "q": 3 },
        { "type": "PEQ", "fc": 1000, "g": -1, "q": 1 } ] } })"));

    EXPECT_NEAR (model->GetDelay(), 4.0, 1e-5);
    EXPECT_EQ (model->GetLevel(), -2.5);
    EXPECT_EQ (LowShelfOf (*model, 1).frequency, 80.0f);
    EXPECT_EQ (LowShelfOf (*model, 1).gain, -3.0f);
    EXPECT_EQ (HighShelfOf (*model, 1).frequency, 9000.0f) << "the second HPS is ignored";
    EXPECT_EQ (HighShelfOf (*model, 1).gain, -1.0f);
    EXPECT_EQ (LowShelfOf (*model, 0).gain, 0.0f);
    EXPECT_EQ (LowShelfOf (*model, 0).frequency, 150.0f) << "frequencies stay";
    EXPECT_EQ (HighShelfOf (*model, 0).gain, 0.0f);

    EXPECT_EQ (NotchOf (*model, 0).frequency, 120.0f);
    EXPECT_EQ (NotchOf (*model, 1).frequency, 250.0f) << "a boost keeps its place";
    EXPECT_EQ (NotchOf (*model, 1).gain, 2.0f);
    // The PEQ item takes no notch: index 2 still has its -3 dB.
    for (int i = 2; i < c.notches; ++i)
        EXPECT_EQ (NotchOf (*model, i).gain, -1.0f - (float) i) << i;
}

INSTANTIATE_TEST_SUITE_P (Gen1Monitor, Gen1TextImport, ::testing::ValuesIn (kGen1Classes), ClassName);

TEST (Gen1MonitorImport, JsonWithoutFiltersSetsDelayAndLevelAndClearsTheShelves)
{
    auto model = MakeGen1 ("ThreewayGen1");
    SetDistinctFilters (*model);
    ImportJson (*model, R"({ "delayrel": 0.002, "levelrelativedb": "-1,5" })");
    EXPECT_NEAR (model->GetDelay(), 2.0, 1e-5);
    EXPECT_EQ (model->GetLevel(), -1.5);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (LowShelfOf (*model, i).gain, 0.0f);
        EXPECT_EQ (HighShelfOf (*model, i).gain, 0.0f);
    }
    // Without NOTCH items the bank stays as it was: index 5 keeps -1 - 5 = -6 dB, unlike the
    // shelves, whose gains go to 0.
    EXPECT_EQ (NotchOf (*model, 5).gain, -6.0f);
}

TEST (Gen1MonitorImport, NotchItemsBeyondTheBankAreLeftOut)
{
    auto model = MakeGen1 ("TwowayGen1");
    LogCapture log;
    ImportJson (*model, R"({ "filter": { "sos": [
        { "type": "NOTCH", "fc": 100, "g": -1, "q": 1 }, { "type": "NOTCH", "fc": 200, "g": -2, "q": 2 },
        { "type": "NOTCH", "fc": 300, "g": -3, "q": 3 }, { "type": "NOTCH", "fc": 400, "g": -4, "q": 4 },
        { "type": "NOTCH", "fc": 500, "g": -5, "q": 5 } ] } })");
    // The first four items fill indices 0 to 3, so the last place holds 400 Hz and the fifth item
    // only shows in the log.
    EXPECT_EQ (NotchOf (*model, 3).frequency, 400.0f);
    EXPECT_TRUE (log.Contains ("has 5 notches; the 1 beyond the 4th are left out"));
}

TEST (Gen1MonitorImport, ImportedValuesReachTheLoudspeakerWithTheNextPush)
{
    OnlineGen1 t (kThreewayGen1_1);
    auto in = StreamOf ("[Level_dB] -4\r\n[Notch_1_Frequency_Hz] 315\r\n[Notch_1_Gain_dB] 2\r\n[Notch_1_Q] 8\r\n");
    t.model.ImportOptimizerText (*in);
    EXPECT_TRUE (t.Sent().empty()) << "imports only store";
    t.model.SendAllSettings();
    EXPECT_NEAR (t.device.LevelDb(), -4.0, 0.001);
    EXPECT_NEAR (t.device.Notch (0).frequency, 315.0, 0.05);
    EXPECT_NEAR (t.device.Notch (0).gainDb, 0.0, 1e-5) << "the boost is limited when it is written";
}

}
