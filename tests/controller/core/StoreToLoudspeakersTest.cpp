/*
 * Stores the setup's settings into simulated loudspeakers and the adapter, then checks the bytes
 * sent on the bus, the devices' memory and the store report. The byte-level tests build a small
 * network, discover it, change the setup, clear the request log and only then store, so the log
 * holds the store's traffic alone. A larger fixture puts one device of each listed family on the
 * bus and covers power cycles, refusals, offline devices, cancelling and a worker thread. The last
 * test asks for the store through the door that pages use, once while another run holds it and
 * once when it is free.
 */
#include "controller/HeldRun.h"
#include "controller/DiscoveredNetwork.h"

#include "controller/changes/DeviceChanges.h"
#include "controller/core/CalibrationRunWork.h"
#include "controller/core/GroupInForce.h"
#include "support/WaitFor.h"

#include "sim/SimulatedPowerCycle.h"
#include "sim/VirtualGen1Monitor.h"
#include "sim/VirtualQJSubwoofer.h"
#include "sim/VirtualSubwooferGen1.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"

#include <atomic>
#include <functional>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{

// Together these two bytes open the "15 33 00" request that ends a second-generation store.
// Refusing just this pair lets a device accept its settings and fail only at the final step.
constexpr uint8_t kStoreCommand = 0x15;
constexpr uint8_t kStoreSelector = 0x33;

//==============================================================================
// The adapter keeps the setup's start-up level: the gain word it is sent,
// then the commit that makes it keep it.
struct StartupCase
{
    float dB;
    const char* request;
    // The word is 0x7FFFFF times 10^(dB/20) with the fraction dropped: -6 dB gives 8388607 x
    // 0.501187 = 4204262.7, so 4204262, or 0x4026E6. The last three bytes of the request carry it,
    // highest byte first.
    uint32_t word;
};

class StoredAdapterStartupLevel : public ::testing::TestWithParam<StartupCase> {};

TEST_P (StoredAdapterStartupLevel, IsSentAsItsGainWordAndCommitted)
{
    DiscoveredNetwork net;
    net.Add ("K203A", 1001);
    net.Discover();
    net.sim.Setup().SetStartupLevel (GetParam().dB);
    // Cleared after the level is set, so that discovery traffic cannot add to the two requests
    // counted below.
    net.sim.network.ClearLogs();

    EXPECT_TRUE (net.sim.Setup().StoreToLoudspeakers());

    // The adapter answers at bus address 1. These texts begin at the command byte, without the
    // address that sim.Requests() puts in front, as in "FF 04".
    const auto adapterRequests = net.RequestsTo (1);
    ASSERT_EQ (adapterRequests.size(), 2u);
    EXPECT_EQ (adapterRequests[0], GetParam().request);
    EXPECT_EQ (adapterRequests[1], "33 00") << "the commit";
    EXPECT_EQ (net.sim.adapter.storedStartupGainWord, GetParam().word);
}

INSTANTIATE_TEST_SUITE_P (Levels, StoredAdapterStartupLevel, ::testing::Values (
    StartupCase { 0.0f, "10 01 05 7F FF FF", 0x7FFFFF },
    StartupCase { -6.0f, "10 01 05 40 26 E6", 4204262 }));

// The store silences the bus before it finds the adapter missing, so one -130 dB request goes out
// and nothing follows it, not even the old level.
TEST (StoreToLoudspeakers, WithTheAdapterOfflineOnlyTheSilenceIsSent)
{
    DiscoveredNetwork net;
    net.Add ("K203A", 1001);
    net.Discover();
    net.sim->GetAdapter()->Connect (false);
    net.sim.network.ClearLogs();

    SystemSetup::StoreReport report;
    EXPECT_FALSE (net.sim.Setup().StoreToLoudspeakers (report, {}));

    EXPECT_EQ (net.sim.Requests(), std::vector<std::string> { MasterLevelRequest (-130.0f) });
    EXPECT_FALSE (report.adapterStored);
}

