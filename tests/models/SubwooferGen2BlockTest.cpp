// The second-generation subwoofer's setup-file block, its group copies and
// its optimiser imports.
#include "SubwooferTestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{

// Notch numbers in the text count from 1 and indexes in the model from 0, so Notch:1 and Notch:20
// fill indexes 0 and 19, the two ends of the range. The second one has SR:0 to show that a zero
// rate survives saving and loading.
const std::string kFullySetLines =
    "Serial:2500201\r\nGroup_ON:1\r\nLevel_Sensitivity:-4.5\r\nCalibration_Level:79.5\r\nOptional_Gain:6\r\n"
    "Time-of-flight_Compensation:3.5\r\nVideo_Delay:20\r\nGroup_Sensitivity:-2\r\nInput:3\r\n"
    "CrossoverFrequency(Hz):90\r\nPhase(degrees):-45\r\nPhaseCalibratedWith:2000101\r\nLFE_+10:1\r\nLFE_Channel:2\r\n"
    "LFE_CrossoverFrequency(Hz):110\r\nInput1_AES_EBUChannel:3\r\nMultiChannel_AES_EBU:1\r\n"
    "Notch:1\r\nFrequency:35\r\nGain:-3\r\nQ_Value:4\r\nSR:12000\r\n"
    "Notch:20\r\nFrequency:72.5\r\nGain:-9\r\nQ_Value:8\r\nSR:0\r\n";

// Supplies what follows the class line of a block: the separator, the given lines and the end
// marker. A failed load is reported but not fatal, so the model still comes back. Callers keep the
// pointer in a named variable because the reference they take from it must not outlive it.
std::unique_ptr<SubwooferGen2> Loaded (const std::string& lines)
{
    auto m = std::make_unique<SubwooferGen2>();
    auto in = StreamOf (kSeparatorLine + lines + "Data_End:\r\n \r\n");
    EXPECT_TRUE (m->LoadBlock (*in));
    return m;
}

TEST (SubwooferGen2Block, WrittenBlockReadsBackAsTheSameModel)
{
    auto loadedSource = Loaded (kFullySetLines);
    auto& source = *loadedSource;
    const auto written = SavedBlock (source);
    // Started at position 0, rfind can match there and nowhere else, so 0 means that the block
    // begins with this text.
    EXPECT_EQ (written.rfind ("Class:SubwooferGen2\r\n" + kSeparatorLine + "Serial:2500201\r\nGroup_ON:1\r\n", 0), 0u);
    EXPECT_NE (written.find ("\r\nInput1_AES_EBUChannel:3\r\nMultiChannel_AES_EBU:1\r\nNotch:1\r\n"), std::string::npos);
    EXPECT_NE (written.find ("\r\nNotch:20\r\nFrequency:72.5\r\nGain:-9\r\nQ_Value:8\r\nSR:0\r\nData_End:\r\n \r\n"),
               std::string::npos);

    auto stream = StreamOf (written);
    auto loaded = ModelFactory::ReadModelBlock (*stream, nullptr);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->GetClassName(), SubwooferGen2::kClassName);
    EXPECT_EQ (SavedBlock (*loaded), written);

    auto& m = dynamic_cast<SubwooferGen2&> (*loaded);
    float optional = 0;
    m.GetOptionalGain (optional);
    EXPECT_EQ (optional, 6.0f);
    EXPECT_EQ (m.GetInput(), 3);
    EXPECT_EQ (m.GetAppliedCrossover(), 90);
    EXPECT_EQ (m.GetAppliedPhase(), -45);
    EXPECT_EQ (m.GetPhaseCalibratedWith(), "2000101");
    bool multichannel = false;
    m.GetMultiChannelAesEbu (multichannel);
    EXPECT_TRUE (multichannel);
    EXPECT_EQ (m.GetNotchSampleRate (0), 12000);
    EXPECT_EQ (m.GetNotchSampleRate (19), 0);
    EXPECT_EQ (NotchOf (m, 19).frequency, 72.5f);
}

