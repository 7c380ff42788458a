// What the window asks of the setup as a whole, behind the window: every
// request names the setup it was asked for and is dropped for another; File
// > Open and File > New send what was asked before them first (within the
// end's bound) and write what could not go out into the file left; leaving
// an editing page keeps what the user asked meanwhile; a slow end writes the
// file first and the next start puts back what it could not send. Checked
// against what the simulated loudspeakers received and the files' bytes.

#include "support/SettledCopyProbe.h"
#include "support/ViewNow.h"
#include "controller/ControllerTestSupport.h"
#include "support/LogCapture.h"
#include "controller/HeldCapture.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/WaitFor.h"

#include "network/KNetFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{
using Kind = UserActionQueue::Kind;
constexpr uint32_t kLeft = 2000101, kRight = 2000102;
constexpr uint8_t kSubwooferBypassCommand = 0x2D;

// The queue's bound, far enough in the past or the future for the test.
double Now() { return juce::Time::getMillisecondCounterHiRes(); }

TEST (UserActionQueue, ABoundedActionRunsAfterWhatWasAskedBeforeIt)
{
    UserActionQueue queue;
    std::mutex lock;
    std::vector<std::string> ran;
    auto note = [&] (std::string what) { std::lock_guard<std::mutex> g (lock); ran.push_back (std::move (what)); };

    std::optional<bool> cut;
    queue.Post (Kind::other, [&] (const UserActionQueue::StopAsked&) { note ("mute"); });
    queue.Post (Kind::volume, [&] (const UserActionQueue::StopAsked&) { note ("level"); });
    ASSERT_TRUE (queue.PostAfterBounded ([&] (bool cutShort) { cut = cutShort; note ("open"); }, Now() + 60000.0));
    queue.Post (Kind::other, [&] (const UserActionQueue::StopAsked&) { note ("after"); });

    ASSERT_TRUE (WaitUntilTrue ([&] { return ! queue.IsBusy(); }, "the queue ran"));
    EXPECT_EQ (ran, (std::vector<std::string> { "mute", "level", "open", "after" }));
    ASSERT_TRUE (cut.has_value());
    EXPECT_FALSE (*cut) << "everything before it went out";
}

TEST (UserActionQueue, WhatCannotGoOutWithinTheBoundIsStoppedOrDroppedAndTheBoundedActionIsTold)
{
    UserActionQueue queue;
    std::mutex lock;
    std::vector<std::string> ran;
    auto note = [&] (std::string what) { std::lock_guard<std::mutex> g (lock); ran.push_back (std::move (what)); };

    // An action that holds the bus until it is asked to stop, as an action
    // that meets a capture waits for its end.
    juce::WaitableEvent holding;
    std::optional<bool> cut;
    int dropped = 0;
    queue.Post (Kind::other, [&] (const UserActionQueue::StopAsked& stop)
    {
        holding.signal();
        while (! stop())
            std::this_thread::yield();
        note ("held, stopped");
    });
    ASSERT_TRUE (holding.wait (kStateDeadlineMs));
    queue.Post (Kind::other, [&] (const UserActionQueue::StopAsked&) { note ("dim"); }, 0, [&] { ++dropped; });
    queue.Post (Kind::volume, [&] (const UserActionQueue::StopAsked&) { note ("level"); }, 0, [&] { ++dropped; });
    ASSERT_TRUE (queue.PostAfterBounded ([&] (bool cutShort) { cut = cutShort; note ("open"); }, Now() + 200.0));
    queue.Post (Kind::other, [&] (const UserActionQueue::StopAsked&) { note ("asked for the new one"); });

    ASSERT_TRUE (WaitUntilTrue ([&] { return ! queue.IsBusy(); }, "the queue ran"));
    EXPECT_EQ (ran, (std::vector<std::string> { "held, stopped", "open", "asked for the new one" }));
    EXPECT_EQ (dropped, 2) << "their callers are told";
    ASSERT_TRUE (cut.has_value());
    EXPECT_TRUE (*cut);
}

// The demo network and its setup (two groups of four), opened as at start-up.
struct DemoSetup
{
    SimController sim;
    juce::File studio, other;