// The adapter comes before the loudspeakers. Its refusal ends the store before any node is
// contacted, so the loudspeakers keep what they had stored earlier.
TEST (StoreToLoudspeakers, AnAdapterThatRefusesTheStartupLevelLeavesTheLoudspeakersAlone)
{
    DiscoveredNetwork net;
    auto& speaker = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    // 0x10 is the first byte of the start-up level request, the first of the adapter's two
    // requests, so the commit is never reached.
    net.sim.adapter.refusedCommands.insert (0x10);
    net.sim.network.ClearLogs();

    EXPECT_FALSE (net.sim.Setup().StoreToLoudspeakers());

    EXPECT_EQ (speaker.GetStores(), 0);
    EXPECT_TRUE (net.RequestsTo (net.NodeOf (1001).GetAddress()).empty());
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 0);
}

//==============================================================================
// One QJ monitor and one other loudspeaker play in the group: the monitor
// gets its level in both passes, the other loudspeaker its level, start-up
// level, power saving, LED and input once, then stores.
TEST (StoreToLoudspeakers, QJMonitorGetsItsLevelTwiceAndTheOthersTheirSettingsAndTheStore)
{
    DiscoveredNetwork net;
    net.Add<VirtualQJSubwoofer> ("QJK235A", 350001, "1", false);
    auto& monitor = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();

    auto& setup = net.sim.Setup();
    // Two devices make ten nodes, because a QJ subwoofer's outputs are nodes of their own. The
    // index 3 used below and the expected twenty "FF 04" requests both depend on this layout.
    ASSERT_EQ (setup.GetNodeCount(), 10);
    // Start from an empty group, so that the two members switched on below are the only ones that
    // may receive settings.
    for (auto node : setup.Nodes())
        node->GetDeviceModel()->SetGroupOn (false);
    auto& qjMonitor = *setup.GetNode (3);   // the subwoofer's second output
    ASSERT_EQ (qjMonitor.GetModel(), SpeakerNode::kQJMonitorModel);
    qjMonitor.GetDeviceModel()->SetGroupOn (true);
    net.MemberOf (1001).SetGroupOn (true);
    setup.SetInputMode (1);
    net.sim.network.ClearLogs();

    EXPECT_TRUE (setup.StoreToLoudspeakers());

    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 2 * setup.GetNodeCount()) << "one per node and pass";
    // The QJ monitor has no bus address of its own here: its level travels to the subwoofer, which
    // is addressed even though it is outside the group itself.
    const auto toQJ = net.RequestsTo (net.NodeOf (350001).GetAddress());
    EXPECT_EQ (DiscoveredNetwork::CountStartingWith (toQJ, "10 0A 02"), 2) << "output 3's level, both passes";
    EXPECT_EQ (DiscoveredNetwork::CountStartingWith (toQJ, "15"), 0) << "the subwoofer is not in the group";

    std::vector<std::string> commands;
    for (auto& r : net.RequestsTo (net.NodeOf (1001).GetAddress()))
        commands.push_back (r.substr (0, 8));
    // Comparing the whole list checks order and count together: a setting repeated in the second
    // pass would fail it, and so would a store sent before the last setting, which would save an
    // incomplete state.
    EXPECT_EQ (commands, (std::vector<std::string> { "10 01 00", "10 01 05", "3A 01 00", "3A 02 FF", "3A 06 64", "40 00 01", "15 33 00" }));
    EXPECT_EQ (monitor.GetStores(), 1);
}

//==============================================================================
// The input the loudspeakers keep, by the setup's input mode: analog
// input 4, the member's AES/EBU channel, or that channel on the digital
// input (the K210A takes it on its other connector).
struct InputCase
{
    const char* model;
    int inputMode;
    std::array<uint8_t, 3> routing;
};

class StoredInput : public ::testing::TestWithParam<InputCase> {};

TEST_P (StoredInput, FollowsTheInputMode)
{
    DiscoveredNetwork net;
    // The same virtual class stands in for both models, so the different mode 3 results, 03 02 02
    // and 04 00 02, follow from the model name passed here.
    auto& speaker = net.Add<VirtualTwowayGen2> (GetParam().model, 1001);
    net.Discover();
    // Channel 2 is the value that returns as the last routing byte in modes 2 and 3. Mode 1 is
    // analog and has 0 there.
    net.MemberOf (1001).SetAesChannels (2, 0, 0, 0, false, false);
    net.sim.Setup().SetInputMode (GetParam().inputMode);

    EXPECT_TRUE (net.sim.Setup().StoreToLoudspeakers());

    EXPECT_EQ (speaker.Memory().routing, GetParam().routing);
}

