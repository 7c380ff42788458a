// The first-generation subwoofers' setup-file block, their group copies and
// their optimiser imports.
#include "SubwooferTestSupport.h"

#include "models/ModelFactory.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Ends each entry with CR LF, as the setup file does, so that a result can be compared with a
// saved block character for character.
std::string Lines (std::initializer_list<const char*> lines)
{
    std::string s;
    for (auto* l : lines)
        s += std::string (l) + "\r\n";
    return s;
}

// The file counts notches from 1 to 4, while NotchOf and GetSampleRateWord count from 0, so the
// block headed Notch:4 is index 3 in the tests below.
std::string DefaultNotches()
{
    std::string s;
    for (int n = 1; n <= 4; ++n)
        s += "Notch:" + std::to_string (n) + "\r\n" + Lines ({ "Frequency:40", "Gain:0", "Q_Value:1", "SR:0" });
    return s;
}

// Compares the whole text, so a renamed key, a changed default or two swapped lines fail here. The
// block closes with Data_End: and then a line holding a single space.
TEST (SubwooferGen1Block, NewModelWritesEveryKeyInItsOrder)
{
    SubwooferGen1 model;
    const auto expected = Lines ({ "Class:SubwooferGen1" }) + kSeparatorLine
                        + Lines ({ "Serial:0", "Group_ON:0", "Level_Sensitivity:0", "Calibration_Level:-999",
                                   "Time-of-flight_Compensation:0", "Video_Delay:0", "Group_Sensitivity:0", "Input:3",
                                   "Input1_AES_EBUChannel:0", "Input2_AES_EBUChannel:0", "Input3_AES_EBUChannel:0",
                                   "Input4_AES_EBUChannel:0", "PassThrough:1", "Crossover_Frequency:85", "Phase(degrees):0",
                                   "PhaseCalibratedWith:0", "LFE_+10dB:0", "LFE_Redirect:0", "LFE_Channel:0",
                                   "LFE_RedirectChannel:0", "LFE_CrossoverFrequency(Hz):120", "Roll-off:0" })
                        + DefaultNotches() + Lines ({ "Data_End:", " " });
    EXPECT_EQ (SavedBlock (model), expected);
}

// Searching with rfind from position 0 can match only at the very start of the block. The line
// ends around the other two searches pin whole lines: the partner must be empty, where the plain
// model writes 0.
TEST (SubwooferGen1Block, NewQJModelDiffersInPassThroughAndPartner)
{
    QJSubwooferGen1 model;
    const auto block = SavedBlock (model);
    EXPECT_EQ (block.rfind ("Class:QJSubwooferGen1\r\n", 0), 0u);
    EXPECT_NE (block.find ("\r\nPassThrough:0\r\n"), std::string::npos);
    EXPECT_NE (block.find ("\r\nPhaseCalibratedWith:\r\n"), std::string::npos);
}

// Every field away from its default, as a setup file would bring it.
const std::string kFullySetLines =
    "Serial:2500201\r\nGroup_ON:1\r\nLevel_Sensitivity:-4.5\r\nCalibration_Level:79.5\r\n"
    "Time-of-flight_Compensation:3.5\r\nVideo_Delay:20\r\nGroup_Sensitivity:-2\r\nInput:2\r\n"
    "Input1_AES_EBUChannel:1\r\nInput2_AES_EBUChannel:2\r\nInput3_AES_EBUChannel:0\r\nInput4_AES_EBUChannel:3\r\n"
    "PassThrough:0\r\nCrossover_Frequency:90\r\nPhase(degrees):-45\r\nPhaseCalibratedWith:2000101_QJ_1A\r\n"
    "LFE_+10dB:1\r\nLFE_Redirect:1\r\nLFE_Channel:8\r\nLFE_RedirectChannel:2\r\nLFE_CrossoverFrequency(Hz):110\r\n"
    "Roll-off:-12\r\n"
    "Notch:1\r\nFrequency:35\r\nGain:-3\r\nQ_Value:4\r\nSR:3000\r\n"
    "Notch:4\r\nFrequency:72.5\r\nGain:-9\r\nQ_Value:8\r\nSR:3000\r\n";

// Holds no state; it exists so that each typed test runs once per model class. TypeParam is the
// model itself here, with no loudspeaker attached.
template <typename Model>
class FirstGenerationBlock : public ::testing::Test {};

