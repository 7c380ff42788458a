// The two-way generation-2 block of a setup file: its lines, and that what
// the program writes it reads back unchanged.
#include "TwowayGen2TestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

namespace
{

// Ends each line with CR LF, the last one too, so the result can be joined directly to further
// lines.
std::string Lines (std::initializer_list<const char*> lines)
{
    std::string s;
    for (auto* l : lines)
        s += std::string (l) + "\r\n";
    return s;
}

// Fixes the complete text of an untouched model, so a key that is added, renamed, moved or given
// another default shows up here.
TEST (TwowayGen2Block, NewModelWritesEveryKeyInItsOrder)
{
    TwowayGen2 model;
    std::string expected = "Class:TwowayGen2\r\n" + kSeparatorLine
        + Lines ({ "Serial:0", "Group_ON:1", "Level_Sensitivity:0", "Calibration_Level:-999", "Optional_Gain:0",
                   "Time-of-flight_Compensation:0", "Video_Delay:0", "Group_Sensitivity:0", "Input:4",
                   "Input1_AES_EBUChannel:0", "CrossoverFrequency(Hz):85" });
    // Both low shelves come before both high ones. The first letter of the key picks the default
    // frequency: 100 Hz for L, 6000 Hz for H.
    for (const char* shelf : { "LP_Shelve:", "HP_Shelve:" })
        for (int n = 1; n <= 2; ++n)
            expected += shelf + std::to_string (n) + "\r\nFrequency:" + (shelf[0] == 'L' ? "100" : "6000")
                        + "\r\nGain:0\r\nSR:48000\r\n";
    for (int n = 1; n <= 16; ++n)
        expected += "Notch:" + std::to_string (n) + "\r\nFrequency:1000\r\nGain:0\r\nQ_Value:1\r\nSR:48000\r\n";
    expected += "Data_End:\r\n \r\n";

    EXPECT_EQ (SavedBlock (model), expected);
}

// Saves, reloads through the factory and saves again, then compares the two texts. Equal texts
// alone could hide a value lost before the first save, so the numbers are also checked one by one.
TEST (TwowayGen2Block, FullySetModelComesBackUnchanged)
{
    TwowayGen2 model;
    model.SetSerial (2000101);
    model.SetGroupOn (false);
    model.SetLevel (-4.5, false);
    model.SetCalibrationLevel (78.25);
    model.SetOptionalGain (12.0f, false);
    model.SetDelay (12.75, false);
    model.SetVideoDelay (40, false);
    model.SetInput (7, false, true, true, false);
    model.SetAesChannels (3, 0, 0, 0, false, false);
    model.SetCrossover (100, false);
    for (int i = 0; i < 2; ++i)
    {
        // Values depend on the index, so swapped shelves would show. For index 1 they are 90 Hz at
        // -3.5 dB and 7500 Hz at -2.5 dB.
        float f = 80.0f + 10.0f * (float) i, g = -2.5f - (float) i;
        model.SetLowShelf (i, f, g, false);
        f = 7000.0f + 500.0f * (float) i;
        g = -1.25f * (float) (i + 1);
        model.SetHighShelf (i, f, g, false);
    }
    for (int i = 0; i < 16; ++i)
    {
        // Runs from 50 Hz, +3 dB and Q 0.7 up to 50 + 123.5 * 15 = 1902.5 Hz, -4.5 dB and Q 5.2 at
        // index 15.
        float f = 50.0f + 123.5f * (float) i, g = -0.5f * (float) i + 3.0f, q = 0.7f + 0.3f * (float) i;
        model.SetNotch (i, f, g, q, false);
    }
    // Group_Sensitivity and a sample-rate word still to be read come only from a file.
    auto extra = StreamOf ("Group_Sensitivity:-2.5\r\nNotch:9\r\nFrequency:987.5\r\nGain:-7\r\nQ_Value:3.5\r\nSR:0\r\nData_End:\r\n");
    // Loading into a model already in use changes only what the lines name, so the values set
    // above stay.
    ASSERT_TRUE (model.LoadBlock (*extra));

    const auto first = SavedBlock (model);
    auto in = StreamOf (first);
    auto reloaded = ModelFactory::ReadModelBlock (*in, nullptr);
    // These two assertions protect what follows: a null result would be dereferenced, and the cast
    // to a reference throws when the class is another one.
    ASSERT_NE (reloaded, nullptr);
    ASSERT_EQ (reloaded->GetClassName(), "TwowayGen2");
    EXPECT_EQ (SavedBlock (*reloaded), first);

    // And the values are the ones set, not merely stable text.
    auto& r = dynamic_cast<TwowayGen2&> (*reloaded);
    EXPECT_EQ (r.GetSerial(), 2000101);
    EXPECT_FALSE (r.GetGroupOn());
    EXPECT_EQ (r.GetLevel(), -4.5);
    EXPECT_EQ (r.GetCalibrationLevel(), 78.25);
    EXPECT_EQ (r.GetDelay(), 12.75);
    EXPECT_EQ (r.GetVideoDelay(), 40);
    EXPECT_EQ (r.GetInput(), 7);
    EXPECT_EQ (r.GetAesChannel (1), 3);
    int hz = 0;
    r.GetCrossover (hz);
    EXPECT_EQ (hz, 100);
    float gain = 0;
    r.GetOptionalGain (gain);
    EXPECT_EQ (gain, 12.0f);
    float f = 0, g = 0, q = 0;
    r.GetLowShelf (1, f, g);
    EXPECT_EQ (f, 90.0f);
    EXPECT_EQ (g, -3.5f);
    r.GetHighShelf (1, f, g);
    EXPECT_EQ (f, 7500.0f);
    EXPECT_EQ (g, -2.5f);
    r.GetNotch (15, f, g, q);
    EXPECT_EQ (f, 1902.5f);
    EXPECT_EQ (g, -4.5f);
    // 0.7 and 0.3 have no exact binary form, so this Q is compared with a small tolerance, while
    // the frequency and gain above are exact.
    EXPECT_FLOAT_EQ (q, 5.2f);
    // Word 12 belongs to Notch:9, which is index 8 plus the four shelves. Its 0 must survive
    // saving, since it marks a rate still to be asked for.
    EXPECT_EQ (r.GetSampleRateWord (12), 0);
}

// The value lines after an unknown filter number must be dropped together with it; otherwise they
// could end up in a neighbouring filter. A valid notch and a level follow, to show that the reader
// finds its place again.
TEST (TwowayGen2Block, FilterNumbersTheLoudspeakerLacksAreSkippedWithTheirValues)
{
    TwowayGen2 model;
    LogCapture log;
    auto in = StreamOf (Lines ({ "Notch:17", "Frequency:111", "Gain:-1", "Q_Value:2", "SR:48000",
                                 "LP_Shelve:0", "Frequency:222", "Gain:-2", "SR:48000",
                                 "HP_Shelve:3", "Frequency:333", "Gain:-3", "SR:48000",
                                 "Notch:-4", "Frequency:444", "Gain:-4", "Q_Value:4", "SR:48000",
                                 "Notch:2", "Frequency:555", "Gain:-5", "Q_Value:5", "SR:48000",
                                 "Level_Sensitivity:-9", "Data_End:" }));
    ASSERT_TRUE (model.LoadBlock (*in));

    float f = 0, g = 0, q = 0;
    model.GetNotch (1, f, g, q);
    EXPECT_EQ (f, 555.0f);
    EXPECT_EQ (q, 5.0f);
    EXPECT_EQ (model.GetLevel(), -9.0) << "reading went on after the skipped filters";

    TwowayGen2 fresh;
    auto expected = SavedBlock (fresh);
    auto loaded = SavedBlock (model);
    // Only notch 2 and the level differ from a new model.
    EXPECT_NE (expected, loaded);
    // Each skipped filter has a frequency that appears nowhere else, so searching the whole saved
    // text is enough to show that it was not stored anywhere.
    EXPECT_EQ (loaded.find ("111"), std::string::npos);
    EXPECT_EQ (loaded.find ("222"), std::string::npos);
    EXPECT_EQ (loaded.find ("333"), std::string::npos);
    EXPECT_EQ (loaded.find ("444"), std::string::npos);
    EXPECT_TRUE (log.Contains ("Notch 17"));
}

struct CutBlock
{
    const char* name;
    const char* text;
    // What the load must return: true when the end line was reached, whatever state the last
    // filter was in.
    bool complete;
};

class CutBlocks : public ::testing::TestWithParam<CutBlock> {};

// A filter counts only once all its lines are there. Notch 1 is complete and gets its 700 Hz,
// while a notch 2 that breaks off after its frequency of 100 keeps the default of 1000.
TEST_P (CutBlocks, KeepTheirEndAndTheFilterBeforeIt)
{
    TwowayGen2 model;
    auto in = StreamOf (GetParam().text);
    EXPECT_EQ (model.LoadBlock (*in), GetParam().complete);
    float f = 0, g = 0, q = 0;
    model.GetNotch (1, f, g, q);
    EXPECT_EQ (f, 1000.0f) << "a filter cut short is not half-taken";
    model.GetNotch (0, f, g, q);
    EXPECT_EQ (f, 700.0f);
}

// In the first case the end line stands where a gain was due. It must still be recognised as the
// end and not be swallowed as a filter value, or the load would run on past its block.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2Block, CutBlocks,
    ::testing::Values (
        CutBlock { "EndInsideAFilter", "Notch:1\r\nFrequency:700\r\nGain:-1\r\nQ_Value:1\r\nSR:48000\r\nNotch:2\r\nFrequency:100\r\nData_End:\r\n", true },
        CutBlock { "StreamEndsInsideAFilter", "Notch:1\r\nFrequency:700\r\nGain:-1\r\nQ_Value:1\r\nSR:48000\r\nNotch:2\r\nFrequency:100\r\n", false },
        CutBlock { "NoEnd", "Notch:1\r\nFrequency:700\r\nGain:-1\r\nQ_Value:1\r\nSR:48000\r\n", false }),
    [] (const auto& info) { return std::string (info.param.name); });

