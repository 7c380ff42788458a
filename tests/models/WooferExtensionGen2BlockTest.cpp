// The woofer-system block of a setup file: its lines and number formats, the
// reader's tolerance, copies and the backup.
#include "WooferExtensionGen2TestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{

using WooferExtensionGen2Presets::BwTable;

// Each term is written with 15 decimals. A float needs nine significant digits to come back
// exactly, so even a term near 0.000001 keeps enough of them.
const std::string kDefaultBwRow2 = "COEFF:1.000884890556335; -1.999733686447144; 0.998856365680695; 1.999733686447144; -0.999741315841675";
const std::string kPassThroughTerms = "COEFF:1.000000000000000; 0.000000000000000; 0.000000000000000; 0.000000000000000; 0.000000000000000";

// Puts the separator line in front of the given lines, feeds them to the model's own LoadBlock and
// returns the block the model then saves. The text is returned even when loading failed.
// LoadBlock's result goes to complete, if one is passed, and replaces what it held.
std::string Load (WooferExtensionGen2& model, const std::string& lines, bool* complete = nullptr)
{
    auto in = StreamOf (kSeparatorLine + lines);
    const bool ok = model.LoadBlock (*in);
    if (complete != nullptr)
        *complete = ok;
    return SavedBlock (model);
}

// The first part of the block is built by hand and compared as an exact prefix, so key order, line
// ends and defaults all count. The filter banks after it are only sampled with find.
TEST (WooferExtensionGen2Block, WritesItsKeysInOrderWithTheTermsInFixedNotation)
{
    WooferExtensionGen2 model;
    model.SetSerial (3600101);
    std::string expected = "Class:WooferExtensionGen2\r\n" + kSeparatorLine
        + Lines ({ "Serial:3600101", "Group_ON:1", "Level_Sensitivity:0", "Calibration_Level:-999", "Optional_Gain:0",
                   "Time-of-flight_Compensation:0", "Video_Delay:0", "Group_Sensitivity:0", "Input:4",
                   "CrossoverFrequency(Hz):1", "BassExtensionXO(Hz):1", "BassExtensionMode:-1", "RateFlatness:0",
                   "RateCorrelated:0", "PhaseCalibratedWith:0", "Input1_AES_EBUChannel:0" });
    // The first letter of the key selects the default frequency: 100 for the LP shelves, 6000 for
    // the HP shelves.
    for (const char* shelf : { "LP_Shelve:", "HP_Shelve:" })
        for (int n = 1; n <= 2; ++n)
            expected += shelf + std::to_string (n) + "\r\nFrequency:" + (shelf[0] == 'L' ? "100" : "6000")
                        + "\r\nGain:0\r\nSR:48000\r\n";
    for (int n = 1; n <= 12; ++n)
        expected += "Notch:" + std::to_string (n) + "\r\nFrequency:100\r\nGain:0\r\nQ_Value:1\r\nSR:48000\r\n";
    // Numbers in the file start at 1 while bank indices start at 0. ROOM_FILT numbering carries on
    // from the twelve notches, so numbers 13 to 18 are slot indices 12 to 17.
    for (int n = 13; n <= 18; ++n)
        expected += "ROOM_FILT:" + std::to_string (n) + "\r\n" + kPassThroughTerms + "\r\n";

    const auto block = SavedBlock (model);
    ASSERT_EQ (block.substr (0, expected.size()), expected);
    EXPECT_NE (block.find ("BW_FILT:3\r\n" + kDefaultBwRow2 + "\r\n"), std::string::npos) << "the default preset's row 2";
    // Number 20 is the last FW_FILT saved. The block closes with Data_End and then a line holding
    // a single space.
    EXPECT_NE (block.find ("FW_FILT:20\r\n" + kPassThroughTerms + "\r\nData_End:\r\n \r\n"), std::string::npos);
    EXPECT_EQ (block.find ("BW_FILT:21"), std::string::npos);
    EXPECT_EQ (block.find ("ROOM_FILT:19"), std::string::npos) << "the extra slots are not saved";
    EXPECT_EQ (block.find ("DELAY"), std::string::npos);
}

