// The QJ monitor's setup-file block, its group copies and its optimiser imports.
#include "SubwooferTestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{

// Takes the monitor's block through reading, writing, copying, backup and import, and checks which
// values survive each step. These lines set each stored value away from its default, so a value
// lost on the way shows up. ReadBlock builds a model from such text through the factory, and
// SavedBlock writes it out again. The import tests start from known values instead, so that fields
// an import leaves alone can be told from those it sets.
const std::string kFullySetLines =
    "Serial:2500201\r\nQJ_Output:6\r\nGroup_ON:1\r\nLevel_Sensitivity:-4.5\r\nCalibration_Level:79.5\r\n"
    "Time-of-flight_Compensation:3.5\r\nVideo_Delay:20\r\nGroup_Sensitivity:-2\r\nInput:2\r\n"
    "Input1_AES_EBUChannel:2\r\n"
    "Notch:1\r\nFrequency:350\r\nGain:-3\r\nQ_Value:4\r\nSR:48000\r\n"
    "Notch:2\r\nFrequency:2500\r\nGain:2\r\nQ_Value:8\r\nSR:48000\r\n";

// The text must start with its Class line, from which the factory picks the model. LoadBlock,
// called directly on a model, starts at the separator line instead.
std::unique_ptr<DeviceModel> ReadBlock (const std::string& text)
{
    auto in = StreamOf (text);
    return ModelFactory::ReadModelBlock (*in, nullptr);
}

TEST (QJMonitorGen1Block, WrittenBlockReadsBackWithoutTheRates)
{
    auto source = ReadBlock ("Class:QJMonitorGen1\r\n" + kSeparatorLine + kFullySetLines + "Data_End:\r\n \r\n");
    ASSERT_NE (source, nullptr);
    const auto written = SavedBlock (*source);
    EXPECT_EQ (written,
               "Class:QJMonitorGen1\r\n" + kSeparatorLine
                   + "Serial:2500201\r\nQJ_Output:6\r\nGroup_ON:1\r\nLevel_Sensitivity:-4.5\r\nCalibration_Level:79.5\r\n"
                     "Time-of-flight_Compensation:3.5\r\nVideo_Delay:20\r\nGroup_Sensitivity:-2\r\nInput:2\r\n"
                     "Input1_AES_EBUChannel:2\r\n"
                     "Notch:1\r\nFrequency:350\r\nGain:-3\r\nQ_Value:4\r\nSR:0\r\n"
                     "Notch:2\r\nFrequency:2500\r\nGain:2\r\nQ_Value:8\r\nSR:0\r\n"
                     "Data_End:\r\n \r\n")
        << "the rates are the subwoofer's: they are asked for again";

    auto loaded = ReadBlock (written);
    ASSERT_NE (loaded, nullptr);
    // The rates are already 0 in the written text, so a second round must change nothing at all.
    EXPECT_EQ (SavedBlock (*loaded), written);
    EXPECT_EQ (loaded->GetQJOutput(), 6);
    // Outputs come in pairs, odd for A and even for B: output 6 is the second of pair 3, hence 3B.
    EXPECT_EQ (loaded->GetSerialString(), "2500201_QJ_3B");
    EXPECT_EQ (loaded->GetAesChannel (3), 2);
}

TEST (QJMonitorGen1Block, ABlockCutShortStaysInItsGroup)
{
    auto loaded = ReadBlock ("Class:QJMonitorGen1\r\n" + kSeparatorLine + "Serial:2500201\r\nQJ_Output:4\r\nNotch:1\r\nFrequency:500\r\n");
    ASSERT_NE (loaded, nullptr) << "its subwoofer and the other monitors stay, so this one does too";
    EXPECT_EQ (loaded->GetQJOutput(), 4);
    EXPECT_EQ (NotchOf (*loaded, 0).frequency, 100.0f) << "an incomplete notch is not taken";
}

TEST (QJMonitorGen1Block, NotchNumbersItDoesNotHaveAreSkipped)
{
    QJMonitorGen1 m;
    // The lines below the unknown notch number must be skipped with it, or its values would land
    // in another notch. Reading then goes on, as the level behind it shows.
    auto in = StreamOf (kSeparatorLine + "Notch:3\r\nFrequency:99\r\nGain:-9\r\nQ_Value:9\r\nSR:9\r\nLevel_Sensitivity:-2\r\n"
                        "Data_End:\r\n");
    EXPECT_TRUE (m.LoadBlock (*in));
    EXPECT_EQ (m.GetLevel(), -2.0);
    EXPECT_EQ (NotchOf (m, 0).frequency, 100.0f);
    EXPECT_EQ (NotchOf (m, 1).frequency, 100.0f);
}