    DemoSetup()
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        const auto dir = sim->GetFolders().GetSetupFilesDir();
        dir.createDirectory();
        studio = dir.getChildFile ("Studio.kjv");
        other = dir.getChildFile ("Other.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (studio));
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (other));
        sim.settings.setValue ("lastUsedSetup", studio.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
    }

    VirtualTwowayGen2& Monitor (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* m = dynamic_cast<VirtualTwowayGen2*> (d); m != nullptr && m->GetSerial() == serial)
                return *m;
        throw std::runtime_error ("no monitor " + std::to_string (serial));
    }

    void Settle() { ASSERT_TRUE (AllSent (*sim)); }
};

// A group's own lines in a setup file, from its name to its first member.
juce::StringArray GroupLines (const juce::File& file, int n)
{
    juce::StringArray lines, block;
    file.readLines (lines);
    int group = 0;
    for (auto& l : lines)
    {
        if (l.startsWith ("Group_Name"))
            ++group;
        else if (l.startsWith ("Model:"))
            group = group == n ? -1 : group;
        if (group == n)
            block.add (l.trim());
    }
    return block;
}

bool HasLine (const juce::File& file, const juce::String& line)
{
    juce::StringArray lines;
    file.readLines (lines);
    for (auto& l : lines)
        if (l.trim() == line)
            return true;
    return false;
}

// Every kind of request, asked for a setup no longer open: none of them is
// sent, none changes the state the pages show, and each caller hears that
// its request was not made.
TEST (SetupRequests, ARequestForASetupNoLongerOpenIsDroppedAndItsCallerTold)
{
    DemoSetup demo;
    auto& sim = demo.sim;
    const int stale = sim->CurrentSetupId();
    ASSERT_TRUE (sim->OpenSetup (demo.other.getFullPathName()));
    ASSERT_NE (sim->CurrentSetupId(), stale) << "another setup is open";
    demo.Settle();
    const auto before = sim.Requests().size();

    struct Case
    {
        const char* what;
        std::function<void (MainController::RequestDone)> ask;
    };
    bool changed = false;
    const Case cases[] = {
        { "mute", [&] (auto done) { sim->RequestMute (stale, true, true, done); } },
        { "dim", [&] (auto done) { sim->RequestDim (stale, true, done); } },
        { "level", [&] (auto done) { sim->RequestLevel (stale, -33.0f, MainController::LevelFrom::mainPage, done); } },
        { "subwoofer bypass", [&] (auto done) { sim->RequestSubwooferBypass (stale, true, done); } },
        { "calibration bypass", [&] (auto done) { sim->RequestCalibrationBypass (stale, true, done); } },
        { "standby", [&] (auto done) { sim->RequestStandby (stale, true, done); } },
        { "group switch", [&] (auto done) { sim->RequestGroup (stale, 2, MainController::GroupLevels::all, done); } },
        { "a page's change", [&] (auto done) { sim->RequestSetupChange (stale, SetupChange { "a test's change", [&] (SystemSetup&) { return changed = true; } },
                                                                        done); } },
    };
    const float level = sim->GetVolume();
    std::map<std::string, std::optional<bool>> told;
    for (const auto& c : cases)
        c.ask ([&told, what = std::string (c.what)] (bool made) { told[what] = made; });
    demo.Settle();

    EXPECT_EQ (sim.Requests().size(), before) << "nothing reached the bus";
    EXPECT_FALSE (sim->IsMuted());
    EXPECT_FALSE (sim->IsDimmed());
    EXPECT_FALSE (sim->IsSubwooferBypassed());
    EXPECT_FALSE (sim->IsCalibrationBypassed());
    EXPECT_FALSE (sim->IsStandby());
    EXPECT_EQ (sim->GetVolume(), level);
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    EXPECT_FALSE (changed);
    for (const auto& c : cases)
    {
        ASSERT_TRUE (told[c.what].has_value()) << c.what << ": its caller was never told";
        EXPECT_FALSE (*told[c.what]) << c.what << ": its caller hears it was not made";
    }
}