TEST (SubwooferGen2Block, FirstGenerationCrossoverKeyIsReadAndWrittenTheOwnWay)
{
    // Notch:21 is one past the twenty slots. Its value lines must be consumed along with it, or
    // Frequency:99 could land in another slot and Optional_Gain behind it could be lost.
    auto loadedModel = Loaded ("Crossover_Frequency:100\r\nNotch:21\r\nFrequency:99\r\nGain:-9\r\nQ_Value:9\r\nSR:12000\r\n"
                     "Optional_Gain:3\r\n");
    auto& m = *loadedModel;
    int hz = 0;
    m.GetCrossover (hz);
    EXPECT_EQ (hz, 100);
    float optional = 0;
    m.GetOptionalGain (optional);
    EXPECT_EQ (optional, 3.0f) << "reading goes on after the skipped notch";
    const auto block = SavedBlock (m);
    EXPECT_NE (block.find ("\r\nCrossoverFrequency(Hz):100\r\n"), std::string::npos);
    EXPECT_EQ (block.find ("Crossover_Frequency"), std::string::npos);
    EXPECT_EQ (block.find ("Frequency:99"), std::string::npos);
}

TEST (SubwooferGen2Block, ASubwooferWithoutSerialKeepsItsSettingsInTheFile)
{
    auto loadedModel = Loaded ("Level_Sensitivity:-7\r\nPhase(degrees):30\r\nNotch:4\r\nFrequency:50\r\nGain:-6\r\nQ_Value:3\r\nSR:12000\r\n");
    auto& m = *loadedModel;
    ASSERT_EQ (m.GetSerial(), 0);
    auto stream = StreamOf (SavedBlock (m));
    auto loaded = ModelFactory::ReadModelBlock (*stream, nullptr);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->GetLevel(), -7.0);
    int phase = 0;
    loaded->GetPhase (phase);
    EXPECT_EQ (phase, 30);
    EXPECT_EQ (NotchOf (*loaded, 3).gain, -6.0f);
}

TEST (SubwooferGen2Block, ABlockCutShortIsNotAdded)
{
    SubwooferGen2 m;
    // The stream ends inside notch 2, before Data_End. LoadBlock returns false, but the level line
    // it had read by then is already applied and is not rolled back, so a caller has to drop the
    // model itself.
    auto in = StreamOf (kSeparatorLine + "Level_Sensitivity:-3\r\nNotch:2\r\nFrequency:50\r\n");
    EXPECT_FALSE (m.LoadBlock (*in));
    EXPECT_EQ (m.GetLevel(), -3.0);
}

TEST (SubwooferGen2Block, GroupCopyKeepsTheRoomSettingsAndOptionallyTheCalibration)
{
    auto loadedSource = Loaded (kFullySetLines);
    auto& source = *loadedSource;
    for (bool calibration : { true, false })
    {
        auto copy = ModelFactory::Copy (source, calibration);
        ASSERT_EQ (copy->GetClassName(), SubwooferGen2::kClassName);
        auto& c = dynamic_cast<SubwooferGen2&> (*copy);

        // Phase and optional gain start at 99 because 0 is an expected result for both; a getter
        // that left its argument alone would otherwise pass.
        int hz = 0, phase = 99;
        float optional = 99;
        c.GetCrossover (hz);
        c.GetPhase (phase);
        c.GetOptionalGain (optional);
        EXPECT_EQ (hz, 90);
        EXPECT_EQ (optional, 0.0f) << "never copied";
        EXPECT_EQ (c.GetPhaseCalibratedWith(), "2000101");
        EXPECT_EQ (c.GetInput(), 3);
        bool multichannel = false;
        c.GetMultiChannelAesEbu (multichannel);
        EXPECT_TRUE (multichannel);

        // With the flag set, the phase and the notch come along. Without it the copy starts at
        // phase 0 with a flat notch at 40 Hz, while crossover, input and multichannel mode are
        // copied either way.
        if (calibration)
        {
            EXPECT_EQ (phase, -45);
            EXPECT_EQ (NotchOf (c, 0).gain, -3.0f);
            EXPECT_EQ (c.GetNotchSampleRate (0), 12000);
        }
        else
        {
            EXPECT_EQ (phase, 0);
            EXPECT_EQ (NotchOf (c, 0).frequency, 40.0f);
            EXPECT_EQ (NotchOf (c, 0).gain, 0.0f);
            // NotchOf has read this notch twice by now and the rate is still 0. In
            // NotchReadOnlyWakesACopiedNotch the copy has a bus address, and there the same read
            // raises it to 12000.
            EXPECT_EQ (c.GetNotchSampleRate (0), 0);
            EXPECT_NE (SavedBlock (c).find ("\r\nSR:0\r\n"), std::string::npos);
        }
    }
}

