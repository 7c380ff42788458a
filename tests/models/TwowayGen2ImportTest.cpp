// Optimiser results become the two-way generation-2 settings: stored only,
// and played by the loudspeaker after the next SendAllSettings.
#include "TwowayGen2TestSupport.h"

#include <gtest/gtest.h>

namespace
{

struct Filter
{
    // The zeros are what a getter leaves behind if it writes nothing. For the shelves q stays 0,
    // because their getters return only frequency and gain.
    float frequency = 0, gain = 0, q = 0;
};

Filter NotchOf (TwowayGen2& m, int index)
{
    Filter f;
    m.GetNotch (index, f.frequency, f.gain, f.q);
    return f;
}

Filter LowShelfOf (TwowayGen2& m, int index)
{
    Filter f;
    m.GetLowShelf (index, f.frequency, f.gain);
    return f;
}

Filter HighShelfOf (TwowayGen2& m, int index)
{
    Filter f;
    m.GetHighShelf (index, f.frequency, f.gain);
    return f;
}

// Hands on the importer's own result. The tests expect false even where all values were stored, so
// the result must not be read as success or failure; the stored settings are the evidence.
bool ImportText (TwowayGen2& model, const std::string& text)
{
    auto in = StreamOf (text);
    return model.ImportOptimizerText (*in);
}

bool ImportJson (TwowayGen2& model, const char* json)
{
    juce::var v;
    // The text is parsed here and not by the model, so a slip in a test's JSON shows up at this
    // line and not as a puzzling mismatch in the stored filters.
    EXPECT_TRUE (juce::JSON::parse (json, v).wasOk());
    return model.ImportOptimizerJson (v);
}

// Every notch at a frequency, gain and Q of its own, shelves too.
void SetDistinctFilters (TwowayGen2& model)
{
    for (int i = 0; i < 16; ++i)
    {
        // The values run from 200 Hz, -1 dB, Q 2 up to 1700 Hz, -4.75 dB, Q 17. All lie within the
        // setter's limits, so they are stored unchanged and the tests can compute them again from
        // the index. No gain is 0, so a notch that was switched off can be told from one left
        // alone.
        float f = 200.0f + 100.0f * (float) i, g = -1.0f - (float) i * 0.25f, q = 2.0f + (float) i;
        model.SetNotch (i, f, g, q, false);
    }
    for (int i = 0; i < 2; ++i)
    {
        float f = 150.0f + 10.0f * (float) i, g = -1.0f;
        model.SetLowShelf (i, f, g, false);
        // Only the frequency is set anew. The gain of -1 dB is within the low shelf's limits, so
        // it comes back unchanged and serves the high shelf too.
        f = 9000.0f + 100.0f * (float) i;
        model.SetHighShelf (i, f, g, false);
    }
}

// ---- text result ------------------------------------------------------------------------

TEST (TwowayGen2Import, TextSetsDelayLevelAndFiltersWithoutSending)
{
    OnlineTwowayGen2 t;
    SetDistinctFilters (t.model);
    // Empties the list of sent requests. The setters above sent one for each filter, and without
    // this the check for silence after the import would find them.
    t.Sent();

    // The level is written with a decimal comma to show that both notations are read. The time of
    // flight is in seconds and becomes 2.1 ms. The shelf offset of 4 dB changes neither the level
    // nor a shelf gain, as the checks below show.
    EXPECT_FALSE (ImportText (t.model, "[Model] K203A\r\n"
                                       "[Time_of_Flight_s] 0.0021\r\n"
                                       "[Level_dB] -3,5\r\n"
                                       "[Shelf_Offset_dB] 4\r\n"
                                       "[Notch_1_Frequency_Hz] 63\r\n[Notch_1_Gain_dB] -7\r\n[Notch_1_Q] 4.5\r\n"
                                       "[Notch_6_Frequency_Hz] 2500\r\n[Notch_6_Gain_dB] -2\r\n[Notch_6_Q] 8\r\n"
                                       "[Notch_7_Frequency_Hz] 3333\r\n[Notch_7_Gain_dB] -9\r\n"
                                       "[Shelf_1_Frequency_Hz] 7000\r\n[Shelf_1_Gain_dB] -1.5\r\n"
                                       "[Shelf_2_Frequency_Hz] 12000\r\n[Shelf_2_Gain_dB] -2.5\r\n"
                                       "[Shelf_3_Frequency_Hz] 90\r\n[Shelf_3_Gain_dB] 2\r\n"
                                       "[Shelf_4_Frequency_Hz] 45\r\n[Shelf_4_Gain_dB] -3\r\n"));
    EXPECT_TRUE (t.Sent().empty()) << "an import only stores";

    EXPECT_NEAR (t.model.GetDelay(), 2.1, 1e-6);
    EXPECT_EQ (t.model.GetLevel(), -3.5);

    const auto n1 = NotchOf (t.model, 0);
    EXPECT_EQ (n1.frequency, 63.0f);
    EXPECT_EQ (n1.gain, -7.0f);
    EXPECT_EQ (n1.q, 4.5f);
    const auto n6 = NotchOf (t.model, 5);
    EXPECT_EQ (n6.frequency, 2500.0f);
    EXPECT_EQ (n6.q, 8.0f);

    const auto n7 = NotchOf (t.model, 6);
    // 800 Hz and Q 8 are what SetDistinctFilters gave index 6 (200 + 600 and 2 + 6), so the 3333
    // Hz and -9 dB of the text were ignored.
    EXPECT_EQ (n7.frequency, 800.0f) << "notches from the seventh on are not the text result's";
    EXPECT_EQ (n7.gain, 0.0f) << "but switched off";
    EXPECT_EQ (n7.q, 8.0f);

    // The text counts the shelves in another order than the model: numbers 1 and 2 are the high
    // shelves, 3 and 4 the low ones.
    EXPECT_EQ (HighShelfOf (t.model, 0).frequency, 7000.0f);
    EXPECT_EQ (HighShelfOf (t.model, 0).gain, -1.5f);
    EXPECT_EQ (HighShelfOf (t.model, 1).frequency, 12000.0f);
    EXPECT_EQ (LowShelfOf (t.model, 0).frequency, 90.0f);
    EXPECT_EQ (LowShelfOf (t.model, 0).gain, 2.0f);
    EXPECT_EQ (LowShelfOf (t.model, 1).frequency, 45.0f);
    EXPECT_EQ (LowShelfOf (t.model, 1).gain, -3.0f);
}

// A missing line means "keep" for the level, the delay, the shelves and the first six notches, but
// not for the notches from the seventh on, whose gain goes to 0 after any text import.
TEST (TwowayGen2Import, TextWithOneLineChangesOnlyThatAndSwitchesOffTheUncoveredNotches)
{
    TwowayGen2 model;
    model.SetLevel (-2.0, false);
    model.SetDelay (7.0, false);
    SetDistinctFilters (model);

    ImportText (model, "[Notch_2_Gain_dB] -4\n");

    EXPECT_EQ (model.GetLevel(), -2.0);
    EXPECT_EQ (model.GetDelay(), 7.0);
    for (int i = 0; i < 16; ++i)
    {
        const auto n = NotchOf (model, i);
        EXPECT_EQ (n.frequency, 200.0f + 100.0f * (float) i) << i;
        EXPECT_EQ (n.q, 2.0f + (float) i) << i;
        // Index 1 has the imported -4 dB, indexes 6 to 15 are off, and the rest keep their own
        // gain, for example -2.25 dB at index 5.
        const float expectedGain = i == 1 ? -4.0f : i >= 6 ? 0.0f : -1.0f - (float) i * 0.25f;
        EXPECT_EQ (n.gain, expectedGain) << i;
    }
    EXPECT_EQ (LowShelfOf (model, 0).gain, -1.0f);
    EXPECT_EQ (HighShelfOf (model, 1).frequency, 9100.0f);
}

// The importer writes past the setters, so no limit applies until SendAllSettings, which also puts
// the limited values back into the store: 9 dB becomes 6, Q 0 becomes 0.1, 2 dB on the second high
// shelf becomes 0 and 350 ms becomes 200.
TEST (TwowayGen2Import, ImportedValuesAreLimitedWhenSent)
{
    OnlineTwowayGen2 t;
    ImportText (t.model, "[Notch_1_Gain_dB] 9\n[Notch_1_Q] 0\n[Shelf_2_Gain_dB] 2\n[Time_of_Flight_s] 0.35\n");
    EXPECT_EQ (NotchOf (t.model, 0).gain, 9.0f) << "stored as read";
    EXPECT_NEAR (t.model.GetDelay(), 350.0, 1e-3);

    t.model.SendAllSettings();
    const auto n = NotchOf (t.model, 0);
    EXPECT_EQ (n.gain, 6.0f);
    EXPECT_EQ (n.q, 0.1f);
    EXPECT_EQ (HighShelfOf (t.model, 1).gain, 0.0f);
    EXPECT_EQ (t.model.GetDelay(), 200.0);
    EXPECT_NEAR (t.device.NotchAt (0).gainDb, 6.0, 0.01);
    EXPECT_NEAR (t.device.DelayMs(), 200.0, 1e-9);
}

// ---- JSON result --------------------------------------------------------------------------

TEST (TwowayGen2Import, JsonPutsTheBoostingNotchFirst)
{
    OnlineTwowayGen2 t;
    SetDistinctFilters (t.model);
    t.Sent();

    // The boost stands second in the list on purpose, so a plain copy in list order would fail. It
    // moves to notch 0 and the two cuts follow in their old order. The level is given here as a
    // string with a decimal comma; another test gives it as a number.
    EXPECT_FALSE (ImportJson (t.model, R"({ "uid": "2000101", "delayrel": 0.0035, "levelrelativedb": "-1,5",
        "filter": { "sos": [ { "type": "NOTCH", "fc": 100, "g": -3, "q": 2 },
                             { "type": "NOTCH", "fc": 400, "g": 2, "q": 1.5 },
                             { "type": "NOTCH", "fc": 900, "g": -5, "q": 6 } ] } })"));
    EXPECT_TRUE (t.Sent().empty());

    EXPECT_NEAR (t.model.GetDelay(), 3.5, 1e-6);
    EXPECT_EQ (t.model.GetLevel(), -1.5);

    const auto n1 = NotchOf (t.model, 0), n2 = NotchOf (t.model, 1), n3 = NotchOf (t.model, 2);
    EXPECT_EQ (n1.frequency, 400.0f);
    EXPECT_EQ (n1.gain, 2.0f);
    EXPECT_EQ (n1.q, 1.5f);
    EXPECT_EQ (n2.frequency, 100.0f);
    EXPECT_EQ (n2.gain, -3.0f);
    EXPECT_EQ (n3.frequency, 900.0f);
    EXPECT_EQ (n3.gain, -5.0f);
    // Filters the result does not mention are switched off by their gain alone. They keep their
    // frequency, so switching one on again finds its old place.
    for (int i = 3; i < 16; ++i)
    {
        EXPECT_EQ (NotchOf (t.model, i).gain, 0.0f) << i;
        EXPECT_EQ (NotchOf (t.model, i).frequency, 200.0f + 100.0f * (float) i) << "frequency stays";
    }
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (LowShelfOf (t.model, i).gain, 0.0f);
        EXPECT_EQ (HighShelfOf (t.model, i).gain, 0.0f);
    }

