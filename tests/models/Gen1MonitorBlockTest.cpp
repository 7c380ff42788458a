// The generation-1 monitors' block of a setup file: its lines per class, and
// that what the program writes it reads back.
#include "Gen1MonitorTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Ends each entry with CR LF, as the setup file does, so that the result can be compared with a
// saved block byte for byte.
std::string Lines (std::initializer_list<const char*> lines)
{
    std::string s;
    for (auto* l : lines)
        s += std::string (l) + "\r\n";
    return s;
}

// Reads the lines as a block body. The separator goes in front because LoadBlock starts behind the
// Class line. Its result, true once Data_End was met, goes to ended if the caller passes one.
std::unique_ptr<Gen1Monitor> Loaded (const char* className, const std::string& lines, bool* ended = nullptr)
{
    auto model = MakeGen1 (className);
    auto in = StreamOf (kSeparatorLine + lines);
    const bool result = model->LoadBlock (*in);
    if (ended != nullptr)
        *ended = result;
    return model;
}

// Adds the end mark, so a caller passes just the lines it is about. A missing end is reported but
// does not stop the test, and the model is returned either way.
std::unique_ptr<Gen1Monitor> LoadedBlock (const char* className, const std::string& lines)
{
    bool ended = false;
    auto model = Loaded (className, lines + "Data_End:\r\n \r\n", &ended);
    EXPECT_TRUE (ended);
    return model;
}

class Gen1Block : public ::testing::TestWithParam<Gen1Class> {};

TEST_P (Gen1Block, NewModelWritesEveryKeyInItsOrder)
{
    const auto& c = GetParam();
    auto model = MakeGen1 (c.className);
    std::string expected = "Class:" + std::string (c.className) + "\r\n" + kSeparatorLine
        + Lines ({ "Serial:0", "Group_ON:1", "Level_Sensitivity:0", "Calibration_Level:-999" });
    // This key stands between Calibration_Level and Time-of-flight_Compensation, so it has to be
    // added at this point and not at the end.
    if (std::string (c.className) == "ThreewayGen1_1")
        expected += "Optional_Gain:0\r\n";
    expected += Lines ({ "Time-of-flight_Compensation:0", "Video_Delay:0", "Group_Sensitivity:0", "Input:4",
                         "Input1_AES_EBUChannel:0", "CrossoverFrequency(Hz):85" });
    for (int n = 1; n <= 2; ++n)
        expected += ShelfLines ("LP_Shelve", n, "100", "0", "0");
    for (int n = 1; n <= 2; ++n)
        expected += ShelfLines ("HP_Shelve", n, "6000", "0", "0");
    // The bank differs by class: the two-way has four notches, so its block is shorter than a
    // three-way's.
    for (int n = 1; n <= c.notches; ++n)
        expected += NotchLines (n, "1000", "0", "1", "0");
    expected += "Data_End:\r\n \r\n";

    EXPECT_EQ (SavedBlock (*model), expected);
}