// The same requests asked for the setup open: each caller hears it was
// made once it went out, and the loudspeakers have it by then.
TEST (SetupRequests, ARequestMadeTellsItsCallerOnceTheLoudspeakersHaveIt)
{
    DemoSetup demo;
    auto& sim = demo.sim;
    demo.Settle();
    const int open = sim->CurrentSetupId();
    std::optional<bool> muted, levelled;
    uint32_t gainWhenMuted = 0;
    sim->RequestLevel (open, -33.0f, MainController::LevelFrom::mainPage, [&] (bool made) { levelled = made; });
    sim->RequestMute (open, true, true, [&] (bool made)
    {
        muted = made;
        gainWhenMuted = demo.Monitor (kLeft).GetMasterGainWord();
    });
    ASSERT_TRUE (PumpUntilTrue ([&] { return muted.has_value() && levelled.has_value(); }, "both callers told"));
    EXPECT_TRUE (*levelled);
    EXPECT_TRUE (*muted);
    EXPECT_EQ (gainWhenMuted, kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << "the mute reached the loudspeakers first";
}

// A mute, dim, level and bypass asked just before File > Open or File > New
// (while the bus is held, as by a slow link): they are sent to the setup
// they were asked for before it is left, and its file holds them; the
// setup opened plays as its own file says and its file is not rewritten.
// When the bus stays held past the bound, what could not go out is still
// in the file left.
struct LeaveCase
{
    const char* name;
    bool open;           // File > Open, else File > New
    bool busFreesInTime;
};

class WhatWasAskedBeforeLeaving : public ::testing::TestWithParam<LeaveCase> {};

TEST_P (WhatWasAskedBeforeLeaving, GoesIntoTheFileLeftAndNotTheNextSetup)
{
    const auto& c = GetParam();
    DemoSetup demo;
    auto& sim = demo.sim;
    const auto otherBytes = demo.other.loadFileAsString();
    ASSERT_TRUE (HasLine (demo.studio, "Active_Group: 1"));
    ASSERT_TRUE (GroupLines (demo.studio, 1).contains ("VolumeMute:0"));

    auto capture = std::make_unique<HeldCapture> (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture->Start());
    const int asked = sim->CurrentSetupId();
    sim->RequestMute (asked, true, false);
    sim->RequestDim (asked, true);
    sim->RequestLevel (asked, -33.0f, MainController::LevelFrom::mainPage);
    sim->RequestSubwooferBypass (asked, true);

    std::optional<bool> replaced;
    const auto done = [&replaced] (bool r) { replaced = r; };
    if (c.open)
        sim->RequestOpenSetup (asked, demo.other.getFullPathName(), done);
    else
        sim->RequestNewSetup (asked, done);

    // The bus is let go in time, or once the setup left is written.
    std::thread release ([&]
    {
        // (The file left is written before the next setup's loudspeakers
        // are reset, which needs the bus.)
        if (! c.busFreesInTime)
            WaitUntilTrue ([&] { return GroupLines (demo.studio, 1).contains ("VolumeMute:1"); }, "the setup left written", kStateDeadlineMs, 5);
        capture->Release();
    });
    ASSERT_TRUE (PumpUntilTrue ([&] { return replaced.has_value(); }, "the setup replaced"));
    release.join();
    demo.Settle();
    ASSERT_TRUE (*replaced);

    const auto left = GroupLines (demo.studio, 1);
    EXPECT_TRUE (left.contains ("VolumeMute:1")) << left.joinIntoString ("\n");
    EXPECT_TRUE (left.contains ("VolumeDim:1")) << left.joinIntoString ("\n");
    EXPECT_TRUE (left.contains ("SubwooferBypass:1")) << left.joinIntoString ("\n");
    EXPECT_TRUE (HasLine (demo.studio, "Volume: -33"));

    EXPECT_EQ (demo.other.loadFileAsString(), otherBytes) << "the setup opened is not written with them";
    EXPECT_EQ (sim->GetCurrentSetupPath(), c.open ? demo.other.getFullPathName() : juce::String());
    EXPECT_FALSE (sim->IsMuted()) << "the next setup plays as it keeps it";
    EXPECT_FALSE (sim->IsDimmed());
    EXPECT_FALSE (sim->IsSubwooferBypassed());
    if (c.open)
    {
        ASSERT_NE (sim.Setup().GetActiveGroup(), nullptr);
        EXPECT_FALSE (sim.Setup().GetActiveGroup()->GetVolumeMute());
        // The loudspeakers play it: not at the mute level.
        EXPECT_NE (demo.Monitor (kLeft).GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb));
    }
    if (c.busFreesInTime)
    {
        // Sent to the loudspeakers before the setup was left.
        const auto bypass = sim.RequestsStartingWith (ToHex (std::vector<uint8_t> { KNetFrame::kBroadcastAddress, kSubwooferBypassCommand }));
        ASSERT_FALSE (bypass.empty());
        EXPECT_NE (std::find (bypass.begin(), bypass.end(), ToHex (std::vector<uint8_t> { KNetFrame::kBroadcastAddress, kSubwooferBypassCommand, 1 })),
                   bypass.end());
    }
}

