/*
 * Starts, restarts and ends a controller on a simulated bus and checks what it holds and what it
 * sent. A SimController made with false is not initialised yet, which lets a test see the state
 * before Initialise; the default one is ready and is driven pass by pass with Tick. The start-up
 * either runs inside Initialise or, with startupBehindWindow set, waits for StartBehindWindow, so
 * those tests call MakeController, Initialise and StartBehindWindow in that order. Times come from
 * the simulated clock, which makes pauses exact and comparable between two controllers. The last
 * test covers the user interface used when there is no window.
 */
#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"

#include "controller/CloudTestSupport.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

namespace
{

TEST (MainControllerStart, BeginsWithANewSetupOfOneGroup)
{
    SimController sim (false);
    EXPECT_EQ (sim->GetSetup(), nullptr);
    EXPECT_EQ (sim->GetEngine(), nullptr);

    sim->Initialise ("4.1.0");

    ASSERT_NE (sim->GetSetup(), nullptr);
    EXPECT_EQ (sim.Setup().GetGroupCount(), 1);
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    EXPECT_EQ (sim.Setup().GetVersion(), "4.1.0");
    EXPECT_EQ (sim->GetAppVersion(), "4.1.0");
    EXPECT_TRUE (sim->IsRunning());
    EXPECT_TRUE (sim->IsPollingEnabled());
    EXPECT_FALSE (sim->IsSetupLoaded());
    EXPECT_FALSE (sim->GetAdapter()->IsOnline()) << "the first pass connects to the adapter";
    EXPECT_FALSE (sim->IsAdapterPresent());
    EXPECT_EQ (sim->GetVolume(), -130.0f);
    EXPECT_EQ (sim->GetServiceTick(), 0);
    EXPECT_FALSE (sim->IsMuted() || sim->IsDimmed() || sim->IsSubwooferBypassed() || sim->IsCalibrationBypassed());
    // Simulated milliseconds: the clock starts at 0 and Initialise itself moves it on.
    EXPECT_GE (sim.clock.NowMs(), 500.0) << "the start waits for a pass that may still run";
}

// What the bus received, each request with the simulated time it came.
std::vector<std::string> TimedRequests (const SimController& sim)
{
    std::vector<std::string> timed;
    // The text holds the whole wire frame, including the bytes that follow the request: FF 1F 00
    // 00 08 goes out as FF 1F 00 00 08 EB 11 7E. Callers therefore search for a request within an
    // entry instead of comparing the entry.
    for (auto& r : sim.network.GetRequestLog())
        timed.push_back (juce::String (r.timeMs, 1).toStdString() + " ms: " + ToHex (r.wireFrame));
    return timed;
}

TEST (MainControllerStart, BehindTheWindowTheStartUpKeepsItsPausesAndAPagesRequestFollowsIt)
{
    // The first controller runs its start-up inside Initialise and supplies the end time that the
    // second, behind the window, has to match exactly.
    SimController waiting (false);
    waiting->Initialise ("4.1.0");
    const double startUpMs = waiting.clock.NowMs();
    ASSERT_GE (startUpMs, 1350.0) << "the start-up's pauses";

    SimController behind (false);
    behind.startupBehindWindow = true;
    // The SimController already made a controller when it was constructed, so another is made once
    // the flag is set.
    behind.controller = behind.MakeController();
    behind->Initialise ("4.1.0");

    // Ready for a window: the setup is there, nothing was sent or waited for.
    ASSERT_NE (behind->GetSetup(), nullptr);
    EXPECT_EQ (behind.Setup().GetGroupCount(), 1);
    EXPECT_EQ (behind.clock.NowMs(), 0.0);
    EXPECT_FALSE (behind->IsStartupFinished());

    // A page's level while the start-up still has to run goes out after it.
    ASSERT_TRUE (behind->GetEngine()->GetLink()->Open());
    behind->SetLevelOnThisThread (-20.0f);
    EXPECT_TRUE (behind.network.GetRequestLog().empty());

    behind->StartBehindWindow();
    behind->WaitForStartup();
    EXPECT_EQ (behind.clock.NowMs(), startUpMs) << "the same pauses, behind the window";

    const auto received = TimedRequests (behind);
    ASSERT_GE (received.size(), 3u) << "the start-up's silence, address reset and bypass state";
    EXPECT_NE (received.front().find ("FF 1F"), std::string::npos) << "a master level first: " << received.front();
    // rfind with position 0 matches only at the start of the entry. The held level must be the
    // last request and carry the time at which the start-up's pauses ended.
    EXPECT_EQ (received.back().rfind (juce::String (startUpMs, 1).toStdString() + " ms: ", 0), 0u) << received.back();
    // -20 dB is a factor of 0.1, and 0.1 of 2^23 is 838860, or 0C CC CC. The -6 dB below gives 40
    // 26 E6 in the same way.
    EXPECT_NE (received.back().find ("FF 1F 0C CC CC"), std::string::npos) << received.back();

    // From now on requests go straight to the bus.
    behind->SetLevelOnThisThread (-6.0f);
    EXPECT_NE (TimedRequests (behind).back().find ("FF 1F 40 26 E6"), std::string::npos);
}

// The program ends while the start-up waits on a cloud that does not answer:
// the call in flight is broken off, not waited out, and nothing follows it.
TEST (MainControllerStart, AnEndDuringTheStartUpsCloudCallBreaksItOff)
{
    CloudStandIn standIn;
    standIn.SetBehaviour (CloudStandIn::Behaviour::silent);
    ASSERT_TRUE (standIn.Start());
    LogCapture log;

    SimController sim (false);
    // The address and the login are in the settings before the controller is made and started, so
    // the start-up finds a user to look up.
    sim.settings.setValue (CloudAddresses::kBaseUrlSettingKey, juce::String (standIn.GetBaseUrl()));
    sim.settings.setValue (LoginState::kLoginIdKey, "demo-login-0001");
    sim.startupBehindWindow = true;
    sim.startupCloudCalls = true;
    sim.controller = sim.MakeController();
    sim->Initialise ("4.1.0");
    sim->StartBehindWindow();
    ASSERT_TRUE (WaitUntilTrue ([&] { return standIn.GetRequests().size() == 1; }, "the user look-up in flight"));

    sim->BeginEnd();
    sim->StopNetworkService();

    EXPECT_TRUE (sim->IsStartupFinished());
    EXPECT_EQ (sim->GetLoginState().GetLastLookUpEnding(), CloudReply::Ending::stopped) << "broken off, not timed out";
    EXPECT_EQ (standIn.GetScripts(), (std::vector<std::string> { "getuserlogininfo.php" })) << "nothing sent after it";
    EXPECT_TRUE (log.Contains ("Broken off: the program is ending"));
    EXPECT_EQ (sim.settings.getValue (LoginState::kLoginIdKey), "demo-login-0001") << "the login is kept for the next start";
}

TEST (MainControllerStart, InitialisingTwiceKeepsTheFirstBusMaster)
{
    SimController sim;
    LogCapture log;
    auto* engine = sim->GetEngine();
    auto* setup = sim->GetSetup();
    sim->Initialise ("4.1.1");
    // Unchanged pointers show that the second call rebuilt nothing, so pointers taken after the
    // first call stay usable.
    EXPECT_EQ (sim->GetEngine(), engine);
    EXPECT_EQ (sim->GetSetup(), setup);
    EXPECT_TRUE (log.Contains ("already initialised"));
}

TEST (MainControllerStart, NewSetupStartsOverSilently)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    // Group, mute, dim, bypass, level and tick count are all moved off their starting values
    // first; otherwise the checks after NewSetup would pass even if it reset nothing.
    sim.Setup().AddGroup();
    sim->SetMute (true, false);
    sim->SetDim (true);
    sim->SetSubwooferBypass (true);
    sim->SetLevelOnThisThread (-10.0f);
    sim.Ticks (2);
    auto* old = sim->GetSetup();
    sim.network.ClearLogs();