using Models = ::testing::Types<SubwooferGen1, QJSubwooferGen1>;
TYPED_TEST_SUITE (FirstGenerationBlock, Models);

// Loads the full set, saves it, reads that text back through the factory and saves again. Equal
// texts alone would not reveal a key lost in both saves, so the getters afterwards check the
// values themselves.
TYPED_TEST (FirstGenerationBlock, WrittenBlockReadsBackAsTheSameModel)
{
    TypeParam source;
    // LoadBlock starts at the separator line, after the class line. ReadModelBlock further down
    // needs the class line as well, because it chooses the class to create from it.
    auto in = StreamOf (kSeparatorLine + kFullySetLines + "Data_End:\r\n \r\n");
    ASSERT_TRUE (source.LoadBlock (*in));
    const auto written = SavedBlock (source);

    auto stream = StreamOf (written);
    auto loaded = ModelFactory::ReadModelBlock (*stream, nullptr);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->GetClassName(), TypeParam::kClassName);
    EXPECT_EQ (SavedBlock (*loaded), written);

    // A cast to a reference throws when the object is of another class, so a wrong class from the
    // factory fails the test at this point instead of being read as the wrong type.
    auto& m = dynamic_cast<TypeParam&> (*loaded);
    EXPECT_EQ (m.GetSerial(), 2500201);
    EXPECT_EQ (m.GetLevel(), -4.5);
    EXPECT_EQ (m.GetDelay(), 3.5);
    EXPECT_EQ (m.GetVideoDelay(), 20);
    EXPECT_EQ (m.GetAesChannel (4), 3);
    EXPECT_EQ (m.GetPhaseCalibratedWith(), "2000101_QJ_1A");
    EXPECT_EQ (m.GetAppliedCrossover(), 90);
    EXPECT_EQ (m.GetAppliedPhase(), -45);
    EXPECT_EQ (m.GetSampleRateWord (3), 3000);
    // Index 3 is the block headed Notch:4. The file text leaves out notches 2 and 3, so this also
    // shows that values go by the number in the header and not by the order of the blocks.
    const auto n4 = NotchOf (m, 3);
    EXPECT_EQ (n4.frequency, 72.5f);
    EXPECT_EQ (n4.gain, -9.0f);
    EXPECT_EQ (n4.q, 8.0f);
    int lfe = 0, hz = 0, redirectChannel = 0;
    bool plus10 = false, redirect = false;
    m.GetLfeSettings (lfe, hz, plus10, redirect, redirectChannel);
    EXPECT_EQ (lfe, 8);
    EXPECT_EQ (hz, 110);
    EXPECT_TRUE (plus10 && redirect);
    EXPECT_EQ (redirectChannel, 2);
}

// Numbers 5 and 0 lie outside 1 to 4. Their four value lines have to be consumed with them, or
// Frequency:99 and the rest would be taken as keys of the block or land in another notch. The
// valid Notch:2 at the end shows that the reader has kept its place.
TYPED_TEST (FirstGenerationBlock, NotchNumbersItDoesNotHaveAreSkippedWithTheirLines)
{
    TypeParam m;
    auto in = StreamOf (kSeparatorLine
                        + Lines ({ "Notch:5", "Frequency:99", "Gain:-9", "Q_Value:9", "SR:9", "Roll-off:-6",
                                   "Notch:0", "Frequency:98", "Gain:-8", "Q_Value:8", "SR:8", "Notch:2", "Frequency:50",
                                   "Gain:-2", "Q_Value:2", "SR:-7", "Data_End:", " " }));
    EXPECT_TRUE (m.LoadBlock (*in));
    int rollOff = 0;
    m.GetRollOff (rollOff);
    EXPECT_EQ (rollOff, -6) << "reading goes on after the skipped lines";
    // These three still have the default 40 Hz, so neither 99 nor 98 was written to a neighbouring
    // notch.
    for (int i : { 0, 2, 3 })
        EXPECT_EQ (NotchOf (m, i).frequency, 40.0f);
    EXPECT_EQ (NotchOf (m, 1).frequency, 50.0f);
    EXPECT_EQ (m.GetSampleRateWord (1), 0) << "a rate no loudspeaker reports is asked for again";
}