INSTANTIATE_TEST_SUITE_P (Roads, WhatWasAskedBeforeLeaving,
                          ::testing::Values (LeaveCase { "OpenBusFree", true, true }, LeaveCase { "OpenBusHeld", true, false },
                                             LeaveCase { "NewBusFree", false, true }, LeaveCase { "NewBusHeld", false, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A mute asked by a key after File > Open was asked, before it ran: it was
// asked for the setup left (the mute overtakes the open, or is dropped once
// the setup is replaced), and is never applied to the one opened.
TEST (SetupRequests, AMuteAskedForTheSetupLeftDoesNotLandOnTheOneOpened)
{
    DemoSetup demo;
    auto& sim = demo.sim;
    const auto otherBytes = demo.other.loadFileAsString();
    auto capture = std::make_unique<HeldCapture> (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture->Start());
    std::optional<bool> opened;
    sim->RequestOpenSetup (sim->CurrentSetupId(), demo.other.getFullPathName(), [&] (bool o) { opened = o; });
    sim->RequestMute (true, false);   // a key: the setup open now
    capture->Release();
    ASSERT_TRUE (PumpUntilTrue ([&] { return opened.has_value(); }, "the setup opened"));
    demo.Settle();
    ASSERT_TRUE (*opened);

    EXPECT_FALSE (sim->IsMuted());
    EXPECT_FALSE (sim.Setup().GetActiveGroup()->GetVolumeMute());
    EXPECT_NE (demo.Monitor (kLeft).GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb));
    EXPECT_EQ (demo.other.loadFileAsString(), otherBytes) << "the setup opened is not written with it";
}

// A page edits group 1 (its system delay); meanwhile the remote switches
// to group 2 and mutes it, and the level is set. Leaving the page without
// its Confirm drops the delay and keeps the rest: in memory, on the
// loudspeakers and in the file.
TEST (SetupRequests, LeavingAnEditingPageKeepsWhatTheUserAskedMeanwhile)
{
    DemoSetup demo;
    auto& sim = demo.sim;
    sim->RequestHoldConfirmedSetup();
    demo.Settle();
    ASSERT_TRUE (sim->IsConfirmedSetupHeld());

    sim->RequestSetupChange ([] (SystemSetup& s) { s.SetSystemDelay (5); });
    demo.Settle();
    ASSERT_NEAR (demo.Monitor (kLeft).DelayMs(), 5.0, 0.01);
    const int group1Id = ViewNow (*sim)->Group (1)->id;

    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged));
    sim->RequestMute (true, false);
    sim->RequestLevel (sim->CurrentSetupId(), -27.0f, MainController::LevelFrom::mainPage);
    demo.Settle();
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 2);

    std::optional<bool> restored;
    const int before = sim->CurrentSetupId();
    sim->RequestRestoreConfirmedSetup ([&] (bool r) { restored = r; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return restored.has_value(); }, "the confirmed setup back"));
    ASSERT_TRUE (*restored);
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    demo.Settle();

    EXPECT_EQ (sim->CurrentSetupId(), before) << "still the user's setup: its requests stay";
    EXPECT_EQ (ViewNow (*sim)->Group (1)->id, group1Id) << "its groups keep their ids";
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_TRUE (sim.Setup().GetActiveGroup()->GetVolumeMute());
    EXPECT_EQ (sim.Setup().GetGroup (1)->GetVideoDelay(), 0) << "the page's edit went";
    for (auto serial : { kLeft, kRight })
        EXPECT_EQ (demo.Monitor (serial).GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb));

    ASSERT_TRUE (sim->WriteSetup (demo.studio.getFullPathName(), false));
    EXPECT_TRUE (HasLine (demo.studio, "Active_Group: 2"));
    EXPECT_TRUE (HasLine (demo.studio, "Volume: -27"));
    EXPECT_TRUE (GroupLines (demo.studio, 2).contains ("VolumeMute:1"));
    EXPECT_TRUE (GroupLines (demo.studio, 1).contains ("Video_Delay:0"));
}