TEST (QJMonitorGen1Block, GroupCopyKeepsOutputAndInputAndOptionallyTheCalibration)
{
    auto source = ReadBlock ("Class:QJMonitorGen1\r\n" + kSeparatorLine + kFullySetLines + "Data_End:\r\n \r\n");
    ASSERT_NE (source, nullptr);
    for (bool calibration : { true, false })
    {
        // Output and input are copied either way. Without the calibration the notch is back at its
        // defaults of 100 Hz, 0 dB and Q 1, and the level at 0.
        auto copy = ModelFactory::Copy (*source, calibration);
        ASSERT_EQ (copy->GetClassName(), QJMonitorGen1::kClassName);
        EXPECT_EQ (copy->GetQJOutput(), 6);
        EXPECT_EQ (copy->GetInput(), 2);
        const auto notch = NotchOf (*copy, 1);
        if (calibration)
        {
            EXPECT_EQ (notch.frequency, 2500.0f);
            EXPECT_EQ (copy->GetEditorFilters().size(), 2u);
            EXPECT_EQ (copy->GetLevel(), -4.5);
        }
        else
        {
            EXPECT_EQ (notch.frequency, 100.0f);
            EXPECT_EQ (notch.gain, 0.0f);
            EXPECT_EQ (notch.q, 1.0f);
            EXPECT_TRUE (copy->GetEditorFilters().empty());
            EXPECT_EQ (copy->GetLevel(), 0.0);
        }
    }
}

TEST (QJMonitorGen1Block, BackupAndRestore)
{
    QJMonitorGen1 m;
    m.SetLevel (-3.0, false);
    SetNotchTo (m, 1, 400.0f, -2.0f, 2.0f);
    m.BackupSettings();
    m.SetLevel (-9.0, false);
    SetNotchTo (m, 1, 800.0f, -7.0f, 7.0f);
    m.RestoreSettings();
    EXPECT_EQ (m.GetLevel(), -3.0);
    EXPECT_EQ (NotchOf (m, 1).frequency, 400.0f);
}

// ---- optimiser results --------------------------------------------------------------------

TEST (QJMonitorGen1Import, TextFillsTheSecondNotchFromTheOptimisersThird)
{
    struct Case
    {
        const char* text;
        double delay, level;
        float notch1Gain, notch2Gain;
    };
    // The model's two notches take the optimiser's notches 1 and 3; a gain for 2 or 4 changes
    // nothing. A shelf offset does not touch the level, and values the text does not name keep
    // what was set before the import.
    const Case cases[] = {
        { "[Notch_2_Gain_dB] -4\r\n", 1.0, -1.0, -1.0f, -2.0f },
        { "[Notch_3_Gain_dB] -4\r\n", 1.0, -1.0, -1.0f, -4.0f },
        { "[Time_of_Flight_s] 0.0021\r\n[Shelf_Offset_dB] 5\r\n", 2.1, -1.0, -1.0f, -2.0f },
        { "[Level_dB] -3,5\r\n[Notch_1_Gain_dB] 2\r\n[Notch_4_Gain_dB] -9\r\n", 1.0, -3.5, 2.0f, -2.0f },
    };
    for (const auto& c : cases)
    {
        QJMonitorGen1 m;
        m.SetDelay (1.0, false);
        m.SetLevel (-1.0, false);
        SetNotchTo (m, 0, 200.0f, -1.0f, 2.0f);
        SetNotchTo (m, 1, 300.0f, -2.0f, 3.0f);
        // The result is false even though values were taken, so it does not mean that the import
        // failed.
        EXPECT_FALSE (ImportTextInto (m, c.text));
        EXPECT_NEAR (m.GetDelay(), c.delay, 1e-6) << c.text;
        EXPECT_EQ (m.GetLevel(), c.level) << c.text;
        EXPECT_EQ (NotchOf (m, 0).gain, c.notch1Gain) << c.text;
        EXPECT_EQ (NotchOf (m, 1).gain, c.notch2Gain) << c.text;
    }
}

TEST (QJMonitorGen1Import, JsonItemsTakeTheirNotchByPosition)
{
    QJMonitorGen1 m;
    SetNotchTo (m, 0, 200.0f, -1.0f, 2.0f);
    // An item's place in the list decides its notch, whatever the types before it. The HPS item
    // holds place 0, so the first notch keeps 200 Hz; the NOTCH at place 1 fills the second, and
    // the one at place 2 has no notch to go to.
    EXPECT_FALSE (ImportJsonInto (m, R"({"uid": "2500201_QJ_2A", "delayrel": 0.002, "levelrelativedb": -2,
        "filter": {"sos": [
            {"type": "HPS", "fc": 80, "g": -3},
            {"type": "NOTCH", "fc": 1200, "g": -4, "q": 5},
            {"type": "NOTCH", "fc": 99, "g": -9, "q": 9}]}})"));
    EXPECT_NEAR (m.GetDelay(), 2.0, 1e-6);
    EXPECT_EQ (m.GetLevel(), -2.0) << "no offset for a monitor";
    EXPECT_EQ (NotchOf (m, 0).frequency, 200.0f);
    EXPECT_EQ (NotchOf (m, 1).frequency, 1200.0f);
    EXPECT_EQ (NotchOf (m, 1).q, 5.0f);

    // No filters: delay and level only, the notches keep their values.
    ImportJsonInto (m, R"({"uid": "2500201_QJ_2A"})");
    // A missing delay or level reads as 0 and overwrites the old value, unlike in the text import,
    // where it is left alone.
    EXPECT_EQ (m.GetDelay(), 0.0);
    EXPECT_EQ (m.GetLevel(), 0.0);
    EXPECT_EQ (NotchOf (m, 1).gain, -4.0f);
}

} // namespace