// Without Data_End: LoadBlock returns false but does not roll back what it has already set. A
// caller must therefore drop the model on false, and ReadModelBlock does so by returning null.
TYPED_TEST (FirstGenerationBlock, ABlockCutShortIsNotAdded)
{
    const std::string cut = "Class:" + std::string (TypeParam::kClassName) + "\r\n" + kSeparatorLine
                          + "Level_Sensitivity:-3\r\nNotch:2\r\nFrequency:50\r\n";
    TypeParam m;
    auto in = StreamOf (cut.substr (cut.find (kSeparatorLine)));
    EXPECT_FALSE (m.LoadBlock (*in));
    EXPECT_EQ (m.GetLevel(), -3.0) << "what was read stays";

    auto stream = StreamOf (cut);
    EXPECT_EQ (ModelFactory::ReadModelBlock (*stream, nullptr), nullptr);
}

// Data_End: arrives where the Q_Value line is due. The reader has to take it as the end of the
// block; if it went on collecting the notch's four lines, it would eat into the SubwooferGen2
// block and the second read would fail.
TYPED_TEST (FirstGenerationBlock, ANotchCutShortByTheEndOfTheBlockDoesNotSwallowTheNextOne)
{
    auto stream = StreamOf ("Class:" + std::string (TypeParam::kClassName) + "\r\n" + kSeparatorLine
                            + "Notch:2\r\nFrequency:50\r\nGain:-2\r\nData_End:\r\n \r\n"
                            + "Class:SubwooferGen2\r\n" + kSeparatorLine + "Level_Sensitivity:-8\r\nData_End:\r\n");
    auto first = ModelFactory::ReadModelBlock (*stream, nullptr);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (NotchOf (dynamic_cast<TypeParam&> (*first), 1).frequency, 40.0f) << "an incomplete notch is not taken";
    auto second = ModelFactory::ReadModelBlock (*stream, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->GetClassName(), SubwooferGen2::kClassName);
    EXPECT_EQ (second->GetLevel(), -8.0);
}

// Crossover, pass-through, partner text and input are copied in both cases. Phase, roll-off,
// notches with their sample rates, and level come along only with the calibration; otherwise they
// fall back to the defaults.
TYPED_TEST (FirstGenerationBlock, GroupCopyKeepsTheRoomSettingsAndOptionallyTheCalibration)
{
    TypeParam source;
    auto in = StreamOf (kSeparatorLine + kFullySetLines + "Data_End:\r\n \r\n");
    ASSERT_TRUE (source.LoadBlock (*in));

    for (bool calibration : { true, false })
    {
        auto copy = ModelFactory::Copy (source, calibration);
        ASSERT_EQ (copy->GetClassName(), TypeParam::kClassName);
        auto& c = dynamic_cast<TypeParam&> (*copy);

        // The start values differ from what is expected later, so a getter that fails to write its
        // argument is noticed: 99 is neither -45 nor 0 for the phase.
        int hz = 0, phase = 99, rollOff = 99;
        bool passThrough = true;
        c.GetCrossover (hz);
        c.GetPhase (phase);
        c.GetRollOff (rollOff);
        c.GetPassThrough (passThrough);
        EXPECT_EQ (hz, 90);
        EXPECT_FALSE (passThrough);
        EXPECT_EQ (c.GetPhaseCalibratedWith(), "2000101_QJ_1A");
        EXPECT_EQ (c.GetInput(), 2);
        EXPECT_EQ (c.GetAppliedCrossover(), 90);
        EXPECT_EQ (c.GetBusAddress(), 0);

        if (calibration)
        {
            EXPECT_EQ (phase, -45);
            EXPECT_EQ (rollOff, -12);
            EXPECT_EQ (NotchOf (c, 0).gain, -3.0f);
            EXPECT_EQ (c.GetSampleRateWord (0), 3000);
            EXPECT_EQ (c.GetLevel(), -4.5);
        }
        else
        {
            EXPECT_EQ (phase, 0);
            EXPECT_EQ (rollOff, 0);
            EXPECT_EQ (NotchOf (c, 0).frequency, 40.0f);
            EXPECT_EQ (NotchOf (c, 0).gain, 0.0f);
            EXPECT_EQ (c.GetSampleRateWord (0), 0);
            EXPECT_EQ (c.GetLevel(), 0.0);
            // The applied phase follows the cleared phase, whereas the applied crossover is still
            // 90 in both copies.
            EXPECT_EQ (c.GetAppliedPhase(), 0);
        }
    }
}