    // Plays the imported settings, which shows that the new order reaches the loudspeaker too and
    // that a notch with 0 dB is sent as a flat filter.
    t.model.SendAllSettings();
    EXPECT_NEAR (t.device.NotchAt (0).gainDb, 2.0, 0.01);
    EXPECT_NEAR (t.device.NotchAt (0).frequency, 400.0, 0.5);
    EXPECT_NEAR (t.device.NotchAt (1).gainDb, -3.0, 0.01);
    EXPECT_TRUE (t.device.NotchAt (3).flat);
}

// Each kind of shelf has one target, the second shelf at index 1. The first LPS and the first HPS
// of the list win, and the later ones at 55 and 5000 Hz are dropped and do not spill into the
// first shelf.
TEST (TwowayGen2Import, JsonShelvesGoToTheSecondShelfOnce)
{
    TwowayGen2 model;
    SetDistinctFilters (model);
    ImportJson (model, R"({ "filter": { "sos": [ { "type": "LPS", "fc": 70, "g": -2 }, { "type": "HPS", "fc": 11000, "g": -1 },
                                                 { "type": "LPS", "fc": 55, "g": -6 }, { "type": "HPS", "fc": 5000, "g": -4 } ] } })");
    EXPECT_EQ (LowShelfOf (model, 1).frequency, 70.0f);
    EXPECT_EQ (LowShelfOf (model, 1).gain, -2.0f);
    EXPECT_EQ (LowShelfOf (model, 0).frequency, 150.0f) << "the first shelf keeps its frequency";
    EXPECT_EQ (LowShelfOf (model, 0).gain, 0.0f) << "and is switched off";
    EXPECT_EQ (HighShelfOf (model, 1).frequency, 11000.0f);
    EXPECT_EQ (HighShelfOf (model, 1).gain, -1.0f);
    EXPECT_EQ (HighShelfOf (model, 0).gain, 0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (NotchOf (model, i).gain, 0.0f);
}

