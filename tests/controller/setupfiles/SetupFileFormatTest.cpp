// The setup file's text: what the writer puts in every line, how the reader
// takes numbers, line ends and damaged files, and which files it refuses.
#include "SetupFileTestSupport.h"

#include "controller/setupfiles/SetupFileReader.h"
#include "models/UnKnowDevice.h"
#include "support/LogCapture.h"

#include <clocale>
#include <thread>
#include <locale>

namespace
{
using namespace SetupFileTest;

// ---- writing ----------------------------------------------------------------------------

TEST (SetupFileWriter, NewSetupWritesTheHeaderLineByLine)
{
    // The reading tests put one group block after a plain Header(), so a setup without any group
    // has to name both of its zeros here.
    auto setup = NewSetup();
    EXPECT_EQ (Write (*setup), Header ({ "Groups: 0", "Active_Group: 0" }));
}

TEST (SetupFileWriter, GroupBlockOfANewGroupLineByLine)
{
    // A group fresh from its constructor is written on its own, with no setup round it, so the
    // lines below pin the defaults of a new group as well as their order. The two shelves share
    // the keys Frequency, Gain and SR: only their place after Group_LP_Shelve or Group_HP_Shelve
    // tells them apart, so moving a line changes its meaning.
    SpeakerGroup group;
    juce::MemoryOutputStream out;
    group.WriteBlock (out);
    EXPECT_EQ (out.toString().toStdString(),
               Lines ({ "Group_Name:Group", std::string (46, '-'), "Group_Calibrated:Not calibrated!", "Trimora_Cloud:1",
                        "ReferenceLevelActive:0", "Loudness_Signal_Level:-23", "Loudness_Target_Level:73",
                        "Loudness_Calibrated_Level:-120", "VolumePreset1:-40", "VolumePreset2:-50", "VolumeMute:0",
                        "VolumeDim:0", "SubwooferBypass:0", "Video_Delay:0", "Group_Sensitivity:0.0",
                        "Group_Microphone_Serial:0", "Group_Crossover:85", "Group_Crossover_GlobalMode:1",
                        "Group_BE_XOMin:150", "Group_BE_XOMax:250", "Group_BE_Mode:0", "GroupDelayCompensation:2",
                        "Group_RoomProfile:0", "Group_RoomProfile_MidRange:0", "Group_RoomProfile_Strength:0",
                        "Group_LP_Shelve:1", "Frequency:100", "Gain:0", "SR:96000", "Group_HP_Shelve:1", "Frequency:1000",
                        "Gain:0", "SR:96000", "Group_SymmetricalEQ:1", "Group_Audio:4", "Group_Nodes:0", " ",
                        "Group_End:", " " }));
}

// One number and the two texts it must give, from FormatReal and from FormatOneDecimal.
struct NumberCase
{
    double value;
    const char* general;     // every real of the file
    const char* oneDecimal;  // the group sensitivity
};

class SetupFileNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P (SetupFileNumbers, WrittenInTheCLocaleWhateverTheProcessLocale)
{
    // A German process would write "-2,5" through printf.
    const auto* previous = std::setlocale (LC_ALL, nullptr);
    // The text setlocale returns may be overwritten by the next call of setlocale, so it is copied
    // before the locale changes.
    const std::string saved = previous != nullptr ? previous : "C";
    // A failed setlocale changes nothing, so leaving the test here needs no restoring. The C
    // locale and the C++ global locale are both set: printf goes by the first, a newly made stream
    // by the second.
    ASSERT_NE (std::setlocale (LC_ALL, "de_DE.UTF-8"), nullptr) << "the German locale must be installed for this test";
    const auto global = std::locale::global (std::locale ("de_DE.UTF-8"));

    const auto& c = GetParam();
    // Both texts are made while the German locale is in force but compared only after the old one
    // is back, so the checks and their messages run in the process's own locale.
    const auto general = SetupFileWriter::FormatReal (c.value);
    const auto oneDecimal = SetupFileWriter::FormatOneDecimal (c.value);

