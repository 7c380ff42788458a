// The user's actions behind the window: in the order asked, each sent once,
// a group switch right after another superseding it, what the user must hear
// at once (mute, the level) ahead of any walk, and what meets a measurement
// capture sent when it ends. Checked against what the simulated
// loudspeakers and the adapter received.

#include "controller/ControllerTestSupport.h"
#include "controller/HeldCapture.h"
#include "sim/SimulatedScenario.h"
#include "support/WaitFor.h"

#include "network/AdapterDevice.h"
#include "network/KNetFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include "controller/core/SystemSetup.h"

namespace
{
using Kind = UserActionQueue::Kind;

TEST (UserActionRules, AGroupSwitchSupersedesOnlyTheSwitchesRightBeforeIt)
{
    struct Case
    {
        const char* what;
        Kind incoming;
        std::vector<Kind> queued;
        std::optional<Kind> running;
        size_t dropped;
        bool stopRunning;
    };
    const auto g = Kind::groupSwitch, o = Kind::other, r = Kind::restore, v = Kind::volume;
    const Case cases[] = {
        { "a switch while one is sending", g, {}, g, 0, true },
        { "a switch after a queued switch", g, { g }, g, 1, true },
        { "a switch after two queued switches", g, { g, g }, o, 2, false },
        { "a mute in between keeps the switch before it", g, { g, o }, g, 0, false },
        { "the switches after the mute go", g, { g, o, g, g }, std::nullopt, 2, false },
        { "a restore is never dropped", g, { r }, std::nullopt, 0, false },
        { "nor stopped", g, {}, r, 0, false },
        { "a mute drops nothing", o, { g, g }, g, 0, false },
        { "a mute after a mute", o, { o }, o, 0, false },
        { "an idle queue", g, {}, std::nullopt, 0, false },
        { "a level after a queued level", v, { g, v }, g, 1, false },
        { "a level sending is sent in full", v, {}, v, 0, false },
        { "a mute in between keeps the level before it", v, { v, o }, std::nullopt, 0, false },
        { "a level keeps the switch before it", v, { g }, std::nullopt, 0, false },
        { "a switch keeps the level before it", g, { v }, std::nullopt, 0, false },
    };
    for (const auto& c : cases)
    {
        const auto s = UserActionQueue::Supersede (c.incoming, c.queued, c.running);
        EXPECT_EQ (s.droppedFromTail, c.dropped) << c.what;
        EXPECT_EQ (s.stopRunning, c.stopRunning) << c.what;
    }
}

TEST (UserActionQueue, RunsInTheOrderAskedAndASupersededSwitchStops)
{
    UserActionQueue queue;
    std::vector<std::string> ran;
    std::mutex ranLock;
    auto note = [&] (std::string s) { std::lock_guard<std::mutex> g (ranLock); ran.push_back (std::move (s)); };

    juce::WaitableEvent firstRunning, letFirstGo;
    std::atomic<bool> firstSawStop { false };
    queue.Post (Kind::groupSwitch, [&] (const UserActionQueue::StopAsked& stop)
    {
        firstRunning.signal();
        letFirstGo.wait (kStateDeadlineMs);
        firstSawStop = stop();
        note ("group 2");
    }, 2);
    ASSERT_TRUE (firstRunning.wait (kStateDeadlineMs));
    queue.Post (Kind::groupSwitch, [&] (const UserActionQueue::StopAsked&) { note ("group 3"); }, 3);
    EXPECT_EQ (queue.GetLastGroupTarget(), 3);
    queue.Post (Kind::groupSwitch, [&] (const UserActionQueue::StopAsked&) { note ("group 1"); }, 1);
    queue.Post (Kind::other, [&] (const UserActionQueue::StopAsked&) { note ("mute"); });
    queue.Post (Kind::groupSwitch, [&] (const UserActionQueue::StopAsked&) { note ("group 2 again"); }, 2);
    EXPECT_TRUE (queue.IsApplyingSettings());
    letFirstGo.signal();

    ASSERT_TRUE (WaitUntilTrue ([&] { return ! queue.IsBusy(); }, "the queue ran"));
    EXPECT_TRUE (firstSawStop.load()) << "the switch sending was superseded";
    EXPECT_EQ (ran, (std::vector<std::string> { "group 2", "group 1", "mute", "group 2 again" }));
    EXPECT_EQ (queue.GetLastGroupTarget(), 0);
}

TEST (UserActionQueue, ALevelWaitingGivesWayToTheNextAndIsNoGroupSwitch)
{
    UserActionQueue queue;
    std::vector<std::string> ran;
    std::mutex ranLock;
    auto note = [&] (std::string s) { std::lock_guard<std::mutex> g (ranLock); ran.push_back (std::move (s)); };

    juce::WaitableEvent firstRunning, letFirstGo;
    queue.Post (Kind::volume, [&] (const UserActionQueue::StopAsked&)
    {
        firstRunning.signal();
        letFirstGo.wait (kStateDeadlineMs);
        note ("-30");
    });
    ASSERT_TRUE (firstRunning.wait (kStateDeadlineMs));
    for (auto level : { "-29", "-28", "-27" })
        queue.Post (Kind::volume, [&, level] (const UserActionQueue::StopAsked&) { note (level); });
    queue.Post (Kind::other, [&] (const UserActionQueue::StopAsked&) { note ("mute"); });
    queue.Post (Kind::volume, [&] (const UserActionQueue::StopAsked&) { note ("-28 again"); });
    EXPECT_FALSE (queue.IsApplyingSettings()) << "levels and a mute are no group being sent";
    letFirstGo.signal();

    ASSERT_TRUE (WaitUntilTrue ([&] { return ! queue.IsBusy(); }, "the queue ran"));
    EXPECT_EQ (ran, (std::vector<std::string> { "-30", "-27", "mute", "-28 again" }));
}

// The demo network and its setup (two groups of four), as at start-up.
struct DemoNetwork
{
    SimController sim;