TEST_P (Gen1Block, FullySetModelComesBack)
{
    const auto& c = GetParam();
    OnlineGen1 t (c);
    // A rate other than the usual 48000 shows that the words in the block came from the
    // loudspeaker and not from a default.
    t.device.sampleRateWord = 44100;
    auto& model = t.model;
    model.SetSerial (OnlineGen1::kSerial);
    model.SetGroupOn (false);
    model.SetLevel (-4.5, false);
    model.SetCalibrationLevel (78.25);
    // Called for all classes, though only ThreewayGen1_1 keeps the value; the last check of this
    // test relies on that.
    model.SetOptionalGain (12.0f, false);
    model.SetDelay (12.75, false);
    model.SetVideoDelay (40, false);
    model.SetInput (3, false, false, false, false);
    model.SetAesChannels (2, 0, 0, 0, false, false);
    model.SetCrossover (100, false);
    for (int i = 0; i < 2; ++i)
    {
        // The setters take references and write limited values back, hence the variables. The
        // gains are cuts, which the limits let through unchanged.
        float f = 80.0f + 10.0f * (float) i, g = -2.5f - (float) i;
        model.SetLowShelf (i, f, g, false);
        f = 7000.0f + 500.0f * (float) i;
        g = -1.25f * (float) (i + 1);
        model.SetHighShelf (i, f, g, false);
    }
    for (int i = 0; i < c.notches; ++i)
    {
        float f = 200.0f * (float) (i + 1), g = -0.5f * (float) (i + 1), q = 1.5f + (float) i;
        model.SetNotch (i, f, g, q, false);
    }

    const auto block = SavedBlock (model);
    auto in = StreamOf (block);
    // ReadModelBlock starts at the Class line and picks the model type from it, so the whole saved
    // block is handed over, not just its body.
    auto back = ModelFactory::ReadModelBlock (*in, nullptr);
    ASSERT_NE (back, nullptr);
    auto* gen1 = dynamic_cast<Gen1Monitor*> (back.get());
    ASSERT_NE (gen1, nullptr);
    EXPECT_EQ (gen1->GetClassName(), c.className);

    const bool twoway = std::string (c.className) == "TwowayGen1";
    if (twoway)
    {
        // Its notch words are asked for again: the block differs only there.
        for (int i = 0; i < c.notches; ++i)
            EXPECT_EQ (gen1->GetNotchRateWord (i), 0);
        std::string expected = block;
        // Shelves have no Q_Value line, so the first SR:44100 behind each Q_Value belongs to a
        // notch and the shelves' words stay. The 8 characters of "SR:44100" become "SR:0". The
        // change lies behind at, so the search can go on from at + 1.
        for (size_t at = expected.find ("Q_Value:"); at != std::string::npos; at = expected.find ("Q_Value:", at + 1))
        {
            const auto word = expected.find ("SR:44100", at);
            expected.replace (word, 8, "SR:0");
        }
        EXPECT_EQ (SavedBlock (*gen1), expected);
    }
    else
    {
        EXPECT_EQ (SavedBlock (*gen1), block);
        EXPECT_EQ (gen1->GetNotchRateWord (c.notches - 1), 44100);
    }
    EXPECT_EQ (gen1->GetLowShelfRateWord (1), 44100);
    EXPECT_EQ (gen1->GetHighShelfRateWord (0), 44100);
    EXPECT_EQ (gen1->GetLevel(), -4.5);
    EXPECT_EQ (gen1->GetDelay(), 12.75);
    EXPECT_EQ (gen1->GetVideoDelay(), 40);
    EXPECT_EQ (gen1->GetInput(), 3);
    EXPECT_EQ (gen1->GetAesChannel (1), 2);
    EXPECT_FALSE (gen1->GetGroupOn());
    float f = 0, g = 0, q = 0;
    // The last notch shows that the whole bank came back: with four notches it is set to 800 Hz
    // and Q 4.5.
    gen1->GetNotch (c.notches - 1, f, g, q);
    EXPECT_EQ (f, 200.0f * (float) c.notches);
    EXPECT_EQ (q, 1.5f + (float) (c.notches - 1));
    // GetOptionalGain leaves the variable alone where the class has no such gain, so -1 surviving
    // means "not there".
    float gain = -1.0f;
    gen1->GetOptionalGain (gain);
    EXPECT_EQ (gain, std::string (c.className) == "ThreewayGen1_1" ? 12.0f : -1.0f);
}

INSTANTIATE_TEST_SUITE_P (Gen1Monitor, Gen1Block, ::testing::ValuesIn (kGen1Classes), ClassName);

// The keys of the lines below a shelf's heading are not looked at; their order decides. A comma is
// accepted as the decimal sign.
TEST (Gen1MonitorBlock, FilterValuesAreTakenByPositionWhateverTheirKeys)
{
    for (const auto* lines : { "LP_Shelve:2\r\nFrequency:120\r\nGain:-2,5\r\nSR:48000\r\n",
                               "LP_Shelve:2\r\nF:120\r\nanything:-2,5\r\nRate:48000\r\n" })
    {
        auto model = LoadedBlock ("ThreewayGen1", lines);
        float f = 0, g = 0;
        model->GetLowShelf (1, f, g);
        EXPECT_EQ (f, 120.0f) << lines;
        EXPECT_EQ (g, -2.5f) << lines;
        EXPECT_EQ (model->GetLowShelfRateWord (1), 48000) << lines;
    }
}