// Unlike a text result, which leaves unmentioned shelves and early notches alone, a JSON result
// stands for the full set of filters. Even with no "filter" entry at all, the old filters must not
// survive it.
TEST (TwowayGen2Import, JsonWithoutFiltersStoresDelayAndLevelAndSwitchesOffEveryFilter)
{
    TwowayGen2 model;
    SetDistinctFilters (model);
    ImportJson (model, R"({ "uid": "2000101", "delayrel": 0.001, "levelrelativedb": -4 })");
    EXPECT_NEAR (model.GetDelay(), 1.0, 1e-6);
    EXPECT_EQ (model.GetLevel(), -4.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (NotchOf (model, i).gain, 0.0f);
    EXPECT_EQ (LowShelfOf (model, 0).gain, 0.0f);
    EXPECT_EQ (HighShelfOf (model, 1).gain, 0.0f);
}

TEST (TwowayGen2Import, JsonNotchesBeyondTheSixteenthAreLeftOut)
{
    TwowayGen2 model;
    std::string json = R"({ "filter": { "sos": [ )";
    // Builds notches at 100, 200 up to 2000 Hz with gains from -1 to -20 dB. All are cuts, so none
    // is moved to the front and the index still tells which item landed where. Each item ends with
    // a comma, which the shelf added after the loop needs.
    for (int i = 0; i < 20; ++i)
        json += juce::String::formatted (R"({ "type": "NOTCH", "fc": %d, "g": -%d, "q": 2 }, )", 100 * (i + 1), i + 1).toStdString();
    json += R"({ "type": "LPS", "fc": 66, "g": -1 } ] } })";

    LogCapture log;
    ImportJson (model, json.c_str());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (NotchOf (model, i).frequency, 100.0f * (float) (i + 1));
        EXPECT_EQ (NotchOf (model, i).gain, -(float) (i + 1));
    }
    // The shelf comes after all twenty notches, so an importer that stopped reading at the
    // seventeenth would miss it.
    EXPECT_EQ (LowShelfOf (model, 1).frequency, 66.0f) << "items after the extra notches still count";
    EXPECT_TRUE (log.Contains ("20 notches"));
}

} // namespace