    sim->NewSetup();

    EXPECT_NE (sim->GetSetup(), old);
    EXPECT_EQ (sim.Setup().GetGroupCount(), 1);
    EXPECT_EQ (sim.Setup().GetNodeCount(), 0);
    EXPECT_EQ (sim->GetServiceTick(), 0);
    EXPECT_FALSE (sim->IsMuted() || sim->IsDimmed() || sim->IsSubwooferBypassed());
    EXPECT_EQ (sim->GetVolume(), -130.0f);
    EXPECT_FALSE (sim->GetAdapter()->IsOnline()) << "handshaken anew by the next pass";
    EXPECT_EQ (sim.Requests().front(), "FF 1F 00 00 08");
    EXPECT_EQ (sim.CountRequests ("FF 03"), 2) << "the loudspeakers drop their addresses";
    EXPECT_EQ (sim.RequestsStartingWith ("FF 2D"), (std::vector<std::string> { "FF 2D 00" }));
    // Entry 2 belongs to the first loudspeaker found, as address 1 is the adapter's; zero marks it
    // as free.
    EXPECT_EQ (sim->GetEngine()->GetAddressTableEntry (2), 0u);

    // The loudspeaker is found again and gets a node in the new setup.
    sim.TicksThroughDiscovery();
    // The simulated loudspeaker stayed on the bus throughout, and only the setup forgot it.
    EXPECT_EQ (sim.Setup().GetNodeCount(), 1);
}

