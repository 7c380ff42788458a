// The three-way generation-2 block of a setup file, copies of the model and
// its backup: what the program writes it reads back unchanged.
#include "ThreewayGen2TestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{

// Every field away from its default, through the model's own operations
// where it has one.
void SetEverything (ThreewayGen2& model)
{
    model.SetSerial (3000102);
    model.SetGroupOn (false);
    model.SetLevel (-4.5, false);
    model.SetCalibrationLevel (78.25);
    model.SetOptionalGain (12.0f, false);
    model.SetDelay (12.75, false);
    model.SetVideoDelay (40, false);
    model.SetGroupDelayCompensation (1, false);
    model.SetInput (7, false, true, true, false);
    model.SetAesChannels (3, 0, 0, 0, false, false);
    model.SetCrossover (100, false);
    model.SetBassExtensionXO (95, false);
    model.SetPhaseCalibratedWith ("3600101");
    // Gives the two shelves of a kind different values, so a swap would show: low shelves at 80
    // and 90 Hz with -2.5 and -3.5 dB, high shelves at 7000 and 7500 Hz with -1.25 and -2.5 dB.
    for (int i = 0; i < 2; ++i)
    {
        float f = 80.0f + 10.0f * (float) i, g = -2.5f - (float) i;
        model.SetLowShelf (i, f, g, false);
        f = 7000.0f + 500.0f * (float) i;
        g = -1.25f * (float) (i + 1);
        model.SetHighShelf (i, f, g, false);
    }
    for (int i = 0; i < 16; ++i)
    {
        // The last notch, i = 15, gets 50 + 1852.5 = 1902.5 Hz, a gain of -7.5 + 3 = -4.5 and a Q
        // of 5.2. Later tests check that notch, so a change to these formulas must be carried over
        // to them.
        float f = 50.0f + 123.5f * (float) i, g = -0.5f * (float) i + 3.0f, q = 0.7f + 0.3f * (float) i;
        model.SetNotch (i, f, g, q, false);
    }
    // Ratings, Group_Sensitivity and a sample-rate word still to be read come only from files.
    auto extra = StreamOf ("Group_Sensitivity:-2.5\r\nRateFlatness:88.5\r\nRateCorrelated:93.75\r\n"
                           "Notch:9\r\nFrequency:987.5\r\nGain:-7\r\nQ_Value:3.5\r\nSR:0\r\nData_End:\r\n");
    // This load adds to the model: keys missing from the text keep the values set above. It must
    // follow the notch loop, because both write notch 9 (index 8) and the values from the text
    // have to be the ones that remain.
    EXPECT_TRUE (model.LoadBlock (*extra));
}

TEST (ThreewayGen2Block, NewModelWritesEveryKeyInItsOrder)
{
    ThreewayGen2 model;
    // The whole block is compared as one text, so the order of the keys, the number formats and
    // the line ends are all fixed here. A new key in the model has to be added at its exact place.
    std::string expected = "Class:ThreewayGen2\r\n" + kSeparatorLine
        + Lines ({ "Serial:0", "Group_ON:1", "Level_Sensitivity:0", "Calibration_Level:-999", "Optional_Gain:0",
                   "Time-of-flight_Compensation:0", "Video_Delay:0", "Group_Sensitivity:0", "GroupDelayCompensation:2",
                   "Input:4", "Input1_AES_EBUChannel:0", "CrossoverFrequency(Hz):85", "BassExtensionXO(Hz):1",
                   "RateFlatness:0", "RateCorrelated:0", "PhaseCalibratedWith:0" });
    // The first letter picks the default frequency: 100 for the LP shelves, 6000 for the HP
    // shelves.
    for (const char* shelf : { "LP_Shelve:", "HP_Shelve:" })
        for (int n = 1; n <= 2; ++n)
            expected += shelf + std::to_string (n) + "\r\nFrequency:" + (shelf[0] == 'L' ? "100" : "6000")
                        + "\r\nGain:0\r\nSR:96000\r\n";
    for (int n = 1; n <= 16; ++n)
        expected += "Notch:" + std::to_string (n) + "\r\nFrequency:1000\r\nGain:0\r\nQ_Value:1\r\nSR:96000\r\n";
    expected += "Data_End:\r\n \r\n";

    EXPECT_EQ (SavedBlock (model), expected);
}

