/*
 * Runs loudspeaker measurements on a simulated network and checks the level arithmetic, the choice
 * of a symmetric partner, the requests sent on the bus and the files left in the DSP folder.
 * MeasurementRules is tested as plain functions with tables of values, while the rest goes through
 * SpeakerMeasurement on a simulated controller. SpeakerMeasurement is built anew for each call, so
 * whatever has to last between calls, such as the capture file name or the partner flags, is kept
 * outside it. Tests that need nodes add virtual devices and call Discover before they look a node
 * up.
 */
#include "controller/DiscoveredNetwork.h"

#include "controller/calibration/MeasurementRules.h"

#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "controller/calibration/SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{

//==============================================================================
// The microphone's meter to a sound level and the verdict on it.
struct MeterCase
{
    int meterDb;
    double correctionDb;
    int soundLevel;
    int verdict;
};

class MicrophoneLevelCheck : public ::testing::TestWithParam<MeterCase> {};

// The correction loses its fraction before the sum: -0.6 counts as 0, so -62 + 0 + 114 = 52, where
// cutting the sum 51.4 would give 51. In the same way 1.9 counts as 1 and gives 53.
TEST_P (MicrophoneLevelCheck, AddsTheWholeCorrectionAnd114)
{
    const auto& c = GetParam();
    EXPECT_EQ (MeasurementRules::SoundLevel (c.meterDb, c.correctionDb), c.soundLevel);
    EXPECT_EQ (MeasurementRules::LevelVerdict (c.soundLevel), c.verdict);
}

// Both ends of the accepted range belong to it: 25 and 65 pass, 24 is too low and 66 too high.
INSTANTIATE_TEST_SUITE_P (Meters, MicrophoneLevelCheck, ::testing::Values (
    MeterCase { -62, -0.6, 52, 0 }, MeterCase { -90, -0.6, 24, -1 }, MeterCase { -48, -0.6, 66, 1 },
    MeterCase { -89, 0.0, 25, 0 }, MeterCase { -49, 0.0, 65, 0 }, MeterCase { -62, 1.9, 53, 0 },
    MeterCase { -186, 0.0, -72, -1 }));

TEST (MicrophoneLevelCheck, TheControllerReadsTheAdaptersMetersAsTheyWereLastPinged)
{
    SimController sim;
    sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-62.0);
    sim.adapter.microphone.peakRaw = VirtualTqxAdapter::RawForDbFs (-40.0);
    // The levels come from the controller's last reading of the adapter, so a raw value set here
    // counts once the ticks have run. With the correction cut to 0 the peak becomes -40 + 114 =
    // 74.
    sim.Ticks (6);
    sim->GetAdapter()->SetMicCorrection (-0.6);

    int rms = 0, peak = 0;
    EXPECT_TRUE (SpeakerMeasurement (*sim).GetMicrophoneLevels (rms, peak));
    EXPECT_EQ (rms, 52);
    EXPECT_EQ (peak, 74);
    EXPECT_EQ (SpeakerMeasurement (*sim).CheckMicrophoneLevel(), 0);

    sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-90.0);
    // Without these ticks the check would still see the old reading. The new one gives -90 + 114 =
    // 24, just below the range.
    sim.Ticks (6);
    EXPECT_EQ (SpeakerMeasurement (*sim).CheckMicrophoneLevel(), -1);
}

//==============================================================================
// The symmetric partner: the mirror place in the same ring with the same Model.
struct PartnerCase
{
    int ring, index;
    const char* type;
    bool symmetrical;
    int expected;   // position in the table below, -1 none
};

class SymmetricPartner : public ::testing::TestWithParam<PartnerCase> {};

// In these cases the mirror of an index is the number of places in the ring less that index: 12 -
// 3 = 9 in ring 2 and 6 - 1 = 5 in ring 1. The result is a position in the node table, not a place
// in the ring.
TEST_P (SymmetricPartner, IsTheMirrorPlaceInTheRing)
{
    // These ints serve through their addresses, which give each placed node an identity of its
    // own. The node under test uses a further one, so it is none of the table's entries.
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    std::vector<MeasurementRules::PlacedNode> nodes {
        { true, true, 2, 9, &a, "2", "K203A" },     // 0
        { true, true, 2, 3, &b, "2", "K203A" },     // 1
        { true, true, 2, 0, &c, "2", "K203A" },     // 2
        { true, true, 2, 10, &d, "2", "K205A" },    // 3: other Model than index 2's mirror
        { true, false, 1, 5, &e, "2", "K203A" },    // 4: out of the group
        { true, true, 1, 1, &f, "1", "K203A" },     // 5
    };
    const auto& p = GetParam();
    int self = 0;
    MeasurementRules::PlacedNode node { true, true, p.ring, p.index, &self, p.type, "K203A" };
    EXPECT_EQ (MeasurementRules::FindSymmetricPartner (nodes, node, p.symmetrical), p.expected);
}