INSTANTIATE_TEST_SUITE_P (Modes, StoredInput, ::testing::Values (
    InputCase { "K203A", 1, { 0x01, 0x02, 0x00 } },
    InputCase { "K203A", 2, { 0x02, 0x00, 0x02 } },
    InputCase { "K203A", 3, { 0x03, 0x02, 0x02 } },
    InputCase { "K210A", 3, { 0x04, 0x00, 0x02 } }));

//==============================================================================
// What a loudspeaker plays, read off the virtual device.
struct Playing
{
    // Functions rather than values, so the same readers serve before and after a power cycle. They
    // hold pointers to devices in the network and must not outlive it. For the first-generation
    // monitor filterDb returns the notch frequency in hertz, so a reading may only be compared
    // with another from the same device.
    std::function<double()> levelDb, delayMs, filterDb;
};

struct Family
{
    const char* model;
    const char* type;
    bool generation2;
    // Also the name a report uses: serial 1001 appears there as uniqueName "1001".
    uint32_t serial;
};

// The row number matters. It sets each member's level, delay and notch in SetUp, and tests cast
// devices[0], [1], [2] and [5] to the class belonging to that row, so a new family belongs at the
// end and needs a branch in PlayingOf.
const Family kFamilies[] = {
    { "K203A", "2", true, 1001 },    // TwowayGen2
    { "K207A", "3", true, 2001 },    // ThreewayGen2
    { "K226A", "1", true, 3001 },    // SubwooferGen2
    { "K236A", "4", true, 4001 },    // WooferExtensionGen2
    { "K232A", "1", false, 5001 },   // SubwooferGen1
    { "K211A", "2", false, 6001 },   // TwowayGen1
};

// Every family on the bus, stored-settings switches on, in a group that
// plays from the digital input.
struct StudioOfEveryFamily : public ::testing::Test
{
    DiscoveredNetwork net;
    // Runs parallel to devices and kFamilies: index i means the same loudspeaker in all three.
    std::vector<Playing> playing;
    std::vector<VirtualLoudspeaker*> devices;

    void SetUp() override
    {
        for (auto& f : kFamilies)
            devices.push_back (&net.Add (f.model, f.serial, f.type, f.generation2));
        for (auto* d : devices)
            playing.push_back (PlayingOf (*d));
        // Set before discovery, so the controller meets the devices with their switches already
        // on.
        SwitchesOn();
        net.Discover();

        auto& setup = net.sim.Setup();
        // The first-generation subwoofer plays only from the digital input.
        setup.SetGroupInputMode (SpeakerGroup::kDigitalInput);
        for (auto& f : kFamilies)
            ASSERT_TRUE (net.NodeOf (f.serial).IsInGroup()) << f.model;
        setup.SetSystemSensitivity (-2.0f);
        setup.SetStartupLevel (-20.0f);
        int i = 0;
        for (auto& f : kFamilies)
        {
            auto& member = net.MemberOf (f.serial);
            // Each row gets its own values, so settings that reach the wrong device show up:
            // levels run from -6 to -11 dB, delays from 1.5 to 6.5 ms and notches from 200 to 700
            // Hz.
            member.SetLevel (-6.0 - i, false);
            member.SetDelay (1.5 + i, false);
            float hz = 200.0f + 100.0f * (float) i, gain = -4.0f, q = 2.0f;
            member.SetNotch (0, hz, gain, q, false);
            ++i;
        }
    }

    // The families keep this switch in different places: a flag, or a bit in a status byte, which
    // is or-ed in to leave the other bits alone. The second-generation subwoofer is tried before
    // the general second-generation class so that branch cannot claim it. A device that matches no
    // branch is passed over silently.
    void SwitchesOn()
    {
        for (auto* d : devices)
        {
            if (auto* gen2 = dynamic_cast<VirtualSubwooferGen2*> (d))
                gen2->statusBytes[3] |= 0x04;
            else if (auto* g2 = dynamic_cast<VirtualGen2Loudspeaker*> (d))
                g2->storedSettingsSwitch = true;
            else if (auto* sub = dynamic_cast<VirtualSubwooferGen1*> (d))
                sub->statusBytes[0] |= 0x04;
            else if (auto* gen1 = dynamic_cast<VirtualGen1Monitor*> (d))
                gen1->statusBytes[0] |= 0x01;
        }
    }