TEST (SubwooferGen2Block, FiltersDrawNotchesAtTheProcessorsRate)
{
    auto loadedModel = Loaded ("Notch:2\r\nFrequency:50\r\nGain:-6\r\nQ_Value:2\r\nSR:0\r\n");
    auto& m = *loadedModel;
    const auto filters = m.GetFilters();
    // One notch is loaded, yet the list has an entry for each of the twenty slots, so Notch:2 is
    // found at filters[1].
    ASSERT_EQ (filters.size(), 20u);
    EXPECT_EQ (filters[1].index, 1);
    EXPECT_EQ (filters[1].sampleRate, 12000.0) << "a notch not written yet still runs at 12 kHz";
    EXPECT_NEAR (filters[1].GetResponseDb (50.0f), -6.0f, 0.01f);
    EXPECT_EQ (filters[0].GetResponseDb (40.0f), 0.0f);
}

TEST (SubwooferGen2Block, BackupAndRestore)
{
    auto loadedModel = Loaded (kFullySetLines);
    auto& m = *loadedModel;
    // The four changes below match the four checks at the end, and each differs from the loaded
    // value, so a setting left out of the backup would show.
    m.BackupSettings();
    m.SetLevel (0.0, false);
    m.SetOptionalGain (0.0f, false);
    m.SetCrossover (50, false);
    SetNotchTo (m, 0, 100.0f, -1.0f, 1.0f);
    m.RestoreSettings();

    int hz = 0;
    float optional = 0;
    m.GetCrossover (hz);
    m.GetOptionalGain (optional);
    EXPECT_EQ (m.GetLevel(), -4.5);
    EXPECT_EQ (hz, 90);
    EXPECT_EQ (optional, 6.0f);
    EXPECT_EQ (NotchOf (m, 0).frequency, 35.0f);
}

// ---- optimiser results --------------------------------------------------------------------

TEST (SubwooferGen2Import, TextSetsLevelAndTwelveNotchesAndSwitchesTheOthersOff)
{
    SubwooferGen2 m;
    m.SetDelay (7.0, false);
    for (int i = 0; i < 20; ++i)
        SetNotchTo (m, i, 30.0f + (float) i, -1.0f, 2.0f);

    // A false result does not mean that the text was refused: its values are taken. The level is
    // the given one less the shelf offset, -2 - 1 = -3, and the comma in 31,5 counts as a decimal
    // point. The delay ends at 0.0, neither the 7.0 set before nor the 2.1 ms of the text.
    EXPECT_FALSE (ImportTextInto (m, "[Time_of_Flight_s] 0.0021\r\n[Level_dB] -2\r\n[Shelf_Offset_dB] 1\r\n"
                                     "[Notch_1_Frequency_Hz] 31,5\r\n[Notch_1_Gain_dB] 4\r\n[Notch_1_Q] 6\r\n"
                                     "[Notch_12_Gain_dB] -7\r\n[Bass_Roll_Off] -12\r\n"));
    EXPECT_EQ (m.GetDelay(), 0.0);
    EXPECT_EQ (m.GetLevel(), -3.0);
    EXPECT_EQ (NotchOf (m, 0).frequency, 31.5f);
    EXPECT_EQ (NotchOf (m, 0).gain, 4.0f) << "stored as read";
    EXPECT_EQ (NotchOf (m, 1).gain, -1.0f);
    EXPECT_EQ (NotchOf (m, 11).gain, -7.0f);
    for (int i = 12; i < 20; ++i)
    {
        EXPECT_EQ (NotchOf (m, i).gain, 0.0f) << i;
        EXPECT_EQ (NotchOf (m, i).frequency, 30.0f + (float) i) << "keeps where it sat";
    }
}