// The fraction is cut off, not rounded: 12.7 gives 12, not 13.
TEST (Gen1MonitorBlock, VideoDelayLoadsAsWholeMilliseconds)
{
    EXPECT_EQ (LoadedBlock ("TwowayGen1", "Video_Delay:12.7\r\n")->GetVideoDelay(), 12);
}

TEST (Gen1MonitorBlock, NotchWordsAreKeptExceptByTheTwoWay)
{
    // The file counts notches from 1 and the getters count from 0, so Notch:3 is read back at
    // index 2.
    const auto lines = NotchLines (3, "700", "-3", "4", "48000");
    EXPECT_EQ (LoadedBlock ("TwowayGen1", lines)->GetNotchRateWord (2), 0);
    EXPECT_EQ (LoadedBlock ("ThreewayGen1", lines)->GetNotchRateWord (2), 48000);
    EXPECT_EQ (LoadedBlock ("ThreewayGen1_1", lines)->GetNotchRateWord (2), 48000);
}

TEST (Gen1MonitorBlock, OptionalGainOnlyWhereThereIsOne)
{
    float gain = -1.0f;
    // The block has no Optional_Gain line, so the gain is the default 0; that it replaces the -1
    // shows that this class has one.
    LoadedBlock ("ThreewayGen1_1", "Level_Sensitivity:-3\r\n")->GetOptionalGain (gain);
    EXPECT_EQ (gain, 0.0f);
    LoadedBlock ("ThreewayGen1_1", "Optional_Gain:18\r\n")->GetOptionalGain (gain);
    EXPECT_EQ (gain, 18.0f);

    auto threeway = LoadedBlock ("ThreewayGen1", "Optional_Gain:18\r\n");
    EXPECT_EQ (SavedBlock (*threeway).find ("Optional_Gain"), std::string::npos);
}

TEST (Gen1MonitorBlock, SharedKeysAreReadAndGroupDelayCompensationIsNot)
{
    auto model = LoadedBlock ("ThreewayGen1", "Serial:1051200\r\nGroup_ON:0\r\nCalibration_Level:80,5\r\nGroup_Sensitivity:-2\r\n"
                                              "Input:1\r\nGroupDelayCompensation:1\r\nCrossoverFrequency(Hz):60\r\n");
    EXPECT_EQ (model->GetSerial(), 1051200);
    EXPECT_FALSE (model->GetGroupOn());
    EXPECT_EQ (model->GetCalibrationLevel(), 80.5);
    EXPECT_EQ (model->GetInput(), 1);
    int mode = 0;
    // The key is skipped without ending the block: the crossover line behind it is still read.
    EXPECT_FALSE (model->GetGroupDelayCompensation (mode));
    int hz = 0;
    model->GetCrossover (hz);
    EXPECT_EQ (hz, 60);
    const auto block = SavedBlock (*model);
    EXPECT_NE (block.find ("Group_Sensitivity:-2\r\n"), std::string::npos);
    EXPECT_EQ (block.find ("GroupDelayCompensation"), std::string::npos);
}

// Loading does not apply the setters' limits: SetNotch would hold this gain to 0 dB and this Q to
// 30.
TEST (Gen1MonitorBlock, ValuesAreStoredUnclampedUntilTheNextWrite)
{
    auto model = LoadedBlock ("ThreewayGen1", "Time-of-flight_Compensation:120\r\n" + NotchLines (1, "300", "4", "50", "48000"));
    EXPECT_EQ (model->GetDelay(), 120.0);
    float f = 0, g = 0, q = 0;
    model->GetNotch (0, f, g, q);
    EXPECT_EQ (g, 4.0f);
    EXPECT_EQ (q, 50.0f);
}