    // potentiometer: the demo's adapter has one wired, which owns the level.
    explicit DemoNetwork (SystemSetup::KnobFactory knobs = {}, bool potentiometer = true) : sim (true, std::move (knobs))
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = potentiometer;
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
    }

    std::vector<VirtualLoudspeaker*> Loudspeakers()
    {
        std::vector<VirtualLoudspeaker*> found;
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() != 2999999)
                found.push_back (s);
        return found;
    }
};

std::string Prefix (uint8_t address, uint8_t command)
{
    return ToHex (std::vector<uint8_t> { address, command });
}

TEST (UserActions, WhatMeetsACaptureIsSentAfterItInOrderAndOnce)
{
    DemoNetwork demo;
    auto& sim = demo.sim;
    ASSERT_EQ (sim.Setup().GetGroupCount(), 2);
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    ASSERT_FALSE (sim->IsMuted());
    const int loudspeakers = (int) demo.Loudspeakers().size();
    ASSERT_EQ (loudspeakers, 4);

    // One switch in full, for comparison: group 1 sent again.
    const auto pass = ToHex (std::vector<uint8_t> { 0xFF, kesKNetEngine::kBroadcast04Command });
    const auto countPasses = [&] (size_t from)
    {
        const auto all = sim.Requests();
        return (int) std::count (all.begin() + (long) from, all.end(), pass);
    };
    const auto beforeOne = sim.Requests().size();
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::bypassWhenChanged));
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "group 1 sent again"));
    const int oneSwitch = countPasses (beforeOne);
    ASSERT_GT (oneSwitch, 0);

    // The network's log is not read while the capture holds the bus.
    const auto before = sim.Requests().size();
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    // Group 2, then back to group 1, then mute: none of it waits here.
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged));
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::bypassWhenChanged));
    sim->RequestMute (true, false);
    EXPECT_TRUE (sim->IsMuted()) << "the state shows the request at once";
    EXPECT_EQ (sim->GetRequestedGroupIndex(), 1);
    EXPECT_TRUE (sim->IsUserActionWaitingForCapture());
    EXPECT_FALSE (capture.HasEnded());

    capture.Release();
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the actions sent"));
    EXPECT_FALSE (sim->IsUserActionWaitingForCapture());

    auto requests = sim.Requests();
    requests.erase (requests.begin(), requests.begin() + (long) before);
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests.front().substr (0, 5), Prefix (HeldCapture::kAddress, 0x05)) << "nothing went before the capture's end";

    // The mute is urgent: it goes out before the switches asked ahead of it,
    // and they end with it, never undoing it.
    const auto indicator = Prefix (KNetFrame::kAdapterAddress, AdapterDevice::kIndicatorCommand);
    std::vector<std::string> indicators;
    for (auto& r : requests)
        if (r.rfind (indicator, 0) == 0)
            indicators.push_back (r);
    ASSERT_FALSE (indicators.empty());
    EXPECT_EQ (indicators.front(), indicator + " 01") << "the mute before the groups' own";
    EXPECT_EQ (std::count (indicators.begin(), indicators.end(), indicator + " 00"), 0) << "a switch undid the mute";

    // Group 1 in force, sent once in full; the switch to group 2 did not go
    // out in full.
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    const int passes = (int) std::count (requests.begin(), requests.end(), pass);
    EXPECT_GE (passes, oneSwitch);
    EXPECT_LT (passes, 2 * oneSwitch);

    // Muted last: every loudspeaker plays at the mute level.
    for (auto* s : demo.Loudspeakers())
        EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << s->GetSerial();
}