    // The C++ locale goes back first: setting a global locale that has a name also sets the C
    // locale, so the setlocale after it must have the last word.
    std::locale::global (global);
    std::setlocale (LC_ALL, saved.c_str());
    EXPECT_EQ (general, c.general);
    EXPECT_EQ (oneDecimal, c.oneDecimal);
}

// The general form keeps six significant digits: 1234567 becomes 1.23457e+06, and 0.1f, which
// widens to about 0.10000000149, becomes 0.1 again. In the one-decimal form -3.25 lies exactly
// between two results and goes to the even digit, -3.2. Not-a-number and infinity are written as
// zero, so that no such word gets into a file.
INSTANTIATE_TEST_SUITE_P (Values, SetupFileNumbers, ::testing::Values (
    NumberCase { -90.0, "-90", "-90.0" },
    NumberCase { -2.5, "-2.5", "-2.5" },
    NumberCase { 0.00001, "1e-05", "0.0" },
    NumberCase { -3.0, "-3", "-3.0" },
    NumberCase { (double) 0.1f, "0.1", "0.1" },        // a single-precision value widened
    NumberCase { 1234567.0, "1.23457e+06", "1234567.0" },
    NumberCase { -3.25, "-3.25", "-3.2" },
    NumberCase { std::numeric_limits<double>::quiet_NaN(), "0", "0.0" },
    NumberCase { std::numeric_limits<double>::infinity(), "0", "0.0" }));

TEST (SetupFileWriter, StampNamesDayMonthAndYear)
{
    // juce::Time counts months from 0 but days from 1, so 2 is March and 11 is December. The times
    // lie one minute before midnight and exactly on it, where a slip between local time and UTC
    // could show as a wrong day.
    EXPECT_EQ (SetupFileWriter::MakeStamp (juce::Time (2021, 2, 7, 23, 59, 0, 0, true)), "Calibrated 7 Mar 2021");
    EXPECT_EQ (SetupFileWriter::MakeStamp (juce::Time (2024, 11, 31, 0, 0, 0, 0, true)), "Calibrated 31 Dec 2024");
}

TEST (SetupFileWriter, StampMonthIsTranslated)
{
    // The table has an entry for the month alone, so "Calibrated" stays as it is.
    // setCurrentMappings takes ownership of the object, hence the bare new.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (juce::String::fromUTF8 ("language: German\n\"Mar\" = \"M\xc3\xa4r\"\n"), false));
    const auto stamp = SetupFileWriter::MakeStamp (juce::Time (2021, 2, 7, 12, 0, 0, 0, true));
    // The mappings hold for the whole process. They are cleared before the check so that later
    // tests get untranslated stamps again.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_EQ (stamp, juce::String::fromUTF8 ("Calibrated 7 M\xc3\xa4r 2021"));
}

TEST (SetupFileWriter, CreatedIsKeptAndModifiedRenewed)
{
    auto setup = NewSetup();
    setup->SetCreated ("Calibrated 1 Jan 2020");
    setup->SetModified ("Calibrated 2 Jan 2020");
    const auto text = Write (*setup);
    EXPECT_NE (text.find ("\r\nCreated: Calibrated 1 Jan 2020\r\nModified: Calibrated 7 Mar 2021\r\n"), std::string::npos);
    // Writing changes the setup in memory too: it takes over the new Modified stamp, while Created
    // stays as it was set.
    EXPECT_EQ (setup->GetModified(), "Calibrated 7 Mar 2021");
}

TEST (SetupFileWriter, TextsWithLineBreaksStayOnTheirLine)
{
    auto setup = NewSetup();
    // Left as they are, these breaks would put a "Groups: 99" line into the header and a
    // "Group_End:" line into the middle of the group block. Each break character becomes one
    // space, so "\r\n" leaves two spaces in the setup's name and "\n" leaves one in the group's.
    setup->SetSetupName ("Studio\r\nGroups: 99");
    auto group = std::make_unique<SpeakerGroup>();
    group->SetName ("A\nGroup_End:");
    setup->AddReadGroup (std::move (group));
    setup->SetActiveGroupIndex (1);

    bool ok = false;
    auto back = Read (Write (*setup), ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (back->GetGroupCount(), 1);
    EXPECT_EQ (back->GetSetupName(), "Studio  Groups: 99");
    EXPECT_EQ (back->GetGroupName (1), "A Group_End:");
}

// The service pass appends a loudspeaker it finds under the controller lock,
// from its own thread, whenever it finds one. Here it finds one right after
// the header's "Devices" line went out: the count and the node blocks must
// still come from one and the same list, or the reader takes a node block
// too few and reads the last one as the first group.
class StreamThatAppendsANode : public juce::MemoryOutputStream
{
public:
    explicit StreamThatAppendsANode (SystemSetup& s) : setup (s) {}

    // The piece is stored first and the whole text so far is searched afterwards, so the "Devices"
    // line is found even if the writer hands it over in several pieces.
    bool write (const void* data, size_t size) override
    {
        const bool ok = juce::MemoryOutputStream::write (data, size);
        if (! appended && toString().contains ("\r\nDevices: "))
        {
            // Later pieces find the same line again; the flag keeps it to a single extra node,
            // which the test's counts rely on.
            appended = true;
            std::thread serviceThread ([this]
            {
                auto node = std::make_unique<SpeakerNode>();
                node->SetSerial (2000999);
                setup.AddNode (std::move (node));
            });
            // Waiting here puts the new node in the list before the writer can send its next
            // piece. It also means that a writer holding a lock AddNode needs while it writes to
            // the stream would hang at this point.
            serviceThread.join();
        }
        return ok;
    }

    bool appended = false;

private:
    SystemSetup& setup;
};

TEST (SetupFileWriter, DevicesCountIsTheNumberOfNodeBlocksWrittenWhenANodeJoinsMeanwhile)
{
    // The setup keeps a pointer to the lock, so the lock is declared first and thereby destroyed
    // last.
    ControllerLock lock;
    auto setup = NewSetup();
    setup->SetNodeLock (&lock);
    for (int64_t serial : { 2000101, 2000102, 2000103 })
    {
        auto node = std::make_unique<SpeakerNode>();
        node->SetSerial (serial);
        setup->AddNode (std::move (node));
    }
    // A file without groups is refused, so the reading back at the end needs this one. It also
    // stands right behind the node blocks, where a wrong count would do its harm.
    setup->AddGroup();

    StreamThatAppendsANode out (*setup);
    ASSERT_TRUE (setup->WriteToStream (&out, FixtureTime()));
    // Without this check the test would pass without testing anything if the "Devices" line were
    // ever spelled differently.
    ASSERT_TRUE (out.appended) << "the node must join while the file is written";
    // Three nodes were in the list when the count went out and the fourth joined during the write:
    // memory now holds 4, while the file must say 3 and contain 3 blocks.
    ASSERT_EQ (setup->GetNodeCount(), 4);

    const auto text = out.toString().toStdString();
    const auto lines = juce::StringArray::fromLines (juce::String (text));
    // Starting at -1 keeps a missing "Devices" line apart from a count of zero.
    int devices = -1, nodeBlocks = 0;
    for (auto& line : lines)
    {
        if (line.startsWith ("Devices: "))
            devices = line.fromFirstOccurrenceOf (": ", false, false).getIntValue();
        if (line.startsWith ("Model:"))
            ++nodeBlocks;
    }
    EXPECT_EQ (devices, 3) << "the count is the list's as the writer took it";
    EXPECT_EQ (nodeBlocks, devices);

    // And the file reads back whole: every node and the group.
    bool ok = false;
    auto back = Read (text, ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (back->GetNodeCount(), 3);
    EXPECT_EQ (back->GetGroupCount(), 1);
}

TEST (SetupFileWriter, NoStreamNoWrite)
{
    auto setup = NewSetup();
    // A null stream is reported as a failed write, not followed.
    EXPECT_FALSE (setup->WriteToStream (nullptr));
}

// ---- reading ---------------------------------------------------------------------------------

TEST (SetupFileReader, WhatIsWrittenReadsBackToTheSameValues)
{
    auto families = KnownFamilies();
    ASSERT_FALSE (families.empty());
    auto setup = MakeFamilySetup (families.front());
    const auto text = Write (*setup);

    bool ok = false;
    auto back = Read (text, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (back->GetSetupName(), setup->GetSetupName());
    EXPECT_EQ (back->GetTheme(), "LIGHT");
    EXPECT_EQ (back->GetGridSize(), 5);
    EXPECT_EQ (back->GetMicReferenceLevel(), 79);
    EXPECT_EQ (back->GetVolume(), -23.5f);
    EXPECT_EQ (back->GetVolumeMaxLimit(), -6.0f);
    EXPECT_TRUE (back->GetAutomaticShutDown());
    EXPECT_TRUE (back->GetAutomaticPowerUp());
    EXPECT_TRUE (back->GetLevelPanelEnabled());
    EXPECT_EQ (back->GetStartupLevel(), -30.0f);
    EXPECT_EQ (back->GetSystemSensitivity(), 1.5f);
    EXPECT_EQ (back->GetQVZDelay(), 15.0f);
    EXPECT_EQ (back->GetQVZSensitivity(), 2.0f);
    EXPECT_EQ (back->GetLedDisable(), 50);
    EXPECT_EQ (back->GetInputMode(), 1);
    EXPECT_EQ (back->GetShowInfoType(), 2);
    EXPECT_EQ (back->GetAdapterVersion(), "2705");
    EXPECT_EQ (back->GetCreated(), "Calibrated 1 Jan 2020");
    EXPECT_EQ (back->GetModified(), "Calibrated 7 Mar 2021");
    EXPECT_EQ (back->GetMagic(), "TQX4_v2");
    // Unlike the fields round it, the version is not taken from the text, so a file cannot pass on
    // the version that wrote it.
    EXPECT_EQ (back->GetVersion(), "4.1.0") << "the version is the program's, not the file's";
    EXPECT_EQ (back->GetDeviceCount(), 2);
    ASSERT_EQ (back->GetNodeCount(), 2);
    // Nodes and members are counted from 0 but groups from 1: GetNode (1) is the second node, and
    // GetGroup (2) further down the second group.
    EXPECT_EQ (back->GetNode (1)->GetSerial(), 2000102);
    EXPECT_EQ (back->GetNode (0)->GetIndex(), 5);
    ASSERT_EQ (back->GetGroupCount(), 2);
    EXPECT_EQ (back->GetActiveGroupIndex(), 2);

    // These values differ from what a new group writes, for example -33.5 against -40 for the
    // first volume preset, 7 against 0 for the video delay and 160 against 150 for the lower bass
    // extension limit. A line the reader skipped would therefore show as a default.
    auto* g = back->GetGroup (2);
    EXPECT_EQ (g->GetName(), "Near field");
    EXPECT_TRUE (g->IsDefined());
    EXPECT_EQ (g->GetSensitivity(), -3.5f);
    EXPECT_EQ (g->GetVideoDelay(), 7);
    EXPECT_EQ (g->GetVolumePreset (1), -33.5f);
    EXPECT_TRUE (g->GetVolumeMute());
    EXPECT_FALSE (g->IsCrossoverGlobalMode());
    int mode = 0, low = 0, high = 0;
    g->GetBassExtension (mode, low, high);
    EXPECT_EQ (std::vector<int> ({ mode, low, high }), std::vector<int> ({ 1, 160, 240 }));
    int signal = 0, target = 0;
    float calibrated = 0;
    g->GetLoudness (signal, target, calibrated);
    EXPECT_EQ (calibrated, -12.5f);
    FilterRecord lowShelf, highShelf;
    g->GetProfileShelves (lowShelf, highShelf);
    EXPECT_EQ (highShelf.frequency, 8000.0);
    EXPECT_EQ (highShelf.gain, -14.0);
    EXPECT_EQ (highShelf.type, FilterRecord::kTypeHighShelf) << "type and Q are not in the file: a new group's";
    EXPECT_EQ (highShelf.q, SpeakerGroup::kShelfQ);
    ASSERT_EQ (g->GetMemberCount(), 2);
    EXPECT_EQ (g->GetMember (1)->GetClassName(), juce::String (families.front().className));
    EXPECT_EQ (g->GetMember (1)->GetSerial(), 2000102);
}

// One header value and what it reads as.
struct HeaderValueCase
{
    const char* line;
    // A double holds every float and every 32-bit integer exactly, so one table can serve real and
    // whole-number fields and compare them with plain equality.
    std::function<double (SystemSetup&)> field;
    double expected;
};

class SetupFileHeaderValues : public ::testing::TestWithParam<HeaderValueCase> {};

TEST_P (SetupFileHeaderValues, ReadAsTheNumberTheyStartWith)
{
    const auto& c = GetParam();
    bool ok = false;
    // The group block is there only because a file without groups is refused. A value that is no
    // number does not fail the file: "Volume: loud" reads as 0 and the setup still opens.
    auto setup = Read (Header ({ c.line }) + GroupBlock ("Group", {}), ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (c.field (*setup), c.expected) << c.line;
}

const auto volume = [] (SystemSetup& s) { return (double) s.GetVolume(); };
const auto micLevel = [] (SystemSetup& s) { return (double) s.GetMicReferenceLevel(); };
const auto ledDisable = [] (SystemSetup& s) { return (double) s.GetLedDisable(); };
const auto startup = [] (SystemSetup& s) { return (double) s.GetStartupLevel(); };

// Real values take a comma or a point, and reading stops at the first character that does not fit:
// "12abc" gives 12, and a whole number stops at the point, so 3.7 gives 3. What is not finite or
// does not fit its type gives 0 and not the nearest limit, as with -1e999 and the twenty nines.
// The startup level is kept in single precision, so its expected value goes through a float as
// well.
INSTANTIATE_TEST_SUITE_P (Values, SetupFileHeaderValues, ::testing::Values (
    HeaderValueCase { "Volume: -12,5", volume, -12.5 },
    HeaderValueCase { "Volume: -12.5", volume, -12.5 },
    HeaderValueCase { "Volume: -1e1", volume, -10.0 },
    HeaderValueCase { "Volume: loud", volume, 0.0 },
    HeaderValueCase { "Volume: nan", volume, 0.0 },
    HeaderValueCase { "Volume: inf", volume, 0.0 },
    HeaderValueCase { "Volume: -1e999", volume, 0.0 },
    HeaderValueCase { "StartupLevel: 0,000001", startup, (double) 0.000001f },
    HeaderValueCase { "MicReferenceLevel: 12abc", micLevel, 12.0 },
    HeaderValueCase { "MicReferenceLevel: x", micLevel, 0.0 },
    HeaderValueCase { "MicReferenceLevel: 3.7", micLevel, 3.0 },
    HeaderValueCase { "MicReferenceLevel: -75", micLevel, -75.0 },
    HeaderValueCase { "MicReferenceLevel: 99999999999999999999", micLevel, 0.0 },
    HeaderValueCase { "LEDDisable:\t 42", ledDisable, 42.0 }));

TEST (SetupFileReader, GroupSensitivityTakesNoComma)
{
    bool ok = false;
    // The same comma is read in two ways: the sensitivity stops at it, so -3,5 gives -3, while the
    // volume preset takes it as the decimal mark and gives -33.5.
    auto setup = Read (Header() + GroupBlock ("Group", {}, { "Group_Sensitivity:-3,5", "VolumePreset1:-33,5" }), ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (setup->GetGroup (1)->GetSensitivity(), -3.0f);
    EXPECT_EQ (setup->GetGroup (1)->GetVolumePreset (1), -33.5f);
}

TEST (SetupFileReader, ShelvesAreTakenByPositionAfterTheirKey)
{
    bool ok = false;
    // F, G and R are not the keys the writer uses, yet their values count: the three lines after
    // the shelf's key are frequency, gain and sample rate in that order. The first two take a
    // comma, and the rate is cut to a whole number, 44100.9 to 44100. The low shelf has no lines
    // of its own here and keeps a new group's frequency.
    auto setup = Read (Header() + GroupBlock ("Group", {}, { "Group_HP_Shelve:0", "F:8000,5", "G:-2,5", "R:44100.9" }), ok);
    ASSERT_TRUE (ok);
    FilterRecord low, high;
    setup->GetGroup (1)->GetProfileShelves (low, high);
    EXPECT_EQ (high.frequency, 8000.5);
    EXPECT_EQ (high.gain, -2.5);
    EXPECT_EQ (high.sampleRate, 44100.0);
    EXPECT_EQ (low.frequency, SpeakerGroup::kLowShelfHz);

    // A rate of a million is written in exponent form and must read back whole.
    high.sampleRate = 1.0e6;
    // The rate goes out as 1e+06; a reader that took only the leading digits would bring it back
    // as 1.
    setup->GetGroup (1)->SetProfileShelves (low, high);
    auto back = Read (Write (*setup), ok);
    ASSERT_TRUE (ok);
    back->GetGroup (1)->GetProfileShelves (low, high);
    EXPECT_EQ (high.sampleRate, 1.0e6);
}

TEST (SetupFileReader, LineEndsOfEveryKindReadAlike)
{
    const std::string text = Header ({ "Volume: -12,5", "Devices: 1", "Setup_Name: Studio: A" })
                           + NodeBlock ("K203A", 2000101, 1, 0) + GroupBlock ("Mix", { 2000101 });
    std::string lf, cr;
    // Two variants are made from the one text: a line ending in "\r\n" ends in "\n" alone in lf
    // and in "\r" alone in cr. Everything else stays the same, so the checks below hold for all
    // three.
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r')
            continue;
        lf += text[i];
        cr += text[i] == '\n' ? '\r' : text[i];
    }

    // text is const and the other two are not; the casts give the list the single pointer type it
    // needs.
    for (const std::string* variant : { &text, (const std::string*) &lf, (const std::string*) &cr })
    {
        bool ok = false;
        auto setup = Read (*variant, ok);
        ASSERT_TRUE (ok);
        EXPECT_EQ (setup->GetVolume(), -12.5f);
        EXPECT_EQ (setup->GetSetupName(), "Studio: A") << "the value is everything after the first colon";
        ASSERT_EQ (setup->GetNodeCount(), 1);
        EXPECT_EQ (setup->GetNode (0)->GetRing(), 1);
        ASSERT_EQ (setup->GetGroupCount(), 1);
        EXPECT_EQ (setup->GetGroup (1)->GetName(), "Mix");
        EXPECT_EQ (setup->GetGroup (1)->GetMemberCount(), 1);
    }
}

TEST (SetupFileReader, KnobIsEnabledByAnyValueButZero)
{
    // "yes" is no number and still switches the knob on, so this field does not follow the number
    // rules of the other header values.
    for (const auto* value : { "1", "yes" })
    {
        bool ok = false;
        auto setup = Read (Header ({ std::string ("PowerMateKnopEnabled: ") + value }) + GroupBlock ("Group", {}), ok);
        ASSERT_TRUE (ok);
        EXPECT_TRUE (setup->GetPowerMateEnabled());
        ASSERT_NE (setup->GetKnob(), nullptr);
        EXPECT_TRUE (setup->GetKnob()->IsConnected());
    }
    bool ok = false;
    auto off = Read (Header ({ "PowerMateKnopEnabled: 0" }) + GroupBlock ("Group", {}), ok);
    EXPECT_FALSE (off->GetPowerMateEnabled());
    // There is no knob object while the knob is off, so whoever calls GetKnob must be ready for
    // null.
    EXPECT_EQ (off->GetKnob(), nullptr);
}

TEST (SetupFileReader, ActiveGroupBeyondTheGroupsBecomesTheFirst)
{
    bool ok = false;
    // Only an index that is too high is put right, here 5 of 2 groups to 1, and the next write
    // saves the corrected index. Zero and negative ones make the whole file fail, as the refused
    // cases below show.
    auto setup = Read (Header ({ "Groups: 2", "Active_Group: 5" }) + GroupBlock ("A", {}) + GroupBlock ("B", {}), ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (setup->GetActiveGroupIndex(), 1);
    EXPECT_EQ (Write (*setup).find ("Active_Group: 1\r\n") != std::string::npos, true);
}

TEST (SetupFileReader, GroupWithoutDelayCompensationLineHasItOff)
{
    // The block goes from its name straight to an empty member list. A new group has the
    // compensation on, so the reader must switch it off itself when the line is missing.
    const std::string block = Lines ({ "Group_Name:Old", "Group_Nodes:0", "Group_End:", " " });
    bool ok = false;
    auto setup = Read (Header() + block, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (setup->GetGroup (1)->GetGroupDelayCompensation(), DeviceModel::kGroupDelayCompensationOff);

    // A group ending inside its member list keeps what it had.
    const std::string cut = Lines ({ "Group_Name:Cut", "Group_Nodes:3", "Group_End:", " " });
    // Three members are announced and none follows, yet the file still reads as good: Group_End
    // closes the block whatever the member count said.
    auto setup2 = Read (Header() + cut, ok);
    ASSERT_TRUE (ok);
    EXPECT_EQ (setup2->GetGroup (1)->GetGroupDelayCompensation(), DeviceModel::kGroupDelayCompensationOn);
}

TEST (SetupFileReader, MembersOfUnknownClassesAreKeptAsUnknownDevices)
{
    // The first class is one the program does not know: its member keeps its place and its serial
    // as an unknown device, so the list does not shrink. The stray line between the two members is
    // passed over. The second class is spelled in lower case and comes back in the program's own
    // spelling.
    const std::string block = Lines ({ "Group_Name:G", "Group_Nodes:2", " ", "Class:FutureGen9", "Serial:7", "Data_End:",
                                       "stray line", "Class:twowaygen2", "Serial:8", "Data_End:", "Group_End:", " " });
    bool ok = false;
    auto setup = Read (Header() + block, ok);
    ASSERT_TRUE (ok);
    auto* g = setup->GetGroup (1);
    ASSERT_EQ (g->GetMemberCount(), 2);
    EXPECT_EQ (g->GetMember (0)->GetClassName(), UnKnowDevice::kClassName);
    EXPECT_EQ (g->GetMember (0)->GetSerial(), 7);
    EXPECT_EQ (g->GetMember (1)->GetClassName(), "TwowayGen2") << "class names are compared ignoring case";
}

TEST (SetupFileReader, SetupSavedBeforeAnyLoudspeakerWasFoundOpensEmpty)
{
    auto setup = NewSetup();
    // A group and an active index of 1 are the least a readable file needs: a new setup has
    // neither, and its zeros would be refused. With them, a setup without any loudspeaker is a
    // valid file.
    setup->AddReadGroup (std::make_unique<SpeakerGroup>());
    setup->SetActiveGroupIndex (1);
    const auto text = Write (*setup);
    ASSERT_NE (text.find ("Devices: 0\r\n"), std::string::npos);

    bool ok = false;
    auto back = Read (text, ok);
    EXPECT_TRUE (ok);
    EXPECT_EQ (back->GetNodeCount(), 0);
    EXPECT_EQ (back->GetGroupCount(), 1);
    EXPECT_EQ (back->GetActiveGroupIndex(), 1);
}

// Texts that are no usable setup, with what is wrong with them.
struct RefusedCase
{
    const char* name;
    std::string text;
};

// Taking the array by reference keeps its length N, less the closing zero. A std::string made from
// a plain pointer would stop at the first zero byte, and the garbage text begins with one, so it
// would come out empty and merely repeat the "Empty" case.
template <size_t N>
std::string Bytes (const char (&text)[N])
{
    return std::string (text, N - 1);
}

class SetupFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P (SetupFileRefused, ReadsAsFailed)
{
    // It starts as true, so the test passes only if the reading itself reports the failure.
    bool ok = true;
    auto setup = Read (GetParam().text, ok);
    EXPECT_FALSE (ok);
}

// The huge counts are the largest signed 32-bit and 64-bit numbers: a reader that set memory aside
// for them, or added one, would run out or overflow before noticing that the text has ended. In
// the three-group case only B lacks its end, so the complete block after it must not make up for
// that. The names become parts of test names, where GoogleTest takes no spaces.
INSTANTIATE_TEST_SUITE_P (Files, SetupFileRefused, ::testing::Values (
    RefusedCase { "Empty", "" },
    RefusedCase { "NoHeaderEnd", Header().substr (0, Header().find ("Header_End")) },
    RefusedCase { "NoGroups", Header ({ "Groups: 0" }) },
    RefusedCase { "GroupCountBeyondTheBlocks", Header ({ "Groups: 2" }) + GroupBlock ("A", {}) },
    RefusedCase { "ActiveGroupZero", Header ({ "Active_Group: 0" }) + GroupBlock ("A", {}) },
    RefusedCase { "ActiveGroupNegative", Header ({ "Active_Group: -3" }) + GroupBlock ("A", {}) },
    RefusedCase { "NegativeDeviceCount", Header ({ "Devices: -1" }) + GroupBlock ("A", {}) },
    RefusedCase { "SecondOfThreeGroupsWithoutEnd",
                  Header ({ "Groups: 3" }) + GroupBlock ("A", {}) + GroupBlock ("B", {}, {}, false) + GroupBlock ("C", {}) },
    RefusedCase { "HugeCounts", Header ({ "Devices: 2147483647", "Groups: 2147483647" }) + NodeBlock ("K203A", 1) },
    RefusedCase { "HugeMemberCount", Header() + Lines ({ "Group_Name:A", "Group_Nodes:9223372036854775807", "Class:TwowayGen2" }) },
    RefusedCase { "Garbage", Bytes ("\x00\xff\xfe:::\n\r\r\n::Header_End") }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SetupFileReader, FailureIsLogged)
{
    LogCapture log;
    bool ok = true;
    // Block A is whole and counts as block 1, so the message has to name block 2, the one that was
    // announced but never came. The capture is set up before the reading, or the line would be
    // missed.
    Read (Header ({ "Groups: 2" }) + GroupBlock ("A", {}), ok);
    EXPECT_FALSE (ok);
    EXPECT_TRUE (log.Contains ("group block 2 has no Group_End"));
}

TEST (SetupFileReader, NoStreamNoSetup)
{
    auto setup = NewSetup();
    // A null stream fails the reading in the same way as it fails the writing.
    EXPECT_FALSE (setup->ReadFromStream (nullptr));
}

}