// With serial 0 the block must still be written in full and accepted by the factory. Comparing the
// second save with the first also covers the settings that have no getter check here.
TEST (WooferExtensionGen2Block, AWooferSystemWithoutSerialKeepsItsSettingsInTheFile)
{
    WooferExtensionGen2 model;
    model.SetLevel (-4.5, false);
    model.SetPhaseCalibratedWith ("2000101");
    model.SetBassExtensionMode (2, false);
    model.SetBassExtensionXO (85, false);
    float f = 63.0f, g = -5.0f, q = 4.0f;
    model.SetNotch (2, f, g, q, false);
    ASSERT_EQ (model.GetSerial(), 0);

    const auto first = SavedBlock (model);
    auto in = StreamOf (first);
    auto loaded = ModelFactory::ReadModelBlock (*in, nullptr);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->GetLevel(), -4.5);
    EXPECT_EQ (loaded->GetPhaseCalibratedWith(), "2000101");
    int mode = 0, hz = 0;
    loaded->GetBassExtension (mode, hz);
    EXPECT_EQ (mode, 2);
    EXPECT_EQ (hz, 85);
    loaded->GetNotch (2, f, g, q);
    EXPECT_EQ (f, 63.0f);
    EXPECT_EQ (g, -5.0f);
    EXPECT_EQ (SavedBlock (*loaded), first) << "the banks come back as they were written";
}

// Sets values away from their defaults across the block, then saves, loads through the factory and
// saves again. Equal text proves that writer and reader agree. The getter checks after it catch a
// value that both would get wrong in the same way.
TEST (WooferExtensionGen2Block, FullySetModelComesBackUnchanged)
{
    WooferExtensionGen2 model;
    model.SetSerial (3600102);
    model.SetGroupOn (false);
    model.SetLevel (-4.5, false);
    model.SetCalibrationLevel (78.25);
    model.SetOptionalGain (12.0f, false);
    model.SetDelay (12.75, false);
    model.SetVideoDelay (40, false);
    model.SetInput (3, true, false, false, false);
    model.SetAesChannels (2, 0, 0, 0, false, false);
    model.SetBassExtensionMode (3, false);
    model.SetBassExtensionXO (95, false);
    model.SetRatings (88.5f, 93.75f);
    model.SetPhaseCalibratedWith ("3000101");
    for (int i = 0; i < 2; ++i)
    {
        float f = 60.0f + 10.0f * (float) i, g = -2.5f - (float) i;
        model.SetLowShelf (i, f, g, false);
        f = 150.0f + 50.0f * (float) i;
        g = -1.25f * (float) (i + 1);
        model.SetHighShelf (i, f, g, false);
    }
    // Gives every notch its own values, so swapped slots would show. For i = 11 the frequency is
    // 156.5 and the gain 8 - 11 = -3, which is the gain checked at the end.
    for (int i = 0; i < 12; ++i)
    {
        float f = 30.0f + 11.5f * (float) i, g = 8.0f - (float) i, q = 0.7f + 0.3f * (float) i;
        model.SetNotch (i, f, g, q, false);
    }
    FilterBankEntry room;
    room.index = 15;
    room.coefficients = { 0.9987654f, -1.9912345f, 0.99234567f, 1.9912345f, -0.9911111f };
    model.SetSlotEntry (15, room);
    // Terms this small would lose digits in a short fixed notation. With 15 decimals,
    // 0.000001234567 still has ten significant digits in the file.
    FilterBankEntry tiny;
    tiny.index = 11;
    tiny.coefficients = { 0.000001234567f, 0.000002469134f, 0.000001234567f, 1.99f, -0.9901f };
    model.SetFwEntry (11, tiny);

    const auto first = SavedBlock (model);
    auto in = StreamOf (first);
    auto reloaded = ModelFactory::ReadModelBlock (*in, nullptr);
    ASSERT_NE (reloaded, nullptr);
    ASSERT_EQ (reloaded->GetClassName(), "WooferExtensionGen2");
    EXPECT_EQ (SavedBlock (*reloaded), first);

    // The factory returns a base type without the bank getters. The cast throws on a wrong type,
    // which the class name assertion above rules out first.
    auto& r = dynamic_cast<WooferExtensionGen2&> (*reloaded);
    EXPECT_EQ (r.GetSlotBank().entries[15].coefficients, room.coefficients) << "terms survive the file bit for bit";
    EXPECT_EQ (r.GetBwBank().entries[7].coefficients, AsSent (BwTable (3)[7]));
    int mode = 0, hz = 0;
    r.GetBassExtension (mode, hz);
    EXPECT_EQ (mode, 3);
    EXPECT_EQ (hz, 95);
    float flatness = 0, correlated = 0;
    r.GetRatings (flatness, correlated);
    EXPECT_EQ (flatness, 88.5f);
    EXPECT_EQ (r.GetPhaseCalibratedWith(), "3000101");
    float f = 0, g = 0, q = 0;
    r.GetNotch (11, f, g, q);
    EXPECT_FLOAT_EQ (g, -3.0f);
}