// Each case that yields -1 breaks one condition while the others hold where they can. Index 0 is
// worth keeping, because the table does hold a node there and it must not be taken as its own
// mirror.
INSTANTIATE_TEST_SUITE_P (Places, SymmetricPartner, ::testing::Values (
    PartnerCase { 2, 3, "2", true, 0 },      // ring 2 index 3: the partner at index 9
    PartnerCase { 2, 9, "2", true, 1 },
    PartnerCase { 2, 3, "2", false, -1 },    // individual EQ
    PartnerCase { 2, 0, "2", true, -1 },     // place 0 has no mirror
    PartnerCase { 2, 2, "2", true, -1 },     // the mirror has another Model
    PartnerCase { 1, 1, "2", true, -1 },     // the mirror is not in the group
    PartnerCase { 2, 3, "1", true, -1 },     // a subwoofer is written with itself
    PartnerCase { 0, 0, "2", true, -1 }));

//==============================================================================
// A measurement silences the system before and after, owns the bus and gives
// it back as it was.
TEST (MeasureSpeaker, SilencesBeforeAndAfterAndGivesTheBusBack)
{
    DiscoveredNetwork net;
    auto& speaker = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    // The name is given through one temporary object and used by another below, so it has to
    // survive outside SpeakerMeasurement.
    SpeakerMeasurement (*net.sim).SetCaptureFileName ("1001.wav");
    ASSERT_TRUE (net.sim->IsPollingEnabled());
    // Discovery has already sent requests; dropping them leaves the log with those of the
    // measurement alone.
    net.sim.network.ClearLogs();

    EXPECT_TRUE (SpeakerMeasurement (*net.sim).MeasureSpeaker (-10.0f, &net.NodeOf (1001), true));

    EXPECT_TRUE (net.sim->IsPollingEnabled());
    EXPECT_TRUE (net.sim->GetMeasureBypass());
    EXPECT_TRUE (net.sim->GetMeasureCrossover());
    EXPECT_EQ (speaker.GetCaptureRequests(), 1);
    // Master level requests start with these two bytes. Their order matters as much as their
    // number: down to -130, up to the level passed in, down to -130 again.
    const auto levels = net.sim.RequestsStartingWith ("FF 1F");
    // Stops the test here if the count differs, since the lines below index the list.
    ASSERT_EQ (levels.size(), 3u);
    EXPECT_EQ (levels[0], MasterLevelRequest (-130.0f));
    EXPECT_EQ (levels[1], MasterLevelRequest (-10.0f)) << "the measurement's own level";
    EXPECT_EQ (levels[2], MasterLevelRequest (-130.0f));
    EXPECT_TRUE (juce::File (net.sim->GetDspDir()).getChildFile ("1001.wav").existsAsFile());
    EXPECT_GT (SpeakerMeasurement (*net.sim).GetCaptureValueCount(), MeasurementRules::kCapturePassMark);
    EXPECT_TRUE (SpeakerMeasurement (*net.sim).IsCaptureLongEnough());
}

TEST (MeasureSpeaker, ALoudspeakerWithoutModelIsNotMeasured)
{
    SimController sim;
    // Without a node the call gives up before it touches the bus: not even the silencing level
    // goes out.
    EXPECT_FALSE (SpeakerMeasurement (*sim).MeasureSpeaker (0.0f, nullptr, true));
    EXPECT_TRUE (sim.RequestsStartingWith ("FF 1F").empty());
}

TEST (MeasureOxLemSpeaker, StoresTheLevelTruncatedTowardZeroAtTheNodesPosition)
{
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualWooferExtensionGen2> ("K237A", 4001, "4");
    net.Discover();
    std::vector<SpeakerNode*> nodes;
    nodes = net.sim->Nodes().Keep();
    // The level table is indexed by the node's position in the controller's node list, not by
    // serial number, so the position is looked up instead of assumed.
    const auto at = (int) (std::find (nodes.begin(), nodes.end(), &net.NodeOf (4001)) - nodes.begin());

    SpeakerMeasurement (*net.sim).MeasureOxLemSpeaker (-17.8f, &net.NodeOf (4001), false, false, false);
    // -17.8 becomes -17; rounding, or cutting downwards, would give -18.
    EXPECT_EQ (net.sim->GetMeasurementLevel (at), -17);
    EXPECT_TRUE (net.sim->IsPollingEnabled());
    EXPECT_EQ (net.sim->GetMeasurementLevel (MainController::kMeasurementTableSize), 0) << "past the table: no entry";
}