    // Chooses the readers by the device's real class. The subwoofers and the woofer extension are
    // read at the centre of their own notch (400, 600 and 500 Hz), the second-generation two-way
    // and three-way at 500 Hz, beside notches at 200 and 300 Hz.
    static Playing PlayingOf (VirtualLoudspeaker& d)
    {
        if (auto* s = dynamic_cast<VirtualTwowayGen2*> (&d))
            return { [s] { return s->LevelDb(); }, [s] { return s->DelayMs(); }, [s] { return s->FilterResponseDb (500.0); } };
        if (auto* s = dynamic_cast<VirtualThreewayGen2*> (&d))
            return { [s] { return s->LevelDb(); }, [s] { return s->DelayMs(); }, [s] { return s->FilterResponseDb (500.0); } };
        if (auto* s = dynamic_cast<VirtualSubwooferGen2*> (&d))
            return { [s] { return s->LevelDb(); }, [s] { return s->DelayMs(); }, [s] { return s->FilterResponseDb (400.0); } };
        if (auto* s = dynamic_cast<VirtualWooferExtensionGen2*> (&d))
            return { [s] { return s->LevelDb(); }, [s] { return s->DelayMs(); }, [s] { return s->FilterResponseDb (500.0); } };
        if (auto* s = dynamic_cast<VirtualSubwooferGen1*> (&d))
            return { [s] { return s->LevelDb(); }, [s] { return s->DelayMs(); }, [s] { return s->FilterResponseDb (600.0); } };
        if (auto* s = dynamic_cast<VirtualGen1Monitor*> (&d))
            return { [s] { return s->LevelDb(); }, [s] { return s->DelayMs(); }, [s] { return s->Notch (0).frequency; } };
        // A family without a branch stops the fixture here instead of going untested.
        throw std::runtime_error ("no family device");
    }

    struct Sound
    {
        double level, delay, filter;
    };

    // Takes a snapshot in kFamilies order, so two snapshots can be compared index by index.
    std::vector<Sound> WhatPlays() const
    {
        std::vector<Sound> sounds;
        for (auto& p : playing)
            sounds.push_back ({ p.levelDb(), p.delayMs(), p.filterDb() });
        return sounds;
    }
};

TEST_F (StudioOfEveryFamily, AfterAPowerCycleWithoutTheProgramEachPlaysWhatWasStored)
{
    net.sim.network.ClearLogs();
    SystemSetup::StoreReport report;
    // Starting from -1 shows that the store really wrote the 0 expected below.
    int switchesOff = -1;
    ASSERT_TRUE (net.sim->StoreToLoudspeakers (report, {}, &switchesOff)) << report.DescribeFailures();
    EXPECT_EQ (report.storedCount, (int) std::size (kFamilies));
    EXPECT_EQ (switchesOff, 0);
    const auto stored = WhatPlays();

    // The program plays something else afterwards, then the studio is
    // switched off and on with no computer attached.
    for (auto& f : kFamilies)
    {
        // Moves level, delay and filter away from the stored values, so a device that merely kept
        // its live state over the power cycle would fail.
        net.MemberOf (f.serial).SetLevel (-40.0, false);
        net.MemberOf (f.serial).SetDelay (0.0, false);
        float hz = 4000.0f, gain = 0.0f, q = 1.0f;
        net.MemberOf (f.serial).SetNotch (0, hz, gain, q, false);
    }
    net.sim.network.ClearLogs();
    PowerCycleWithoutHost (net.sim.network);

    const auto after = WhatPlays();
    for (size_t i = 0; i < std::size (kFamilies); ++i)
    {
        SCOPED_TRACE (kFamilies[i].model);
        // For the fourth row, i = 3, this is -6 - 3 - 2 = -11 dB. It is worked out from the setup
        // rather than from the snapshot, so a wrong store cannot confirm itself.
        EXPECT_NEAR (after[i].level, -6.0 - (double) i - 2.0, 0.01) << "the level plus the system sensitivity";
        EXPECT_NEAR (after[i].delay, stored[i].delay, 1e-9);
        // The smallest delay set is 1.5 ms. Without this line, a delay lost both before and after
        // the cycle would still compare equal.
        EXPECT_GT (after[i].delay, 1.0);
        EXPECT_NEAR (after[i].filter, stored[i].filter, 1e-9);
        // -20 dB is a factor of 10^-1 = 0.1.
        EXPECT_NEAR (devices[i]->GetMasterGain(), std::pow (10.0, -20.0 / 20.0), 1e-6) << "the adapter's start-up level";
        // Address 0 means that no controller has given the device an address since power came
        // back.
        EXPECT_EQ (devices[i]->GetBusAddress(), 0);
    }
    EXPECT_TRUE (net.sim.Requests().empty()) << "no program is attached";
}