TEST (ThreewayGen2Block, FullySetModelComesBackUnchanged)
{
    ThreewayGen2 model;
    SetEverything (model);

    // Saves, reads back and saves again. Equal texts show that the reader loses nothing that was
    // written.
    const auto first = SavedBlock (model);
    auto in = StreamOf (first);
    auto reloaded = ModelFactory::ReadModelBlock (*in, nullptr);
    // These are assertions that stop the test, because the lines below dereference the pointer and
    // cast to the class.
    ASSERT_NE (reloaded, nullptr);
    ASSERT_EQ (reloaded->GetClassName(), "ThreewayGen2");
    EXPECT_EQ (SavedBlock (*reloaded), first);

    // The text comparison alone would miss a field that the first save had already written
    // wrongly, so single values are checked against what SetEverything gave.
    auto& r = dynamic_cast<ThreewayGen2&> (*reloaded);
    EXPECT_EQ (r.GetSerial(), 3000102);
    EXPECT_FALSE (r.GetGroupOn());
    EXPECT_EQ (r.GetLevel(), -4.5);
    EXPECT_EQ (r.GetDelay(), 12.75);
    EXPECT_EQ (r.GetVideoDelay(), 40);
    int mode = 0, hz = 0;
    r.GetGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 1);
    r.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 95);
    EXPECT_EQ (r.GetPhaseCalibratedWith(), "3600101");
    EXPECT_EQ (r.GetRateFlatness(), 88.5f);
    EXPECT_EQ (r.GetRateCorrelated(), 93.75f);
    // Word 12 is the one for notch 9: four shelf filters come first, and the notch has index 8, so
    // 4 + 8 = 12.
    EXPECT_EQ (r.GetSampleRateWord (12), 0) << "notch 9's word still to be read";
    float f = 0, g = 0, q = 0;
    r.GetNotch (15, f, g, q);
    EXPECT_FLOAT_EQ (f, 50.0f + 123.5f * 15);
    EXPECT_FLOAT_EQ (g, -4.5f);
}

TEST (ThreewayGen2Block, FilterNumbersOutsideTheModelAreSkipped)
{
    ThreewayGen2 model;
    // Must exist before the load, so that the message about the skipped notch is captured.
    LogCapture log;
    // Uses numbers just outside the ranges: 17 where notches end at 16, and 0 where shelves start
    // at 1. A notch has four lines to skip and a shelf three, so a wrong count would leave the
    // reader at the wrong line.
    auto in = StreamOf (kSeparatorLine + Lines ({ "Notch:17", "Frequency:1", "Gain:2", "Q_Value:3", "SR:4",
                                                  "LP_Shelve:0", "Frequency:5", "Gain:6", "SR:7", "Input:2", "Data_End:" }));
    EXPECT_TRUE (model.LoadBlock (*in));
    EXPECT_EQ (model.GetInput(), 2) << "the lines after the skipped filters are read as keys again";
    // Compares with a new model in which just the input was set, which proves that the skipped
    // values landed in no other field.
    EXPECT_EQ (SavedBlock (model), [] { ThreewayGen2 fresh; fresh.SetInput (2, false, false, false, false); return SavedBlock (fresh); }());
    EXPECT_TRUE (log.Contains ("Notch 17"));
}

TEST (ThreewayGen2Block, BlockCutShortIsReported)
{
    ThreewayGen2 model;
    // The text stops inside a notch and has no Data_End line.
    auto in = StreamOf (kSeparatorLine + Lines ({ "Serial:5", "Notch:2", "Frequency:300" }));
    EXPECT_FALSE (model.LoadBlock (*in));
    // A failed load does not undo what it has read: the serial before the cut is already in the
    // model, so a caller must not take false to mean unchanged.
    EXPECT_EQ (model.GetSerial(), 5);
}

// ---- copies and backup -----------------------------------------------------------------------------

class ThreewayGen2Copy : public ::testing::TestWithParam<bool> {};