// The adapter's buttons and the USB knob, pressed and turned while a capture
// holds the bus: each acts at once on what the pages show, and the
// loudspeakers get it after the capture, the mute before the group switch
// asked ahead of it, and nothing louder once the mute was asked.
TEST (UserActions, KnobAndAdapterButtonsAreSentInOrderAfterACapture)
{
    FakeKnob* knob = nullptr;
    DemoNetwork demo ([&knob] {
        auto created = std::make_unique<FakeKnob>();
        knob = created.get();
        return std::unique_ptr<UsbVolumeKnob> (std::move (created));
    }, false);
    auto& sim = demo.sim;
    ASSERT_TRUE (sim.Setup().EnablePowerMate());
    ASSERT_NE (knob, nullptr);
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    ASSERT_FALSE (sim->IsMuted());
    sim.Setup().SetVolumeMaxLimit (0.0f);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();
    sim->SetLevelOnThisThread (-30.0f);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "nothing queued"));

    // The adapter's group-up button and one detent of its knob, read by a
    // pass before the capture starts.
    sim.adapter.SendRemote (VirtualTqxAdapter::Remote::groupUp);
    sim.adapter.TurnKnob (1);
    while (sim.adapter.GetQueuedEventCount() > 0)
    {
        sim.clock.Advance (MainController::kServicePeriodMs);
        sim->ServiceNetwork();
    }
    // The network's log is not read while the capture holds the bus.
    const auto before = sim.Requests().size();
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    const auto events = [&] (int rotation, bool pressed)
    {
        knob->rotation = rotation;
        knob->pressed = pressed;
        sim->HandlePendingEvents();
    };
    events (0, false);
    EXPECT_EQ (sim->GetRequestedGroupIndex(), 2);
    EXPECT_EQ (sim->GetVolume(), -29.0f);
    events (1, false);
    events (1, false);
    EXPECT_EQ (sim->GetVolume(), -27.0f) << "the pages show the level at once";
    events (0, true);
    EXPECT_TRUE (sim->IsMuted());
    events (-1, false);
    EXPECT_EQ (sim->GetVolume(), -28.0f);
    EXPECT_TRUE (sim->IsUserActionWaitingForCapture());
    EXPECT_FALSE (capture.HasEnded());

    capture.Release();
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the actions sent"));
    ASSERT_TRUE (RunPostedMessages());

    auto requests = sim.Requests();
    requests.erase (requests.begin(), requests.begin() + (long) before);
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests.front().substr (0, 5), Prefix (HeldCapture::kAddress, 0x05)) << "nothing went before the capture's end";

    // Where each thing went out, in the order of the journal.
    const auto pass = ToHex (std::vector<uint8_t> { 0xFF, kesKNetEngine::kBroadcast04Command });
    const auto indicator = Prefix (KNetFrame::kAdapterAddress, AdapterDevice::kIndicatorCommand);
    const auto at = [&] (const std::string& r) { return (long) (std::find (requests.begin(), requests.end(), r) - requests.begin()); };
    const auto count = [&] (const std::string& r) { return (int) std::count (requests.begin(), requests.end(), r); };
    const long end = (long) requests.size();

    // Group 2 in full, as the adapter's button asked. The mute is urgent:
    // it went out before the group, and no level was played while the user
    // had asked for silence; the knob's levels are kept.
    ASSERT_LT (at (pass), end) << "group 2 sent";
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_LT (at (indicator + " 01"), at (pass)) << "the mute waited for the group";
    EXPECT_EQ (count (indicator + " 00"), 0) << "the group undid the mute";
    for (float dB : { -29.0f, -28.0f, -27.0f })
        EXPECT_EQ (count (MasterLevelRequest (dB)), 0) << dB << " dB played after the mute was asked";
    EXPECT_TRUE (sim.Setup().GetGroup (2)->GetVolumeMute()) << "the group the switch was for keeps the mute";
    // The last turn while muted keeps the system muted.
    EXPECT_EQ (requests.back(), MasterLevelRequest (MainController::kMuteDb));
    for (auto* s : demo.Loudspeakers())
        EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << s->GetSerial();
    EXPECT_EQ (sim->GetVolume(), -28.0f);
    EXPECT_EQ (sim.Setup().GetVolume(), -28.0f);
}
}