//==============================================================================
TEST (MeasurementDescriptionOfNodes, ASymmetricalGroupWritesThePartnerAndFlagsIt)
{
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualTwowayGen2> ("K203A", 1002);
    net.Discover();
    auto& left = net.NodeOf (1001);
    auto& right = net.NodeOf (1002);
    // The two calls differ in one argument, 1 against 5, which is a mirror pair in ring 1 (6 - 1 =
    // 5).
    left.SetLayoutPosition (7, 1, 1, 1, true);
    right.SetLayoutPosition (7, 1, 5, 1, true);
    net.sim->GetActiveGroup()->SetSymmetricalEq (1);
    SpeakerMeasurement (*net.sim).ResetMeasurementData();

    // One call for the left node writes both lines, its own and then the partner's. The last
    // argument picks the format: false writes the text file, true the JSON file.
    SpeakerMeasurement (*net.sim).WriteMeasurementDescription (&left, 0, -20.0, false);
    std::vector<SpeakerNode*> nodes;
    nodes = net.sim->Nodes().Keep();
    const auto at = (int) (std::find (nodes.begin(), nodes.end(), &right) - nodes.begin());
    EXPECT_TRUE (net.sim->IsMeasuredAsPartner (at));

    juce::StringArray lines;
    lines.addLines (juce::File (net.sim->GetDspDir()).getChildFile ("zelbor.txt").loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].startsWith ("1001.wav\t"));
    EXPECT_TRUE (lines[1].startsWith ("1002.wav\t"));

    net.sim->GetActiveGroup()->SetSymmetricalEq (0);
    SpeakerMeasurement (*net.sim).ResetMeasurementData();
    // The reset has cleared the flag before anything is written again, so a partner from an
    // earlier run does not linger.
    EXPECT_FALSE (net.sim->IsMeasuredAsPartner (at));
    SpeakerMeasurement (*net.sim).WriteMeasurementDescription (&left, 0, -20.0, true);
    const auto json = juce::JSON::parse (juce::File (net.sim->GetDspDir()).getChildFile ("totrimora.json").loadFileAsString());
    // With individual EQ the node has no partner, which the file states as the number 0, while the
    // uid is a string.
    EXPECT_EQ ((int) json["speakers"][0]["sympair"], 0);
    EXPECT_EQ (json["speakers"][0]["uid"].toString(), "1001");
}

TEST (MeasurementDescriptionOfNodes, ANodeOutOfTheGroupIsNotWritten)
{
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    SpeakerMeasurement (*net.sim).ResetMeasurementData();
    // The node stays discovered and is merely switched off in its group; that is enough to keep
    // the text file from being created.
    net.MemberOf (1001).SetGroupOn (false);
    SpeakerMeasurement (*net.sim).WriteMeasurementDescription (&net.NodeOf (1001), 0, -20.0, false);
    EXPECT_FALSE (juce::File (net.sim->GetDspDir()).getChildFile ("zelbor.txt").exists());
}

//==============================================================================
TEST (MeasurementFiles, ACalibrationStartsWithAnEmptyFolderButTheOptimisersOwnData)
{
    SimController sim;
    const juce::File dsp (sim->GetDspDir());
    for (auto* name : { "1001.wav", "1001.gtd", "a.gra", "a.grr", "a.grs", "result.mat", "_Varnoke.mat", "x.tt", "zelbor.txt",
                        "totrimora.json", "ToUpload.zip", "zelbor.exe" })
        ASSERT_TRUE (dsp.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (dsp.getChildFile ("Microphones").createDirectory());
    ASSERT_TRUE (dsp.getChildFile ("Microphones/KestrovK241A004711.txt").replaceWithText ("x"));

    // This first step removes captures and derived files but leaves the optimiser's result and the
    // JSON description, which go with the reset below.
    SpeakerMeasurement (*sim).DeleteMeasurementFiles();
    for (auto* gone : { "1001.wav", "1001.gtd", "a.gra", "a.grr", "a.grs", "x.tt", "zelbor.txt", "ToUpload.zip" })
        EXPECT_FALSE (dsp.getChildFile (gone).exists()) << gone;
    for (auto* kept : { "result.mat", "totrimora.json", "_Varnoke.mat", "zelbor.exe" })
        EXPECT_TRUE (dsp.getChildFile (kept).exists()) << kept;

    // The reset takes result.mat and leaves _Varnoke.mat, so the .mat files cannot be cleared by
    // their extension.
    SpeakerMeasurement (*sim).ResetMeasurementData();
    EXPECT_FALSE (dsp.getChildFile ("result.mat").exists());
    EXPECT_FALSE (dsp.getChildFile ("totrimora.json").exists());
    EXPECT_TRUE (dsp.getChildFile ("_Varnoke.mat").exists()) << "the optimiser cannot run without it";
    EXPECT_TRUE (dsp.getChildFile ("zelbor.exe").exists());
    EXPECT_TRUE (dsp.getChildFile ("Microphones/KestrovK241A004711.txt").exists());
}

TEST (MeasurementFiles, TheCaptureGoesIntoTheDspFolder)
{
    SimController sim;
    SpeakerMeasurement (*sim).SetCaptureFileName ("1001_2.wav");
    // The link is dereferenced on the next line, so a missing one has to end the test here.
    ASSERT_NE (sim->GetEngine()->GetLink(), nullptr);
    EXPECT_EQ (sim->GetEngine()->GetLink()->GetCaptureFileName(), juce::File (sim->GetDspDir()).getChildFile ("1001_2.wav"));
}

}