// The backup has to be taken before the changes, since RestoreSettings returns to the state at
// that call. Each value set in between differs from the loaded one, so one that is not restored
// shows up.
TYPED_TEST (FirstGenerationBlock, BackupAndRestoreBringBackTheSettingsButNotTheRates)
{
    TypeParam m;
    auto in = StreamOf (kSeparatorLine + kFullySetLines + "Data_End:\r\n \r\n");
    ASSERT_TRUE (m.LoadBlock (*in));
    m.BackupSettings();

    m.SetLevel (-20.0, false);
    m.SetDelay (50.0, false);
    m.SetCrossover (60, false);
    m.SetRollOff (0, false);
    SetNotchTo (m, 3, 100.0f, -1.0f, 1.0f);

    m.RestoreSettings();
    int hz = 0, rollOff = 0;
    m.GetCrossover (hz);
    m.GetRollOff (rollOff);
    EXPECT_EQ (m.GetLevel(), -4.5);
    EXPECT_EQ (m.GetDelay(), 3.5);
    EXPECT_EQ (hz, 90);
    EXPECT_EQ (rollOff, -12);
    EXPECT_EQ (NotchOf (m, 3).frequency, 72.5f);
}

// The setter drops the CR and LF and joins the rest. Had they been kept, the second half would
// stand on its own line as Data_End: and end the block early, losing the LFE, roll-off and notch
// lines that follow it.
TYPED_TEST (FirstGenerationBlock, PartnerTextStaysOnOneLine)
{
    TypeParam m;
    m.SetPhaseCalibratedWith ("2000101\r\nData_End:");
    const auto block = SavedBlock (m);
    EXPECT_NE (block.find ("PhaseCalibratedWith:2000101Data_End:\r\n"), std::string::npos);

    auto stream = StreamOf (block);
    auto loaded = ModelFactory::ReadModelBlock (*stream, nullptr);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (SavedBlock (*loaded), block);
}

// ---- optimiser results --------------------------------------------------------------------

TYPED_TEST (FirstGenerationBlock, TextResultSetsLevelRollOffAndFourNotchesButNoDelay)
{
    const bool qj = std::is_same<TypeParam, QJSubwooferGen1>::value;
    TypeParam m;
    // The delay and the fourth notch get values of their own first. A delay of 0 afterwards is
    // then a real reset rather than the default, and the untouched notch can be told from a new
    // one.
    m.SetDelay (7.0, false);
    SetNotchTo (m, 3, 80.0f, -2.0f, 2.0f);

    // The shelf offset uses a decimal comma and must be read as 1.5. Notch 3 gets only a gain, so
    // its frequency stays at 40. Notch 5 and the shelf have no place in this model. The return
    // value is false although the other values are taken.
    EXPECT_FALSE (ImportTextInto (m, "[Model] K233A\r\n[Time_of_Flight_s] 0.0021\r\n[Level_dB] -2\r\n"
                                     "[Shelf_Offset_dB] 1,5\r\n[Bass_Roll_Off] -12.7\r\n"
                                     "[Notch_1_Frequency_Hz] 31\r\n[Notch_1_Gain_dB] 4\r\n[Notch_1_Q] 6\r\n"
                                     "[Notch_3_Gain_dB] -7\r\n"
                                     "[Notch_5_Frequency_Hz] 99\r\n[Notch_5_Gain_dB] -9\r\n[Shelf_1_Gain_dB] -3\r\n"));
    EXPECT_EQ (m.GetDelay(), 0.0) << "the subwoofer is aligned by its phase";
    // The shelf offset is subtracted from the level: -2 - 1.5 = -3.5 dB. The QJ subwoofer goes 3
    // dB lower still, to -6.5 dB. The roll-off of -12.7 loses its fraction and becomes -12, not
    // -13.
    EXPECT_DOUBLE_EQ (m.GetLevel(), qj ? -6.5 : -3.5);
    int rollOff = 0;
    m.GetRollOff (rollOff);
    EXPECT_EQ (rollOff, -12);

    const auto n1 = NotchOf (m, 0);
    EXPECT_EQ (n1.frequency, 31.0f);
    EXPECT_EQ (n1.gain, 4.0f) << "stored as read; the limit acts when sent";
    EXPECT_EQ (n1.q, 6.0f);
    EXPECT_EQ (NotchOf (m, 2).gain, -7.0f);
    EXPECT_EQ (NotchOf (m, 2).frequency, 40.0f);
    const auto n4 = NotchOf (m, 3);
    EXPECT_EQ (n4.gain, -2.0f) << "a notch the result does not name keeps its values";
}