namespace
{
// Levels from the remote (its volume control, its level presets) while a
// capture holds the bus: shown and kept at once, within the setup's maximum;
// after the capture only the last one goes out, once.
TEST (UserActions, RemoteLevelsDuringACaptureAreSentAfterItTheLastOnce)
{
    DemoNetwork demo ({}, false);
    auto& sim = demo.sim;
    sim.Setup().SetVolumeMaxLimit (-20.0f);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();
    sim->SetLevelOnThisThread (-30.0f);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "nothing queued"));

    // The network's log is not read while the capture holds the bus.
    const auto before = sim.Requests().size();
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    sim->RequestLevel (sim->CurrentSetupId(), -25.0f, MainController::LevelFrom::remote);
    sim->RequestLevel (sim->CurrentSetupId(), -10.0f, MainController::LevelFrom::remote);
    EXPECT_FALSE (capture.HasEnded()) << "the remote's levels returned while the capture holds the bus";
    EXPECT_EQ (sim->GetVolume(), -20.0f) << "shown at once, within the maximum";
    EXPECT_TRUE (WaitUntilTrue ([&] { return sim->IsUserActionWaitingForCapture(); }, "the level kept for the capture's end"));

    capture.Release();
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the levels sent"));
    EXPECT_EQ (sim.Setup().GetVolume(), -20.0f) << "kept in the setup";
    auto requests = sim.Requests();
    requests.erase (requests.begin(), requests.begin() + (long) before);
    const auto count = [&] (const std::string& r) { return (int) std::count (requests.begin(), requests.end(), r); };
    EXPECT_EQ (count (MasterLevelRequest (-25.0f)), 0) << "the level given way to the next";
    EXPECT_EQ (count (MasterLevelRequest (-20.0f)), 1);
    for (auto* s : demo.Loudspeakers())
        EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (-20.0f)) << s->GetSerial();
}
}