// The first loudspeaker in the list refuses, so the stores checked on the second and the last show
// that the loop carries on to the end.
TEST_F (StudioOfEveryFamily, ALoudspeakerThatRefusesIsReportedAndTheOthersAreStored)
{
    auto& refusing = dynamic_cast<VirtualTwowayGen2&> (*devices[0]);
    refusing.RefuseRequests (kStoreCommand, kStoreSelector);

    SystemSetup::StoreReport report;
    EXPECT_FALSE (net.sim->StoreToLoudspeakers (report, {}));

    ASSERT_EQ (report.notStored.size(), 1u);
    EXPECT_EQ (report.notStored[0].uniqueName, "1001");
    EXPECT_TRUE (report.adapterStored);
    EXPECT_EQ (report.storedCount, (int) std::size (kFamilies) - 1);
    EXPECT_EQ (refusing.GetStores(), 0);
    EXPECT_EQ (dynamic_cast<VirtualThreewayGen2&> (*devices[1]).GetStores(), 1);
    EXPECT_EQ (dynamic_cast<VirtualGen1Monitor&> (*devices[5]).GetStores(), 1);
    EXPECT_TRUE (report.DescribeFailures().contains ("refused"));
}

TEST_F (StudioOfEveryFamily, AnOfflineLoudspeakerOfTheGroupIsReportedAndOneOutsideItIsLeftAlone)
{
    auto& outside = dynamic_cast<VirtualThreewayGen2&> (*devices[1]);
    // This one stays online and keeps its address, so an empty request list further down can only
    // mean that it was skipped.
    net.MemberOf (2001).SetGroupOn (false);
    net.NodeOf (4001).SetAddress (0);
    net.NodeOf (4001).SetOnline (false);
    const auto before = outside.Live().levelWord;
    net.sim.network.ClearLogs();

    SystemSetup::StoreReport report;
    EXPECT_FALSE (net.sim.Setup().StoreToLoudspeakers (report, {}));

    // Only group members count as not stored: the loudspeaker switched out of the group is missing
    // from the report although it stored nothing.
    ASSERT_EQ (report.notStored.size(), 1u);
    EXPECT_EQ (report.notStored[0].uniqueName, "4001");
    EXPECT_EQ (report.notStored[0].reason, "offline");
    EXPECT_EQ (outside.GetStores(), 0);
    EXPECT_EQ (outside.Live().levelWord, before);
    EXPECT_TRUE (net.RequestsTo (net.NodeOf (2001).GetAddress()).empty());
}

TEST_F (StudioOfEveryFamily, ASwitchThatIsOffIsCountedAndThatLoudspeakerStartsWithItsFactorySettings)
{
    auto& off = dynamic_cast<VirtualTwowayGen2&> (*devices[0]);
    off.storedSettingsSwitch = false;

    SystemSetup::StoreReport report;
    int switchesOff = -1;
    // A switch that is off is not a failure: the store returns true and only the count tells the
    // caller.
    EXPECT_TRUE (net.sim->StoreToLoudspeakers (report, {}, &switchesOff));
    EXPECT_EQ (switchesOff, 1);

    PowerCycleWithoutHost (net.sim.network);
    EXPECT_EQ (off.Live().levelWord, VirtualLoudspeaker::kFullScaleGain);
    // -8 dB is the first row's -6 dB level plus the -2 dB system sensitivity.
    EXPECT_EQ (off.Memory().levelWord, kesKNetEngine::MasterGainWord (-8.0f)) << "what it stored is kept all the same";
}