TYPED_TEST (FirstGenerationBlock, TextResultsNeverSend)
{
    // The model has a simulated loudspeaker attached, because an empty request list would prove
    // nothing offline.
    OnlineSubwoofer<TypeParam, VirtualQJSubwoofer> t ("QJK235A");
    ImportTextInto (t.model, "[Level_dB] -2\r\n[Notch_1_Gain_dB] -4\r\n");
    juce::var entry;
    juce::JSON::parse (R"({"levelrelativedb": -2})", entry);
    t.model.ImportOptimizerJson (entry);
    EXPECT_TRUE (t.Sent().empty());
}

// 3e38 still fits a float but is far beyond an int. Converting such a value directly is undefined
// in C++, so it has to be limited before the conversion.
TYPED_TEST (FirstGenerationBlock, AbsurdRollOffIsKeptInRange)
{
    TypeParam m;
    ImportTextInto (m, "[Bass_Roll_Off] 3e38\r\n");
    int rollOff = 0;
    m.GetRollOff (rollOff);
    EXPECT_EQ (rollOff, std::numeric_limits<int>::max());
}

// The place in the list decides the notch, counting items of other types too: the shelf takes
// index 0, 63 Hz goes to 1, 45 Hz to 2 and 70 Hz to 3. Numbers may come as text, also with a
// decimal comma, so "-4,5" is -4.5.
TYPED_TEST (FirstGenerationBlock, JsonItemsTakeTheirNotchByPositionWhateverTheirType)
{
    TypeParam m;
    SetNotchTo (m, 0, 33.0f, -1.0f, 3.0f);
    EXPECT_FALSE (ImportJsonInto (m, R"({"uid": "2500201", "delayrel": 0.004, "levelrelativedb": -2,
        "filter": {"sos": [
            {"type": "LOWSHELF", "fc": 50, "g": -3},
            {"type": "NOTCH", "fc": "63", "g": "-4,5", "q": 5},
            {"type": "NOTCH", "fc": 45, "g": 2, "q": 3},
            {"type": "NOTCH", "fc": 70, "g": -6, "q": 7},
            {"type": "NOTCH", "fc": 99, "g": -9, "q": 9},
            {"type": "NOTCH", "fc": 98, "g": -8, "q": 8}]}})"));
    // The entry gives 0.004 s, which is 4 ms; the tolerance covers the rounding of a float. The
    // level becomes -2 + 3 = 1 dB.
    EXPECT_NEAR (m.GetDelay(), 4.0, 1e-6) << "seconds as ms, in single precision";
    EXPECT_DOUBLE_EQ (m.GetLevel(), 1.0) << "the cloud's level is 3 dB below a subwoofer's";

    EXPECT_EQ (NotchOf (m, 0).frequency, 33.0f) << "the shelf used up the first place";
    EXPECT_EQ (NotchOf (m, 1).frequency, 63.0f);
    EXPECT_EQ (NotchOf (m, 1).gain, -4.5f);
    EXPECT_EQ (NotchOf (m, 2).gain, 2.0f);
    EXPECT_EQ (NotchOf (m, 3).frequency, 70.0f) << "items beyond the fourth reach nothing";
}

// A missing delay sets 0 and a missing level counts as 0 dB, which the 3 dB correction turns into
// 3. Missing filters are different: they leave the notches as they were.
TYPED_TEST (FirstGenerationBlock, JsonEntryWithoutFiltersKeepsTheNotches)
{
    TypeParam m;
    SetNotchTo (m, 2, 50.0f, -5.0f, 2.0f);
    m.SetDelay (9.0, false);
    ImportJsonInto (m, R"({"uid": "2500201"})");
    EXPECT_EQ (m.GetDelay(), 0.0);
    EXPECT_EQ (m.GetLevel(), 3.0);
    EXPECT_EQ (NotchOf (m, 2).gain, -5.0f);
}

} // namespace
