#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"


namespace
{

// A running system with two placed K203A loudspeakers and two groups whose
// members play them at different levels and delays, as a setup file gives it.
struct TwoGroups : public ::testing::Test
{
    SimController sim;
    VirtualTwowayGen2* left = nullptr;
    VirtualTwowayGen2* right = nullptr;

    void SetUp() override
    {
        left = static_cast<VirtualTwowayGen2*> (&sim.AddLoudspeaker (1001));
        right = static_cast<VirtualTwowayGen2*> (&sim.AddLoudspeaker (1002));
        sim.Tick();

        sim->ReplaceSetup (MusicAndFilmSetup (sim->CreateSetup(),
                                              { { 1001, -6.0, 3.0, true }, { 1002, -7.0, 1.0, true } },
                                              { { 1001, -12.0, 0.0 }, { 1002, -11.0, 2.5 } }));
        sim->ActivateGroup (1, false);

        // Found by discovery and asked for their state once.
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
    }
};

TEST_F (TwoGroups, KnownLoudspeakersGetTheirSettingsWhenTheyComeOnline)
{
    EXPECT_TRUE (sim.Setup().GetNode (0)->IsOnline());
    EXPECT_NEAR (left->LevelDb(), -6.0, 0.01);
    EXPECT_NEAR (left->DelayMs(), 3.0, 0.03);
    EXPECT_NEAR (right->LevelDb(), -7.0, 0.01);
    EXPECT_NEAR (right->DelayMs(), 1.0, 0.03);
    EXPECT_EQ (left->GetMasterGainWord(), sim->GetEngine()->MasterGainWord (sim->GetEngine()->GetMasterLevel()));
}

TEST_F (TwoGroups, EachGroupPlaysItsOwnSettings)
{
    sim->ActivateGroup (2, false);
    EXPECT_NEAR (left->LevelDb(), -12.0, 0.01);
    EXPECT_NEAR (right->DelayMs(), 2.5, 0.03);

    sim->ActivateGroup (1, false);
    EXPECT_NEAR (left->LevelDb(), -6.0, 0.01);
    EXPECT_NEAR (right->DelayMs(), 1.0, 0.03);
}

TEST_F (TwoGroups, OnlyTheActiveGroupReachesTheLoudspeakers)
{
    sim->ActivateGroup (2, false);
    auto& inactive = *sim.Setup().GetGroup (1)->GetMember (0);
    EXPECT_FALSE (inactive.IsOnline());
    sim.network.ClearLogs();
    inactive.SetLevel (0.0, false);   // a page editing the other group
    EXPECT_TRUE (sim.Requests().empty());
    EXPECT_NEAR (left->LevelDb(), -12.0, 0.01);
}

// The whole activation as it goes out: silence, the group's members bound in
// their fixed order, the settings pushed, the group's mute, the level back.
TEST_F (TwoGroups, ActivationGoesOutInItsFixedOrder)
{
    // One loudspeaker keeps the list short.
    right->silent = true;
    sim.TicksThroughDiscovery();
    ASSERT_FALSE (sim.Setup().GetNode (1)->IsOnline());
    sim->SetLevelOnThisThread (-10.0f);
    sim.network.ClearLogs();

    sim->ActivateGroup (2, false);

    std::vector<std::string> expected {
        "FF 1F 00 00 08",                                     // the volume to -130 dB (sent as -120)
        "FF 1F 00 00 02",                                     // the bus to -130 dB
        "FF 04",                                              // member 1 is in the group
        "02 05 04 00 00 00 FF FF EA 00 01 90 00 02 DA",       // leaves any signal mode
        "02 2B 04",                                           // its indicators
        "02 40 00 01 02 00",                                  // its input
        "02 2B 04",                                           // and the indicators again
        "FF 04",                                              // member 2 is in the group too (its node is offline)
        "02 2B 04",                                           // the LED setting reaches every node
        "FF 04",                                              // the settings push of node 1
        "02 17 01",
        "FF 04",
        "02 10 02 00 00 00 00",                               // delay 0
        "02 10 01 00 20 26 F2",                               // level -12 dB
        "02 10 01 09 00 00 00" };
    for (int slot = 0; slot < 20; ++slot)
        expected.push_back (juce::String::formatted ("02 10 0E %02X 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                                                     slot).toStdString());
    for (auto* r : { "02 3B 00 55",                           // crossover 85 Hz
                     "02 3D 00 00",
                     "FF 04",                                 // the settings push of node 2, which is offline:
                     "FF 04",                                 // only its model's own frame goes out
                     "01 2B 00",                              // the group's mute: off
                     "02 2B 04", "02 2B 04",
                     "FF 1F 28 7A 26" })                      // -10 dB again
        expected.push_back (r);

    EXPECT_EQ (sim.Requests(), expected);

    const auto frames = sim.WireFrames();
    ASSERT_EQ (frames.size(), expected.size());
    EXPECT_EQ (frames[0], "FF 1F 00 00 08 EB 11 7E");
    EXPECT_EQ (frames[1], "FF 1F 00 00 02 4A 5B 7E");
    EXPECT_EQ (frames[2], "FF 04 BC 84 7E");
    EXPECT_EQ (frames[4], "02 2B 04 0B 07 7E");
    EXPECT_EQ (frames.back(), "FF 1F 28 7A 26 E6 48 7E");

    const auto log = sim.network.GetRequestLog();
    EXPECT_GE (log[2].timeMs - log[1].timeMs, 150.0) << "150 ms of silence before the group changes";
}

TEST_F (TwoGroups, MuteReachesTheAdapterAndEveryLoudspeaker)
{
    sim.network.ClearLogs();
    sim->SetMute (true, false);
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> {
        "FF 1F 00 00 08", "01 2B 01", "02 2B 03", "03 2B 03", "02 2B 03", "03 2B 03" }));
    for (auto node : sim.Nodes())
        EXPECT_EQ (node->GetImageState(), "muted");

    sim.network.ClearLogs();
    sim->SetMute (false, false);
    EXPECT_EQ (sim.RequestsStartingWith ("01 2B"), (std::vector<std::string> { "01 2B 00" }));
    EXPECT_EQ (sim.CountRequests ("02 2B 04"), 2);
}

TEST_F (TwoGroups, NewLoudspeakerIsSilentUntilPlaced)
{
    auto& late = static_cast<VirtualTwowayGen2&> (sim.AddLoudspeaker (1003));
    sim.TicksThroughDiscovery();

    ASSERT_EQ (sim.Setup().GetNodeCount(), 3);
    auto& node = *sim.Setup().GetNode (2);
    EXPECT_TRUE (node.IsOnline());
    EXPECT_EQ (node.GetImageState(), "notplaced");
    EXPECT_FALSE (node.GetDeviceModel()->GetGroupOn());
    EXPECT_NEAR (late.LevelDb(), 0.0, 0.01) << "a new member plays at 0 dB";
    EXPECT_EQ (late.GetMasterGainWord(), sim->GetEngine()->MasterGainWord (sim->GetEngine()->GetMasterLevel()));
    EXPECT_EQ (sim.Setup().GetGroup (2)->GetMemberCount(), 2) << "the other group gets it when activated";
}

TEST_F (TwoGroups, CalibrationBypassTakesTheCalibrationOutAndBringsItBack)
{
    sim->GetActiveGroup()->SetCalibrationTexts ("by Ann", "Calibrated 2024-05-01");
    ASSERT_FALSE (left->NotchAt (0).flat);

    sim->SetCalibrationBypass (true);
    EXPECT_TRUE (left->NotchAt (0).flat);
    EXPECT_TRUE (right->NotchAt (0).flat);

    // A loudspeaker that comes back meanwhile gets its settings, and plays
    // them bypassed like the others.
    right->silent = true;
    sim.TicksThroughDiscovery();
    ASSERT_FALSE (sim.Setup().GetNode (1)->IsOnline());
    right->silent = false;
    right->SetBusAddress (0);
    sim.TicksThroughDiscovery();
    ASSERT_TRUE (sim.Setup().GetNode (1)->IsOnline());
    EXPECT_TRUE (right->NotchAt (0).flat);
    EXPECT_NEAR (right->DelayMs(), 0.0, 0.03) << "bypassed: no time-of-flight delay";

    sim->SetCalibrationBypass (false);
    EXPECT_FALSE (left->NotchAt (0).flat);
    EXPECT_NEAR (left->NotchAt (0).gainDb, -6.0, 0.1);
    EXPECT_NEAR (left->LevelDb(), -6.0, 0.01);
}

}