namespace
{
// What the caller of a group switch hears: true once its group is in force,
// false when a later switch took its place before it was sent, and never
// silence (a page waiting for it would keep its wait cursor for good).
TEST (UserActions, AGroupSwitchAnotherTakesThePlaceOfTellsItsCaller)
{
    DemoNetwork demo;
    auto& sim = demo.sim;
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);

    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    std::vector<std::pair<int, bool>> told;
    const auto tell = [&told] (int n) { return [&told, n] (bool applied) { told.push_back ({ n, applied }); }; };
    // The first one runs and waits for the capture, the second one waits in
    // the queue; the third one takes the place of both.
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged, tell (2)));
    ASSERT_TRUE (WaitUntilTrue ([&] { return sim->IsUserActionWaitingForCapture(); }, "the first switch waiting"));
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::bypassWhenChanged, tell (1)));
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged, tell (22)));
    capture.Release();

    ASSERT_TRUE (PumpUntilTrue ([&] { return told.size() == 3; }, "every caller told"));
    // The queued switch is told when it is dropped, the stopped one when it
    // gives up: in either order; the last one once its group is in force.
    std::sort (told.begin(), told.begin() + 2);
    EXPECT_EQ (told, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, false }, { 22, true } }));
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
}

// A switch still queued when another setup is opened was asked for the old
// setup: it is dropped, says so, and group n of the new setup is not
// activated for it.
TEST (UserActions, ASwitchAskedBeforeAnotherSetupOpenedIsNotAppliedToIt)
{
    DemoNetwork demo;
    auto& sim = demo.sim;
    const auto other = sim.home.folder.getChildFile ("other.kjv");
    ASSERT_TRUE (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.kjv").copyFileTo (other));

    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());
    std::optional<bool> told;
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged, [&told] (bool applied) { told = applied; }));
    ASSERT_TRUE (sim->OpenSetup (other.getFullPathName()));
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    capture.Release();

    ASSERT_TRUE (PumpUntilTrue ([&] { return told.has_value(); }, "the caller told"));
    EXPECT_FALSE (*told);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the queue empty"));
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1) << "the new setup keeps the group its file names";
}

// A mute pressed right before the quit: the end sends it, and the file
// written then holds it. With the bus held to the end (a capture that never
// ends in time), the file still holds what the user asked.
TEST (UserActions, AMuteAskedRightBeforeTheQuitReachesTheLoudspeakersAndTheFile)
{
    for (bool busFreesInTime : { true, false })
    {
        SCOPED_TRACE (busFreesInTime ? "the bus frees in time" : "the bus stays held");
        DemoNetwork demo;
        auto& sim = demo.sim;
        ASSERT_FALSE (sim->IsMuted());
        const auto path = sim->GetCurrentSetupPath();
        ASSERT_TRUE (path.isNotEmpty());

        auto capture = std::make_unique<HeldCapture> (sim.network, *sim->GetEngine());
        ASSERT_TRUE (capture->Start());
        ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged));
        sim->RequestMute (true, false);

        std::thread release;
        if (busFreesInTime)
            release = std::thread ([&]
            {
                // Once the end waits for the queue, the capture ends.
                WaitUntilTrue ([&] { return sim->IsEnding(); }, "the end begun");
                capture->Release();
            });
        sim->BeginEnd();
        sim->StopNetworkService();
        if (release.joinable())
            release.join();
        ASSERT_TRUE (sim->WriteSetup (path, false));

        juce::StringArray lines;
        juce::File (path).readLines (lines);
        EXPECT_TRUE (lines.contains ("Active_Group: 2")) << "the group asked last";
        // The group blocks in file order: the second one holds the mute.
        int groupBlock = 0;
        bool secondMuted = false;
        for (auto& l : lines)
        {
            if (l.startsWith ("Group_Name"))
                ++groupBlock;
            if (groupBlock == 2 && l.trim() == "VolumeMute:1")
                secondMuted = true;
        }
        EXPECT_TRUE (secondMuted);
        if (busFreesInTime)
        {
            for (auto* s : demo.Loudspeakers())
                EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << s->GetSerial();
        }
        capture.reset();
    }
}
}