TEST (MainControllerStart, ResetBusEmptiesTheTable)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    ASSERT_NE (sim->GetEngine()->GetAddressTableEntry (2), 0u);
    // Polling is switched off so that the last check can tell that ResetBus switches it on.
    sim->SetPollingEnabled (false);
    sim.network.ClearLogs();

    sim->ResetBus();

    EXPECT_EQ (sim.Requests(), (std::vector<std::string> { "FF 03", "FF 03" }));
    EXPECT_EQ (sim->GetEngine()->GetAddressTableEntry (2), 0u);
    EXPECT_TRUE (sim->IsPollingEnabled());
}

TEST (MainControllerStart, NodeListIsACopy)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.AddLoudspeaker (1002);
    sim.TicksThroughDiscovery();
    // The list starts with one null entry, so a size of 2 shows that the assignment replaced the
    // contents; appending would give 3.
    std::vector<SpeakerNode*> list { nullptr };
    list = sim->Nodes().Keep();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0], sim.Setup().GetNode (0));
    EXPECT_EQ (list[1], sim.Setup().GetNode (1));
}

TEST (MainControllerStart, MicrophoneSerialIsHandedOnWhenTheAdapterIsFound)
{
    SimController sim;
    sim.adapter.microphone.serial = "241017";
    juce::StringArray heard;
    sim->SetMicrophoneSerialHandler ([&heard] (const juce::String& serial) { heard.add (serial); });

    sim.Ticks (3);
    // Three passes but one entry: the serial is handed on once, not again with later passes.
    EXPECT_EQ (heard, juce::StringArray ("241017"));
}

TEST (MainControllerStart, WithoutAutomaticPowerUpTheLoudspeakersAreNotWoken)
{
    SimController sim;
    // Set before the first pass, because that pass connects to the adapter.
    sim.Setup().SetAutomaticPowerUp (false);
    sim.Tick();
    EXPECT_EQ (sim.CountRequests ("FF 3A"), 0);
}

TEST (MainControllerStart, ClosesDownWithItsSetupAndBusMaster)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    sim.controller.reset();   // nodes and models go before the bus master they use
    // The simulated network outlives the controller, so handles left open can still be counted
    // here.
    EXPECT_EQ (sim.network.GetOpenHandleCount(), 0);
}

}

namespace
{

TEST (HeadlessUi, LogsAnswersNoAndRunsTasksInPlace)
{
    LogCapture log;
    HeadlessControllerUi ui;
    ui.ShowMessage ("Error", "The adapter was not found.", ControllerUi::Icon::warning);
    EXPECT_TRUE (log.Contains ("Error: The adapter was not found."));
    EXPECT_FALSE (ui.AskYesNo ("Notification", "Save the group preset?"));

    double progress = 0;
    EXPECT_TRUE (ui.RunWithProgress ("Store", [&progress] (ControllerUi::Progress& p) {
        p.SetStatus ("Storing...");
        // Becomes 1 only if the task ran and was not asked to exit. The value is read straight
        // after the call, so the task must have finished before RunWithProgress returned.
        progress = p.ShouldExit() ? -1.0 : 1.0;
    }));
    EXPECT_EQ (progress, 1.0);
    EXPECT_TRUE (log.Contains ("Storing..."));
    // A missing task is reported as false, not called.
    EXPECT_FALSE (ui.RunWithProgress ("Nothing", nullptr));
}

}