// One malformed fragment for the reader. The name becomes part of the test name, so it must be
// unique and hold only letters, digits or underscores.
struct ReaderCase
{
    const char* name;
    const char* lines;
};

class WooferBlockReader : public ::testing::TestWithParam<ReaderCase> {};

// The bad lines are followed by Input:2 and the end mark. The result must equal a fresh model that
// differs only in its input, so a skipped filter may neither leave traces nor swallow the next
// key.
TEST_P (WooferBlockReader, PassesOverWhatItCannotTakeAndReadsOn)
{
    WooferExtensionGen2 model;
    model.SetSerial (5);
    LogCapture log;
    const auto before = SavedBlock (model);
    bool complete = false;
    const auto after = Load (model, std::string (GetParam().lines) + "Input:2\r\nData_End:\r\n", &complete);
    EXPECT_TRUE (complete);
    EXPECT_EQ (model.GetInput(), 2) << "the lines after the skipped ones are read as keys again";

    WooferExtensionGen2 expected;
    expected.SetSerial (5);
    expected.SetInput (2, false, false, false, false);
    EXPECT_EQ (after, SavedBlock (expected)) << "nothing else changed";
    // Guards against a load that did nothing: the default input is 4, so reading Input:2 must
    // change the text.
    EXPECT_NE (after, before);
}

