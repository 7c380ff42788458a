// The calibration pages' changes made on the bus side as a page asks for
// them: a group named by its id, a loudspeaker by its unique name, both read
// from a copy of the setup. What reached the group, what the virtual
// loudspeakers received and what the file holds.
#include "support/ViewNow.h"
#include "controller/DiscoveredNetwork.h"

#include "controller/calibration/CalibrationRoadChanges.h"
#include "controller/calibration/CalibrationStartCheck.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/view/SetupView.h"
#include "network/NodeImageStates.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "controller/core/SystemSetup.h"

namespace
{
constexpr uint32_t kLeft = 1001, kRight = 1002, kSub = 3001, kMain = 4001, kWoofer = 5001;
constexpr uint8_t kNotAudibleBit = 0x01;
// Contains kNotAudibleBit, so a flashing loudspeaker is checked by the whole byte; the bit alone
// could not tell it from a muted one.
constexpr uint8_t kFlashingBits = 0x0D;

class CalibrationChangesOnTheBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto serial : { kLeft, kRight })
            net.Add<VirtualTwowayGen2> ("K203A", serial);
        net.Add<VirtualSubwooferGen2> ("K226A", kSub, "1");
        net.Add<VirtualThreewayGen2> ("K207A", kMain, "3");
        net.Add<VirtualWooferExtensionGen2> ("K236A", kWoofer, "4");
        net.Discover();
        // Apply takes the setup's id from the published copy, so the copy has to be made after
        // discovery and before the first change.
        net.sim->PublishView();
    }

    // Asks for the change as a page does, from the latest copy, and waits
    // for its caller to be told.
    bool Apply (SetupChange change)
    {
        // The answer arrives through the callback, which writes into these two locals, so the
        // function waits for it before returning. A false result means the change was refused; an
        // answer that does not come also fails the expectation below.
        bool told = false, made = false;
        net.sim->RequestSetupChange (net.sim->View().SetupId(), std::move (change), [&] (bool m) { made = m; told = true; });
        EXPECT_TRUE (PumpUntilTrue ([&told] { return told; }, "the caller told"));
        return made;
    }

    // Read from the copy, as a page would, while Group() reaches the real object. A test can so
    // ask through one and check the other.
    int GroupId() { return ViewNow (*net.sim)->ActiveGroup()->id; }
    SpeakerGroup& Group() { return *net.sim.Setup().GetActiveGroup(); }
    juce::String Name (uint32_t serial) { return net.NodeOf (serial).GetUniqueName(); }
    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        // The simulated network lists its devices by base type; the cast passes over those that
        // are no loudspeaker. A reference cannot be null, so an unknown serial throws and fails
        // the test.
        for (auto* d : net.sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker");
    }
    // Empties what discovery and earlier steps have left, so that an empty list afterwards means
    // the loudspeaker received nothing from the change under test.
    void ClearIndicators()
    {
        for (auto serial : { kLeft, kRight, kSub, kMain, kWoofer })
            Speaker (serial).ClearIndicatorRequests();
    }

    DiscoveredNetwork net;
};

TEST_F (CalibrationChangesOnTheBus, TheGroupsValuesReachTheGroupTheIdNames)
{
    ASSERT_TRUE (Apply (CalibrationChanges::SymmetricalEq (GroupId(), 1)));
    EXPECT_EQ (Group().GetSymmetricalEq(), 1);
    EXPECT_EQ (ViewNow (*net.sim)->ActiveGroup()->symmetricalEq, 1) << "the copy shows it when the caller is told";

    ASSERT_TRUE (Apply (CalibrationChanges::MicrophoneSerial (GroupId(), "204711")));
    EXPECT_EQ (Group().GetMicrophoneSerial(), "204711");

    // Both values in turn, so at least one of them differs from what the group held before,
    // whichever that was.
    for (bool cloud : { false, true })
    {
        ASSERT_TRUE (Apply (CalibrationChanges::CloudCalibrated (GroupId(), cloud)));
        EXPECT_EQ (Group().IsCloudCalibrated(), cloud);
    }

    ASSERT_TRUE (Apply (CalibrationChanges::BassExtension (GroupId(), 2, 100, 175)));
    // GetBassExtension fills these by reference; the zeros differ from the expected values, so a
    // getter that wrote nothing would be noticed.
    int mode = 0, lower = 0, upper = 0;
    Group().GetBassExtension (mode, lower, upper);
    EXPECT_EQ (mode, 2);
    EXPECT_EQ (lower, 100);
    EXPECT_EQ (upper, 175);

    ASSERT_TRUE (Apply (CalibrationChanges::Loudness (GroupId(), -20, 80, -12.5f)));
    int signal = 0, target = 0;
    float calibrated = 0.0f;
    Group().GetLoudness (signal, target, calibrated);
    EXPECT_EQ (signal, -20);
    EXPECT_EQ (target, 80);
    EXPECT_FLOAT_EQ (calibrated, -12.5f);
    EXPECT_FLOAT_EQ (ViewNow (*net.sim)->ActiveGroup()->loudnessCalibratedLevel, -12.5f);
}