TEST (Gen1MonitorBlock, FilterNumbersOutsideTheBankSkipTheirLines)
{
    LogCapture log;
    // Notch 5 and HP_Shelve 3 are one past the two-way's banks. Their value lines must be consumed
    // with the heading, or the reader would lose its place before Level_Sensitivity and Notch 4.
    auto model = LoadedBlock ("TwowayGen1", NotchLines (5, "900", "-8", "3", "48000") + ShelfLines ("HP_Shelve", 3, "1", "-1", "1")
                                                + "Level_Sensitivity:-2\r\n" + NotchLines (4, "800", "-7", "2", "48000"));
    float f = 0, g = 0, q = 0;
    model->GetNotch (3, f, g, q);
    EXPECT_EQ (f, 800.0f);
    EXPECT_EQ (model->GetLevel(), -2.0) << "the line after the skipped values is read as a key";
    for (int i = 0; i < 2; ++i)
    {
        model->GetHighShelf (i, f, g);
        EXPECT_EQ (f, 6000.0f);
    }
    EXPECT_TRUE (log.Contains ("Notch 5, which this loudspeaker does not have"));
    EXPECT_TRUE (log.Contains ("HP_Shelve 3"));
}

// A word fits three bytes, so 16777215 (2^24 - 1) is the highest one kept and 16777216 is already
// refused. Refused words become 0, which stands for "not known yet".
TEST (Gen1MonitorBlock, WordsNoLoudspeakerReportsAreAskedForAgain)
{
    for (const char* word : { "-48000", "16777216", "abc", "0" })
        EXPECT_EQ (LoadedBlock ("ThreewayGen1", ShelfLines ("LP_Shelve", 1, "100", "0", word))->GetLowShelfRateWord (0), 0) << word;
    EXPECT_EQ (LoadedBlock ("ThreewayGen1", ShelfLines ("LP_Shelve", 1, "100", "0", "16777215"))->GetLowShelfRateWord (0), 16777215);
}

TEST (Gen1MonitorBlock, BlockCutShortEndsFalseAndKeepsWhatWasRead)
{
    bool ended = true;
    auto model = Loaded ("ThreewayGen1_1", "Level_Sensitivity:-6\r\nLP_Shelve:1\r\nFrequency:90\r\n", &ended);
    EXPECT_FALSE (ended);
    EXPECT_EQ (model->GetLevel(), -6.0);
    float f = 0, g = 0;
    model->GetLowShelf (0, f, g);
    // The new frequency had been read, but the gain and rate lines were missing, so the shelf
    // keeps its default 100 Hz instead of half a setting.
    EXPECT_EQ (f, 100.0f) << "a shelf cut short is not taken";

    // Data_End inside a filter's lines ends the block there.
    model = Loaded ("ThreewayGen1_1", "Notch:2\r\nFrequency:90\r\nData_End:\r\n \r\nClass:TwowayGen2\r\n", &ended);
    // The notch is still waiting for its gain here. Taking Data_End as that value would carry the
    // reader on into the next model's block.
    EXPECT_TRUE (ended);
}

TEST (Gen1MonitorBlock, LoadedThreewayWritesItsFiltersWithoutAsking)
{
    for (const auto& c : kGen1Classes)
    {
        OnlineGen1 t (c);
        t.Load (ShelfLines ("HP_Shelve", 2, "9000", "-2", "48000") + NotchLines (2, "440", "-3", "5", "48000"));
        float f = 9000.0f, g = -2.0f, q = 5.0f;
        t.model.SetHighShelf (1, f, g, false);
        f = 440.0f;
        g = -3.0f;
        t.model.SetNotch (1, f, g, q, false);
        const auto sent = t.Sent();
        const bool twoway = std::string (c.className) == "TwowayGen1";
        // The shelf's word came with the file, so it takes one message in all classes. The two-way
        // dropped its notch word and has to ask before the notch write: three messages instead of
        // two.
        ASSERT_EQ (sent.size(), twoway ? 3u : 2u) << c.className;
        if (twoway)
        {
            EXPECT_EQ (sent[1], "05 10 87 02");
        }
        EXPECT_NEAR (t.device.Notch (1).frequency, 440.0, 0.05);
    }
}

}