// While a page edits, the file gets what was confirmed with what the user
// asked meanwhile: the group and mute asked by the remote reach the file.
TEST (SetupRequests, AFileWrittenWhileAPageEditsHoldsWhatTheUserAsked)
{
    DemoSetup demo;
    auto& sim = demo.sim;
    sim->RequestHoldConfirmedSetup();
    sim->RequestSetupChange ([] (SystemSetup& s) { s.SetSystemDelay (5); });
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged));
    sim->RequestDim (true);
    std::optional<bool> written;
    sim->RequestWriteSetup (sim->CurrentSetupId(), demo.studio.getFullPathName(), false, [&] (bool w) { written = w; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return written.has_value(); }, "written"));
    ASSERT_TRUE (*written);

    EXPECT_TRUE (HasLine (demo.studio, "Active_Group: 2"));
    EXPECT_TRUE (GroupLines (demo.studio, 2).contains ("VolumeDim:1"));
    EXPECT_TRUE (GroupLines (demo.studio, 1).contains ("Video_Delay:0")) << "nothing unconfirmed";
}

// The end, with a page's edit on the loudspeakers: the file first, then the
// loudspeakers get the confirmed settings while the bound lasts. One the
// bound did not leave time for plays the confirmed settings when the
// program next starts.
class SlowEnd : public ::testing::TestWithParam<bool> {};

TEST_P (SlowEnd, WritesTheFileFirstAndTheNextStartPutsBackWhatTheEndCouldNotSend)
{
    const bool timeLeft = GetParam();
    DemoSetup demo;
    auto& sim = demo.sim;
    sim->RequestHoldConfirmedSetup();
    sim->RequestSetupChange ([] (SystemSetup& s) { s.SetSystemDelay (3); });
    sim->RequestLevel (sim->CurrentSetupId(), -35.0f, MainController::LevelFrom::mainPage);
    demo.Settle();
    ASSERT_NEAR (demo.Monitor (kLeft).DelayMs(), 3.0, 0.01);

    sim->BeginEnd();
    sim->StopNetworkService();
    // No time left: the bound is over before the first send.
    LogCapture log;
    EXPECT_TRUE (sim->EndWithConfirmedSetup (timeLeft ? Now() + 60000.0 : Now() - 1.0, true));

    EXPECT_TRUE (HasLine (demo.studio, "Volume: -35"));
    EXPECT_TRUE (GroupLines (demo.studio, 1).contains ("Video_Delay:0"));
    EXPECT_NEAR (demo.Monitor (kLeft).DelayMs(), timeLeft ? 0.0 : 3.0, 0.01);
    // The log names the loudspeakers that keep the page's delay.
    for (const char* name : { "Left (2000101)", "Right (2000102)" })
    {
        bool named = false;
        for (auto& line : log.Lines())
            named = named || (line.contains ("time ran out") && line.contains (name));
        EXPECT_EQ (named, ! timeLeft) << name << "\n" << log.Lines().joinIntoString ("\n");
    }

    // The next start: the loudspeakers found get the file's settings.
    sim.controller.reset();
    sim.controller = sim.MakeController();
    sim->Initialise ("4.1.0");
    ASSERT_EQ (sim->GetCurrentSetupPath(), demo.studio.getFullPathName());
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    EXPECT_NEAR (demo.Monitor (kLeft).DelayMs(), 0.0, 0.01);
    EXPECT_NEAR (demo.Monitor (kRight).DelayMs(), 0.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Bound, SlowEnd, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "TimeLeft" : "NoTimeLeft"); });