TEST_F (CalibrationChangesOnTheBus, AGroupThatIsGoneChangesNothing)
{
    const int before = Group().GetSymmetricalEq();
    // Asks for a value other than the present one. Had the change fallen back to the active group,
    // the comparison below would show it.
    EXPECT_FALSE (Apply (CalibrationChanges::SymmetricalEq (GroupId() + 1000, before == 0 ? 1 : 0)));
    EXPECT_EQ (Group().GetSymmetricalEq(), before);
}

TEST_F (CalibrationChangesOnTheBus, APictureGoesToItsLoudspeakerAlone)
{
    ClearIndicators();
    ASSERT_TRUE (Apply (CalibrationChanges::ImageState (Name (kLeft), NodeImageStates::kMuted)));
    // Stops the test when nothing was received, since back() on an empty list is undefined.
    ASSERT_FALSE (Speaker (kLeft).GetIndicatorRequests().empty());
    EXPECT_NE (Speaker (kLeft).GetIndicatorRequests().back() & kNotAudibleBit, 0) << "muted";
    for (auto other : { kRight, kSub, kMain, kWoofer })
        EXPECT_TRUE (Speaker (other).GetIndicatorRequests().empty()) << other;
    EXPECT_EQ (ViewNow (*net.sim)->FindNode (Name (kLeft))->imageState, NodeImageStates::kMuted);

    ASSERT_TRUE (Apply (CalibrationChanges::ImageState (Name (kLeft), NodeImageStates::kSoloed)));
    // The requests were not cleared in between; back() is the newest, and the bit that muting set
    // has to be gone from it.
    EXPECT_EQ (Speaker (kLeft).GetIndicatorRequests().back() & kNotAudibleBit, 0) << "soloed plays";

    EXPECT_FALSE (Apply (CalibrationChanges::ImageState ("no such loudspeaker", NodeImageStates::kMuted)));
}

TEST_F (CalibrationChangesOnTheBus, TwoClicksByNameMakeAPhasePair)
{
    ClearIndicators();
    EXPECT_FALSE (CalibrationStartCheck::SybrelPairsComplete (*ViewNow (*net.sim)));
    // The first click makes no pair yet. It succeeds by keeping the subwoofer as the partner half,
    // and the second click completes the pair and empties both halves.
    ASSERT_TRUE (Apply (CalibrationRoadChanges::SybrelPairClick (*net.sim, Name (kSub))));
    EXPECT_EQ (net.sim->GetPairSelection().partner, Name (kSub)) << "the half clicked, by name";
    ASSERT_TRUE (Apply (CalibrationRoadChanges::SybrelPairClick (*net.sim, Name (kLeft))));

    // The pair is stored on the subwoofer as the other loudspeaker's serial, not as the unique
    // name by which it was clicked.
    EXPECT_EQ (net.MemberOf (kSub).GetPhaseCalibratedWith(), net.MemberOf (kLeft).GetSerialString());
    EXPECT_TRUE (net.sim->GetPairSelection().main.isEmpty());
    EXPECT_TRUE (net.sim->GetPairSelection().partner.isEmpty());
    EXPECT_TRUE (CalibrationStartCheck::SybrelPairsComplete (*ViewNow (*net.sim))) << "the copy shows the pair";
    for (auto serial : { kSub, kLeft })
    {
        ASSERT_FALSE (Speaker (serial).GetIndicatorRequests().empty()) << serial;
        EXPECT_EQ (Speaker (serial).GetIndicatorRequests().back(), kFlashingBits) << serial << " flashes";
    }

    // A name that is known but of the wrong kind and a name that is unknown are both answered with
    // false.
    EXPECT_FALSE (Apply (CalibrationRoadChanges::SybrelPairClick (*net.sim, Name (kWoofer)))) << "no woofer extension";
    EXPECT_FALSE (Apply (CalibrationRoadChanges::SybrelPairClick (*net.sim, "no such loudspeaker")));
}

TEST_F (CalibrationChangesOnTheBus, TwoClicksByNameMakeAWooferSystemPair)
{
    // The refused click must leave no half behind that would spoil the two clicks that follow.
    EXPECT_FALSE (Apply (CalibrationRoadChanges::OxLemPairClick (*net.sim, Name (kLeft)))) << "a K203A carries no woofer extension";
    ASSERT_TRUE (Apply (CalibrationRoadChanges::OxLemPairClick (*net.sim, Name (kWoofer))));
    ASSERT_TRUE (Apply (CalibrationRoadChanges::OxLemPairClick (*net.sim, Name (kMain))));
    // For a woofer system both sides have to name each other, so the two members are checked.
    EXPECT_EQ (net.MemberOf (kWoofer).GetPhaseCalibratedWith(), net.MemberOf (kMain).GetSerialString());
    EXPECT_EQ (net.MemberOf (kMain).GetPhaseCalibratedWith(), net.MemberOf (kWoofer).GetSerialString());
    EXPECT_TRUE (CalibrationStartCheck::WooferSystemPairsComplete (*ViewNow (*net.sim)));
}