// The cases cover numbers outside a bank, a wrong count of terms and a missing COEFF line. In
// SixTerms there are five numbers, but the trailing semicolon opens a sixth, empty term, and the
// whole line is refused.
INSTANTIATE_TEST_SUITE_P (
    WooferExtensionGen2, WooferBlockReader,
    ::testing::Values (
        ReaderCase { "NotchThirteen", "Notch:13\r\nFrequency:1\r\nGain:2\r\nQ_Value:3\r\nSR:4\r\n" },
        ReaderCase { "ShelfThree", "LP_Shelve:3\r\nFrequency:1\r\nGain:2\r\nSR:4\r\n" },
        ReaderCase { "FourTerms", "ROOM_FILT:14\r\nCOEFF:1; 2; 3; 4\r\n" },
        ReaderCase { "SixTerms", "BW_FILT:2\r\nCOEFF:1; 2; 3; 4; 5;\r\n" },
        ReaderCase { "BankNumberTooLarge", "FW_FILT:22\r\nCOEFF:1; 2; 3; 4; 5\r\n" },
        ReaderCase { "BankNumberZero", "BW_FILT:0\r\nCOEFF:1; 2; 3; 4; 5\r\n" },
        ReaderCase { "TermsLineMissing", "ROOM_FILT:14\r\nFrequency:1; 2; 3; 4; 5\r\n" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Covers input that is accepted but not saved in that form: another crossover key, delays, and
// bank numbers past the last one written. A decimal comma counts as a point, so 1,5 loads as 1.5.
TEST (WooferExtensionGen2Block, ReaderTakesTheOlderAndUnwrittenKeys)
{
    WooferExtensionGen2 model;
    const auto block = Load (model, Lines ({ "Serial:7", "Crossover_Frequency:85", "BW_FILT_DELAY_A:1,5", "FW_FILT_DELAY_B:2.25",
                                             "ROOM_FILT:19", "COEFF:0,5; 0; 0; 0; 0", "BW_FILT:21", "COEFF:2; 0; 0; 0; 0",
                                             "Notch:4", "Frequency:80", "Gain:-3", "Q_Value:2", "SR:44100.9",
                                             "Data_End:" }));
    int hz = 0;
    model.GetCrossover (hz);
    EXPECT_EQ (hz, 85);
    EXPECT_EQ (model.GetBwBank().delayA, 1.5f);
    EXPECT_EQ (model.GetFwBank().delayB, 2.25f);
    EXPECT_EQ (model.GetSlotBank().entries[18].coefficients[0], 0.5f) << "an extra slot, kept";
    EXPECT_EQ (model.GetSlotBank().entries[18].index, 18);
    EXPECT_EQ (model.GetBwBank().entries[20].coefficients[0], 2.0f);
    // Word 7 belongs to Notch:4: the four shelves take words 0 to 3, so the notch with index 3
    // follows at 4 + 3.
    EXPECT_EQ (model.GetSampleRateWord (7), 44100) << "a fractional rate is cut";
    EXPECT_EQ (block.find ("DELAY"), std::string::npos) << "read, never written";
    EXPECT_EQ (block.find ("BW_FILT:21"), std::string::npos);
}

// Data_End stands where the COEFF line is expected and must still close the block. If it were
// consumed as a bad terms line, Input:1 would be read and replace the default 4.
TEST (WooferExtensionGen2Block, BlockEndingInsideAFilterEndsThere)
{
    WooferExtensionGen2 model;
    bool complete = false;
    Load (model, Lines ({ "Serial:9", "ROOM_FILT:14", "Data_End:", "Input:1" }), &complete);
    EXPECT_TRUE (complete);
    EXPECT_EQ (model.GetInput(), 4) << "the next member's lines are not read";

    // Here the stream runs out before Data_End. The load reports failure, yet the serial read
    // before that point stays in the model.
    WooferExtensionGen2 cut;
    Load (cut, Lines ({ "Serial:9", "Notch:2", "Frequency:80" }), &complete);
    EXPECT_FALSE (complete);
    EXPECT_EQ (cut.GetSerial(), 9);
}

// ---- copies and backup --------------------------------------------------------------------------

class WooferCopy : public ::testing::TestWithParam<bool> {};

// Crossover, calibration partner and input are copied in both cases, and the optional gain in
// neither. Mode, ratings, notches and banks follow the flag.
TEST_P (WooferCopy, TakesTheBanksOnlyWithTheCalibration)
{
    const bool withCalibration = GetParam();
    WooferExtensionGen2 source;
    source.SetSerial (3600101);
    source.SetBassExtensionMode (2, false);
    source.SetBassExtensionXO (90, false);
    source.SetRatings (70.0f, 80.0f);
    source.SetPhaseCalibratedWith ("3000101");
    source.SetOptionalGain (12.0f, false);
    source.SetInput (2, false, false, false, false);
    float f = 45, g = -5, q = 3;
    source.SetNotch (0, f, g, q, false);
    FilterBankEntry room;
    room.index = 13;
    room.coefficients = { 0.99f, -1.9f, 0.95f, 1.9f, -0.95f };
    source.SetSlotEntry (13, room);

    WooferExtensionGen2 copy (source, withCalibration);
    int mode = 0, hz = 0;
    copy.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 90);
    EXPECT_EQ (copy.GetPhaseCalibratedWith(), "3000101");
    EXPECT_EQ (copy.GetInput(), 2);
    // Starts at -1 so that the expected 0 can only come from the getter.
    float db = -1;
    copy.GetOptionalGain (db);
    EXPECT_EQ (db, 0.0f);
    float flatness = 0, correlated = 0;
    copy.GetRatings (flatness, correlated);

    float cf = 0, cg = 0, cq = 0;
    copy.GetNotch (0, cf, cg, cq);
    if (withCalibration)
    {
        EXPECT_EQ (mode, 2);
        EXPECT_EQ (flatness, 70.0f);
        EXPECT_EQ (cg, -5.0f);
        EXPECT_EQ (copy.GetSlotBank().entries[13], room);
        EXPECT_EQ (copy.GetBwBank().entries[2].coefficients, AsSent (BwTable (2)[2]));
    }
    else
    {
        // Without the calibration the mode falls back to -1, and the BW bank must hold the rows of
        // that default preset. Mode and bank have to match, or the copy would report one preset
        // and carry another.
        EXPECT_EQ (mode, -1);
        EXPECT_EQ (flatness, 0.0f);
        EXPECT_EQ (correlated, 0.0f);
        EXPECT_EQ (cg, 0.0f);
        EXPECT_TRUE (copy.GetSlotBank().entries[13].IsPassThrough());
        EXPECT_EQ (copy.GetBwBank().entries[2].coefficients, AsSent (BwTable (-1)[2]));
    }
}

INSTANTIATE_TEST_SUITE_P (Calibration, WooferCopy, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? std::string ("With") : std::string ("Without"); });

// Changing the mode replaces the BW rows, so the backup has to bring back the bank along with the
// plain settings. Comparing whole blocks checks both.
TEST (WooferExtensionGen2Block, RestoreBringsBackWholeBanksWithoutSending)
{
    OnlineWooferExtensionGen2 t;
    t.model.SetSerial (OnlineWooferExtensionGen2::kSerial);
    t.model.SetBassExtensionMode (3, false);
    t.model.SetLevel (-5.0, false);
    t.model.BackupSettings();
    const auto saved = t.Block();

    t.model.SetBassExtensionMode (0, false);
    t.model.SetBassExtensionXO (150, false);
    t.model.SetLevel (-20.0, false);
    // Makes sure the changes reached the block. Otherwise the final comparison would pass even if
    // restoring did nothing.
    ASSERT_NE (t.Block(), saved);
    // Discards what has been recorded as sent so far, so the empty check below covers only
    // RestoreSettings.
    t.Sent();

    t.model.RestoreSettings();
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.Block(), saved);
}

} // namespace