// Group Preset > Delete of the group in force ("Stereo", its monitors full
// band) leaves the next one in force ("LCR with Sub", crossovers at 85 Hz):
// the loudspeakers receive its settings, and the copy the pages read says
// that a change is under way until it shows that group with every
// loudspeaker's settings; no copy in between settles on a group whose
// loudspeakers have none.
TEST (SetupRequests, DeletingTheGroupInForcePutsTheNextOneInForce)
{
    DemoSetup demo;
    auto& sim = demo.sim;
    demo.Settle();
    const auto before = sim->View();
    ASSERT_EQ (before->GroupCount(), 2);
    ASSERT_EQ (before->ActiveGroup()->name, "Stereo");
    const int nextId = before->Group (2)->id;
    for (auto serial : { kLeft, kRight })
        ASSERT_EQ (demo.Monitor (serial).Live().crossoverHz, 1) << serial << ": Stereo plays full band";

    // A page reading the copy as fast as it can while the group goes.
    SettledCopyProbe page (sim->Door());
    std::optional<bool> deleted;
    sim->RequestDeleteGroup (sim->CurrentSetupId(), before->ActiveGroup()->id, [&] (bool d) { deleted = d; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return deleted.has_value(); }, "deleted"));
    const auto told = sim->View();
    demo.Settle();
    page.Stop();

    EXPECT_TRUE (*deleted);
    EXPECT_GT (page.Reads(), 0);
    EXPECT_EQ (page.SettledWithoutSettings(), 0) << "copies settled on a group whose loudspeakers have no settings";
    for (const auto& view : { told, sim->View() })
    {
        EXPECT_FALSE (view->changing) << "the caller is told once the change is over";
        ASSERT_EQ (view->GroupCount(), 1);
        ASSERT_NE (view->ActiveGroup(), nullptr);
        EXPECT_EQ (view->ActiveGroup()->id, nextId);
        EXPECT_EQ (view->ActiveGroup()->name, "LCR with Sub");
        ASSERT_EQ (view->nodes.size(), 4u);
        for (const auto& node : view->nodes)
        {
            ASSERT_TRUE (node.settings.has_value()) << node.serial;
            EXPECT_TRUE (node.settings->groupOn) << node.serial;
        }
        for (const auto& node : view->nodes)
            if (node.serial == kLeft || node.serial == kRight)
                EXPECT_EQ (node.settings->crossover, 85) << node.serial;
    }
    for (auto serial : { kLeft, kRight })
        EXPECT_EQ (demo.Monitor (serial).Live().crossoverHz, 85) << serial << ": the group in force is sent";
}

// Group Preset > Add, Duplicate and Delete go out behind the window: the
// group list and the file change there, and the caller hears it.
TEST (SetupRequests, GroupsAreAddedDuplicatedAndDeletedBehindTheWindow)
{
    DemoSetup demo;
    auto& sim = demo.sim;
    const int id = sim->CurrentSetupId();
    std::optional<bool> added, duplicated, deleted;
    sim->RequestAddGroup (id, [&] (bool a) { added = a; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return added.has_value(); }, "added"));
    EXPECT_TRUE (*added);
    demo.Settle();
    EXPECT_EQ (ViewNow (*sim)->GroupCount(), 3);
    EXPECT_EQ (ViewNow (*sim)->activeGroup, 3);

    sim->RequestDuplicateGroup (id, [&] (bool d) { duplicated = d; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return duplicated.has_value(); }, "duplicated"));
    EXPECT_TRUE (*duplicated);
    demo.Settle();
    EXPECT_EQ (ViewNow (*sim)->GroupCount(), 4);
    juce::StringArray lines;
    demo.studio.readLines (lines);
    EXPECT_EQ (lines.indexOf ("Active_Group: 4") >= 0 || lines.indexOf ("Active_Group:4") >= 0, true) << "written with the copy";

    // A delete for a group no longer the active one deletes nothing.
    std::optional<bool> wrong;
    sim->RequestDeleteGroup (id, ViewNow (*sim)->Group (1)->id, [&] (bool d) { wrong = d; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return wrong.has_value(); }, "refused"));
    EXPECT_FALSE (*wrong);
    sim->RequestDeleteGroup (id, ViewNow (*sim)->ActiveGroup()->id, [&] (bool d) { deleted = d; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return deleted.has_value(); }, "deleted"));
    EXPECT_TRUE (*deleted);
    demo.Settle();
    EXPECT_EQ (ViewNow (*sim)->GroupCount(), 3);
}
}