TEST_F (CalibrationChangesOnTheBus, AHalfWhoseLoudspeakerLeftTheSetupIsForgotten)
{
    ASSERT_TRUE (Apply (CalibrationRoadChanges::SybrelPairClick (*net.sim, Name (kSub))));
    // The half named a loudspeaker of a setup that is no longer open.
    net.sim->GetPairSelection().partner = "a loudspeaker of another setup";
    // The click still succeeds: the partner that can no longer be found is dropped, and kLeft
    // becomes a new half instead of being paired with it.
    ASSERT_TRUE (Apply (CalibrationRoadChanges::SybrelPairClick (*net.sim, Name (kLeft))));
    EXPECT_EQ (net.sim->GetPairSelection().main, Name (kLeft)) << "a main half waiting for its subwoofer";
    EXPECT_TRUE (net.sim->GetPairSelection().partner.isEmpty());
}

TEST_F (CalibrationChangesOnTheBus, AMeasuredLoudspeakerGetsItsSettingsBackAlone)
{
    // Discovery has already sent requests to these addresses; without clearing, they would count
    // as part of the restoring.
    net.sim.network.ClearLogs();
    ASSERT_TRUE (Apply (CalibrationRoadChanges::RestoreMeasuredLoudspeaker (*net.sim, Name (kLeft))));
    const int leftAddress = net.NodeOf (kLeft).GetAddress();
    // A lower bound, so the test does not depend on the exact number of requests that the settings
    // take.
    EXPECT_GT (net.RequestsTo (leftAddress).size(), 3u) << "its settings";
    for (auto other : { kRight, kSub, kMain })
        EXPECT_TRUE (net.RequestsTo (net.NodeOf (other).GetAddress()).empty()) << other;

    // Cleared again, so that an empty list for the woofer extension speaks of the refused change
    // alone.
    net.sim.network.ClearLogs();
    EXPECT_FALSE (Apply (CalibrationRoadChanges::RestoreMeasuredLoudspeaker (*net.sim, Name (kWoofer))))
        << "a woofer extension is not measured by the room";
    EXPECT_TRUE (net.RequestsTo (net.NodeOf (kWoofer).GetAddress()).empty());
}

TEST_F (CalibrationChangesOnTheBus, ConfirmingThePagesWorkPutsItInTheFile)
{
    const auto file = net.sim.home.folder.getChildFile ("confirmed.kjv");
    // The order matters: the file is written and the confirmed state is held before the serial
    // changes, so the change counts as unconfirmed work.
    ASSERT_TRUE (net.sim->WriteSetup (file.getFullPathName(), true));
    net.sim->HoldConfirmedSetup();
    ASSERT_TRUE (Apply (CalibrationChanges::MicrophoneSerial (GroupId(), "204711")));

    const auto write = [&]
    {
        bool told = false, written = false;
        net.sim->RequestWriteSetup (net.sim->View().SetupId(), file.getFullPathName(), false, [&] (bool w) { written = w; told = true; });
        EXPECT_TRUE (PumpUntilTrue ([&told] { return told; }, "the write done"));
        return written;
    };
    // The write itself succeeds. It saves the held state, so the new serial is missing from the
    // file although the group already has it.
    ASSERT_TRUE (write());
    EXPECT_FALSE (file.loadFileAsString().contains ("204711")) << "unconfirmed work reached the file";

    // Confirming moves the held state forward but is not relied on to write the file; the second
    // write brings the serial into it.
    ASSERT_TRUE (Apply (CalibrationChanges::ConfirmPageWork (*net.sim)));
    ASSERT_TRUE (write());
    EXPECT_TRUE (file.loadFileAsString().contains ("204711"));
    net.sim->ReleaseConfirmedSetup();
}

//==============================================================================
TEST (MeasuredGroup, IsNamedByItsIdAndForgottenWithTheSetup)
{
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", kLeft);
    net.Discover();
    auto& sim = *net.sim;
    EXPECT_FALSE (sim.WasAnyGroupMeasured());
    EXPECT_EQ (sim.GetMeasuredGroup(), nullptr);

    auto* group = sim.GetSetup()->GetActiveGroup();
    // Only the id is noted, and GetMeasuredGroup looks the group up by it. That is why the two
    // questions can have different answers below.
    sim.NoteMeasuredGroup (group->GetId());
    EXPECT_TRUE (sim.WasAnyGroupMeasured());
    EXPECT_EQ (sim.GetMeasuredGroup(), group);

    // No group has this id, so the lookup gives null while the fact that something was measured
    // remains.
    sim.NoteMeasuredGroup (group->GetId() + 1000);
    EXPECT_TRUE (sim.WasAnyGroupMeasured()) << "measured, and gone since";
    EXPECT_EQ (sim.GetMeasuredGroup(), nullptr);

    // A valid id is noted again first, so that the empty answers afterwards can only come from
    // NewSetup. The group pointer belongs to the old setup and is not used after that call.
    sim.NoteMeasuredGroup (group->GetId());
    sim.NewSetup();
    EXPECT_FALSE (sim.WasAnyGroupMeasured());
    EXPECT_EQ (sim.GetMeasuredGroup(), nullptr);
}
}