TEST (SubwooferGen2Import, NotchKeysBeyondTwelveChangeNothingButSwitchOffTheRest)
{
    SubwooferGen2 m;
    SetNotchTo (m, 12, 50.0f, -5.0f, 2.0f);
    SetNotchTo (m, 2, 60.0f, -4.0f, 2.0f);
    m.SetLevel (-8.0, false);
    // Index 12 is notch 13. It held -5 dB and the text names -3 dB, yet it ends at 0: the key is
    // passed over and the slot is switched off. The text names no level, so -8 stays.
    ImportTextInto (m, "[Notch_13_Gain_dB] -3\r\n");
    EXPECT_EQ (m.GetLevel(), -8.0);
    EXPECT_EQ (NotchOf (m, 2).gain, -4.0f);
    EXPECT_EQ (NotchOf (m, 12).gain, 0.0f);
}

TEST (SubwooferGen2Import, JsonFillsNotchesInOrderAndSwitchesTheRestOff)
{
    SubwooferGen2 m;
    for (int i = 0; i < 20; ++i)
        SetNotchTo (m, i, 30.0f, -1.0f, 2.0f);
    EXPECT_FALSE (ImportJsonInto (m, R"({"uid": "2500201", "delayrel": 0.001, "levelrelativedb": -2,
        "filter": {"sos": [
            {"type": "NOTCH", "fc": 63, "g": -4, "q": 5},
            {"type": "HPS", "fc": 80, "g": -2},
            {"type": "NOTCH", "fc": 45, "g": 5, "q": 3}]}})"));
    // A delay of 0.001 s becomes 1.0 ms. The level ends 3 dB above the number in the JSON: -2
    // gives 1.0 here, and -1 gives 2.0 in the second import.
    EXPECT_NEAR (m.GetDelay(), 1.0, 1e-6);
    EXPECT_EQ (m.GetLevel(), 1.0);
    EXPECT_EQ (NotchOf (m, 0).frequency, 63.0f);
    EXPECT_EQ (NotchOf (m, 1).gain, -1.0f) << "the shelf leaves its notch but takes its place";
    EXPECT_EQ (NotchOf (m, 2).gain, 5.0f);
    for (int i = 3; i < 20; ++i)
        EXPECT_EQ (NotchOf (m, i).gain, 0.0f) << i;

    // The level may also come as a string. A missing delayrel sets the delay to 0 instead of
    // keeping 1.0, and a missing filter list switches off all twenty notches, even index 1, which
    // the first import had left at -1 dB.
    ImportJsonInto (m, R"({"levelrelativedb": "-1"})");
    EXPECT_EQ (m.GetDelay(), 0.0);
    EXPECT_EQ (m.GetLevel(), 2.0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (NotchOf (m, i).gain, 0.0f) << i;
}

TEST (SubwooferGen2Import, JsonItemsBeyondTheTwentiethReachNothing)
{
    std::string items;
    // The items carry 30 to 54 Hz, so a frequency tells its position: the twentieth is 30 + 19 =
    // 49 Hz, which is what the last slot must hold.
    for (int i = 0; i < 25; ++i)
        items += std::string (i ? "," : "") + "{\"type\": \"NOTCH\", \"fc\": " + std::to_string (30 + i) + ", \"g\": -1, \"q\": 2}";
    const auto json = "{\"filter\": {\"sos\": [" + items + "]}}";
    SubwooferGen2 m;
    LogCapture log;
    ImportJsonInto (m, json.c_str());
    EXPECT_EQ (NotchOf (m, 19).frequency, 49.0f);
    EXPECT_TRUE (log.Contains ("only the first 20 are taken"));
}

} // namespace