// A key of the three-way family is passed over without failing the load, and it leaves nothing
// behind: the saved text equals that of a new model.
TEST (TwowayGen2Block, GroupDelayCompensationIsNotThisFamilys)
{
    TwowayGen2 model;
    auto in = StreamOf ("GroupDelayCompensation:1\r\nData_End:\r\n");
    ASSERT_TRUE (model.LoadBlock (*in));
    const auto block = SavedBlock (model);
    EXPECT_EQ (block.find ("GroupDelayCompensation"), std::string::npos);
    TwowayGen2 fresh;
    EXPECT_EQ (block, SavedBlock (fresh));
}

// The class line is matched without regard to case, but the model reports its own spelling of the
// name.
TEST (TwowayGen2Block, ClassNameInAnyCaseMakesThisFamily)
{
    auto in = StreamOf ("Class:twowaygen2\r\n" + kSeparatorLine + "Serial:42\r\nCrossoverFrequency(Hz):60\r\nData_End:\r\n \r\n");
    auto model = ModelFactory::ReadModelBlock (*in, nullptr);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->GetClassName(), "TwowayGen2");
    EXPECT_EQ (model->GetSerial(), 42);
    int hz = 0;
    model->GetCrossover (hz);
    EXPECT_EQ (hz, 60);
}

} // namespace