TEST_P (ThreewayGen2Copy, TakesTheCalibrationOnlyWhenAsked)
{
    // Both runs share the checks on settings that are copied regardless, such as crossover, bass
    // extension and group delay mode; the branch further down covers what depends on the flag.
    const bool withCalibration = GetParam();
    ThreewayGen2 source;
    SetEverything (source);

    auto copy = ModelFactory::Copy (source, withCalibration);
    auto* c = dynamic_cast<ThreewayGen2*> (copy.get());
    ASSERT_NE (c, nullptr);

    // Starts at -1 so that the expected 0 must come from the getter and not from the variable's
    // initial value.
    float db = -1;
    c->GetOptionalGain (db);
    EXPECT_EQ (db, 0.0f) << "the optional gain is never copied";
    int hz = 0, mode = 0;
    c->GetCrossover (hz);
    EXPECT_EQ (hz, 100);
    c->GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 95);
    c->GetGroupDelayCompensation (mode);
    EXPECT_EQ (mode, 1);
    EXPECT_EQ (c->GetPhaseCalibratedWith(), "3600101");
    // The copy has no bus address, so it does not share one with its source.
    EXPECT_EQ (c->GetBusAddress(), 0);

    float f = 0, g = 0, q = 0;
    c->GetNotch (15, f, g, q);
    if (withCalibration)
    {
        EXPECT_FLOAT_EQ (g, -4.5f);
        EXPECT_EQ (c->GetRateFlatness(), 88.5f);
        EXPECT_EQ (c->GetLevel(), -4.5);
        EXPECT_EQ (c->GetSampleRateWord (12), 0) << "sample-rate words come along";
    }
    else
    {
        // Without the calibration the copy shows a new model's values: 1000 Hz, no gain, zero
        // ratings and level, and a sample-rate word of 96000 instead of the 0 loaded into the
        // source.
        EXPECT_EQ (f, 1000.0f);
        EXPECT_EQ (g, 0.0f);
        EXPECT_EQ (c->GetRateFlatness(), 0.0f);
        EXPECT_EQ (c->GetRateCorrelated(), 0.0f);
        EXPECT_EQ (c->GetLevel(), 0.0);
        EXPECT_EQ (c->GetSampleRateWord (12), 96000);
    }

    // Bank 3 keeps its pass-through entries 16 to 19 either way.
    for (int i = 16; i < 20; ++i)
    {
        // Entries 16 to 19 lie beyond the 16 notches that SetNotch is given here, so they have to
        // be checked in the bank itself.
        const auto& e = c->GetBank (3).entries[(size_t) i];
        EXPECT_TRUE (e.IsPassThrough()) << i;
        EXPECT_EQ (e.sampleRate, 96000);
        EXPECT_EQ (e.frequency, 40.0f);
        EXPECT_EQ (e.q, 1.0f);
    }
    EXPECT_EQ (c->GetBank (3).entries[15].sampleRate, 0) << "only the four entries are preset";
}

INSTANTIATE_TEST_SUITE_P (Calibration, ThreewayGen2Copy, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? std::string ("With") : std::string ("Without"); });

TEST (ThreewayGen2Block, RestoreBringsBackTheBackupWithoutSending)
{
    OnlineThreewayGen2 t;
    SetEverything (t.model);
    // SetEverything has replaced the serial, so the simulated loudspeaker's own number is put back
    // before the backup is taken.
    t.model.SetSerial (OnlineThreewayGen2::kSerial);
    t.model.BackupSettings();
    const auto saved = t.Block();
    // Discards the requests that the setters sent while the model was online.
    t.Sent();

    // Every value set here differs from the one in the backup, so a setting that is not restored
    // shows up in the block.
    t.model.SetGroupDelayCompensation (2, false);
    t.model.SetBassExtensionXO (1, false);
    t.model.SetLevel (-30.0, false);
    float f = 200, g = -9, q = 4;
    t.model.SetNotch (4, f, g, q, false);
    t.model.SetCrossover (60, false);
    // Confirms that the changes took hold; otherwise the final comparison would hold even if
    // restoring did nothing.
    ASSERT_NE (t.Block(), saved);
    // Empties the log again, because the setters above were not send-only and may have sent
    // requests that the next check would count against the restore.
    t.Sent();

    t.model.RestoreSettings();
    // Restoring changes the model alone, so the loudspeaker keeps playing the altered values until
    // something sends the settings.
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.Block(), saved);
}

} // namespace