TEST_F (StudioOfEveryFamily, CancellingStopsBeforeTheNextLoudspeaker)
{
    int asked = 0;
    SystemSetup::StoreReport report;
    // The first pass over the six nodes, then two of the second.
    const int allowed = 6 + 2;
    SystemSetup::StoreControl control;
    // The question comes once per node and pass. Asks 1 to 8 go through and the ninth cancels,
    // before the third loudspeaker of the second pass, which leaves two stored.
    control.shouldCancel = [&] { return ++asked > allowed; };
    std::vector<double> done;
    control.onProgress = [&] (double fraction) { done.push_back (fraction); };
    EXPECT_FALSE (net.sim->StoreToLoudspeakers (report, control));

    EXPECT_TRUE (report.cancelled);
    EXPECT_EQ (report.storedCount, 2);
    EXPECT_EQ (dynamic_cast<VirtualThreewayGen2&> (*devices[1]).GetStores(), 1);
    EXPECT_EQ (dynamic_cast<VirtualSubwooferGen2&> (*devices[2]).GetStores(), 0);
    EXPECT_TRUE (net.sim->IsPollingEnabled()) << "the service pass comes back";
    ASSERT_EQ (done.size(), 6u + 2u);
    // Progress counts twelve steps, six nodes times two passes. The cancelled step reports
    // nothing, so the last value is 8/12.
    EXPECT_DOUBLE_EQ (done.front(), 1.0 / 12.0);
    EXPECT_DOUBLE_EQ (done.back(), 8.0 / 12.0);
}

TEST_F (StudioOfEveryFamily, RunsOnAWorkerWhileTheServiceTimerTicks)
{
    // Only this flag is shared while both threads run. The worker writes stored and report, and
    // they are read after join, so they need no atomic.
    std::atomic<bool> done { false };
    bool stored = false;
    SystemSetup::StoreReport report;
    std::thread worker ([&]
    {
        stored = net.sim->StoreToLoudspeakers (report, {});
        done = true;
    });
    // Keeps the service timer busy for as long as the store lasts. An assertion that returned
    // before join would destroy a running thread and end the whole test program.
    while (! done)
        net.sim.Tick();
    worker.join();

    EXPECT_TRUE (stored) << report.DescribeFailures();
    EXPECT_EQ (report.storedCount, (int) std::size (kFamilies));
    EXPECT_TRUE (net.sim->IsPollingEnabled());
}

// A store a page asks through the window's door is made on the bus side's
// run thread for the group the page shows, its progress published to the
// end. Asked while another run is under way, it is refused and stores
// nothing.
TEST (StoreToLoudspeakers, AStoreAskedByAPageIsMadeOnTheBusSideOrRefused)
{
    DiscoveredNetwork net;
    auto& monitor = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    auto& door = net.sim->Door();
    const auto view = door.View();
    const auto seen = GroupInForce::SeenBy (*view);
    ASSERT_TRUE (seen);

    // Occupies the door until Release, which makes the refusal certain rather than a matter of
    // timing.
    HeldRun held (door, seen);
    ASSERT_TRUE (held.Started());
    const auto refusedAsk = DeviceChanges::StoreToLoudspeakers();
    const auto refused = door.RequestCalibrationRun (seen, refusedAsk.run);
    // A refused run also counts as over, so IsOver alone does not say that anything was stored.
    ASSERT_TRUE (WaitUntilTrue ([&refused] { return refused->IsOver(); }, "the store answered"));
    EXPECT_TRUE (refused->WasRefused());
    EXPECT_FALSE (refusedAsk.outcome->stored);
    EXPECT_EQ (monitor.GetStores(), 0);
    ASSERT_TRUE (held.Release());

    // A new ask with its own outcome, so nothing left from the refused one can pass for success.
    const auto asked = DeviceChanges::StoreToLoudspeakers();
    const auto run = door.RequestCalibrationRun (seen, asked.run);
    ASSERT_TRUE (WaitUntilTrue ([&run] { return run->IsOver(); }, "the store ended"));
    EXPECT_FALSE (run->WasRefused());
    EXPECT_TRUE (asked.outcome->stored) << asked.outcome->failures;
    EXPECT_EQ (monitor.GetStores(), 1);
    EXPECT_EQ (run->Shown()->fraction, 1.0);
}
}
