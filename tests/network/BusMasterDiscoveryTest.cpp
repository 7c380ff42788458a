/*
 * Checks how the bus master finds loudspeakers, gives them addresses and keeps its address table
 * true to what is on the bus. A discovery pass broadcasts FF FE, offers the serial that answers an
 * address with F0 02, records the pair once it is acknowledged, and repeats until nobody new
 * answers. Pinging works the other way round and clears entries whose device has gone. The tests
 * open a simulated link, run passes by hand and then compare the table, the request log, the
 * captured log lines and the simulated clock. Faulty devices are included, since a pass must end
 * even if one never behaves.
 */
#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

// Counts the requests that begin with the prefix; rfind with position 0 can match at the start of
// the string and nowhere else, so the same bytes further along do not count.
int CountRequests (const SimBus& bus, const std::string& prefix)
{
    int n = 0;
    for (const auto& r : bus.Requests())
        n += r.rfind (prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Returns the used entries as address and serial pairs in rising address order. A serial of 0
// marks a free address and is skipped, so an empty result means that no device is recorded.
std::vector<std::pair<int, uint32_t>> Table (const kesKNetEngine& engine)
{
    std::vector<std::pair<int, uint32_t>> entries;
    for (int a = 0; a < kesKNetEngine::kAddressTableSize; ++a)
        if (engine.GetAddressTableEntry (a) != 0)
            entries.emplace_back (a, engine.GetAddressTableEntry (a));
    return entries;
}

using Entries = std::vector<std::pair<int, uint32_t>>;

// Opens the link before each test, because a closed link ends a pass at once. The parameterised
// fixtures below build on it.
class Discovery : public ::testing::Test
{
protected:
    SimBus bus;
    void SetUp() override { ASSERT_TRUE (bus.OpenLink()); }
};

TEST_F (Discovery, TwoUnaddressedDevicesGetTwoAndThree)
{
    // Written in hex so that its bytes 0A 0B 0C can be read directly in the address request below.
    auto& first = bus.AddLoudspeaker (0x0A0B0C);
    auto& second = bus.AddLoudspeaker (2000002);

    EXPECT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (first.GetBusAddress(), 2);
    EXPECT_EQ (second.GetBusAddress(), 3);
    EXPECT_EQ (Table (*bus.engine), (Entries { { 2, 0x0A0B0Cu }, { 3, 2000002u } }));
    EXPECT_EQ (bus.engine->GetNextAddress(), 4);
    EXPECT_EQ (bus.engine->GetCurrentAddress(), 3);
    // An address request is F0 02, the serial in three bytes with the highest first, and the
    // offered address: 2000002 is 1E 84 82 and gets 03. The closing FF FE is the search that finds
    // nobody left.
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> {
        "FF FE", "F0 02 0A 0B 0C 02", "FF FE", "F0 02 1E 84 82 03", "FF FE" }));
    EXPECT_EQ (bus.WireFrames()[0], "FF FE F2 D1 7E");

    bus.network.ClearLogs();
    EXPECT_FALSE (bus.engine->AssignAddresses()) << "a second pass finds nobody new";
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { "FF FE" });
}

TEST_F (Discovery, SearchWrapsFromTheLastAddressToTwo)
{
    // Leaves 124 as the one free address, so the search has to run to the very end of the range.
    for (int a = 2; a <= 123; ++a)
        bus.engine->SetAddressTableEntry (a, 7000000u + (uint32_t) a);
    auto& last = bus.AddLoudspeaker (1);
    ASSERT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (last.GetBusAddress(), 124);
    EXPECT_EQ (bus.engine->GetNextAddress(), 2);

    // Frees one address in the middle; the next address is 2 by now, and 2 to 4 are still taken.
    bus.engine->SetAddressTableEntry (5, 0);
    auto& next = bus.AddLoudspeaker (2);
    ASSERT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (next.GetBusAddress(), 5) << "the search starts again at 2 and takes the first free address";
}

// A reset goes out twice, empties the table and makes the devices drop their addresses, but the
// position of the search survives. With 2 and 3 given before, the next pass goes on at 4 instead
// of using 2 again.
TEST_F (Discovery, ResetKeepsTheNextAddress)
{
    auto& a = bus.AddLoudspeaker (11);
    auto& b = bus.AddLoudspeaker (12);
    ASSERT_TRUE (bus.engine->AssignAddresses());
    bus.network.ClearLogs();

    bus.engine->ResetNetwork();
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "FF 03", "FF 03" }));
    EXPECT_EQ (bus.WireFrames()[0], "FF 03 CC 63 7E");
    EXPECT_TRUE (Table (*bus.engine).empty());
    EXPECT_EQ (bus.engine->GetCurrentAddress(), 0);
    EXPECT_EQ (a.GetBusAddress(), 0);

    ASSERT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (a.GetBusAddress(), 4) << "the first device found after a reset gets the address after the last one given";
    EXPECT_EQ (b.GetBusAddress(), 5);
}

// Each call moves the next address past the one it returns, although nothing is written to the
// table. That is why 4 is followed by 5 here while 4 is still free. A full table gives 0, which
// also becomes the current address.
TEST_F (Discovery, FindFreeAddressSearchesOnFromTheNextAddress)
{
    bus.engine->SetAddressTableEntry (2, 1);
    bus.engine->SetAddressTableEntry (3, 2);
    EXPECT_EQ (bus.engine->FindFreeAddress(), 4);
    EXPECT_EQ (bus.engine->GetNextAddress(), 5);
    EXPECT_EQ (bus.engine->FindFreeAddress(), 5) << "the search itself takes nothing";

    for (int a = 2; a <= 124; ++a)
        bus.engine->SetAddressTableEntry (a, 100u + (uint32_t) a);
    EXPECT_EQ (bus.engine->FindFreeAddress(), 0);
    EXPECT_EQ (bus.engine->GetCurrentAddress(), 0);
    EXPECT_TRUE (bus.Requests().empty());
}

TEST_F (Discovery, ClosedLinkEndsAtOnce)
{
    SimBus closed;
    closed.AddLoudspeaker (5);
    EXPECT_FALSE (closed.engine->AssignAddresses());
    // A simulated clock still at zero shows that the pass did not wait for a reply that could
    // never come.
    EXPECT_EQ (closed.clock.NowMs(), 0.0);
    EXPECT_TRUE (closed.Requests().empty());
}

// An entry is cleared after two unanswered pings in a row. Address 2 answers at once, 3 never
// does, and 4 misses the first ping but answers the second.
TEST_F (Discovery, PingAllClearsWhoFailsTwice)
{
    auto& stays = bus.AddLoudspeaker (21, "K203A", true, 2);
    // Address 3: recorded, but the device has left.
    int pings = 0;
    // No value means no reply at all; an empty frame counts as an answer.
    bus.network.Add<ScriptedDevice> (4, [&pings] (const KNetRequestFrame&) {
        return ++pings == 1 ? std::nullopt : std::optional<KNetReplyFrame> (KNetReplyFrame {});
    });
    bus.engine->SetAddressTableEntry (2, 21);
    bus.engine->SetAddressTableEntry (3, 22);
    bus.engine->SetAddressTableEntry (4, 23);

    // The result is true because an entry was cleared; the next call clears none and returns
    // false.
    EXPECT_TRUE (bus.engine->PingAll());
    EXPECT_EQ (Table (*bus.engine), (Entries { { 2, 21u }, { 4, 23u } })) << "a second try that is answered keeps the entry";
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "02 08", "03 08", "03 08", "04 08", "04 08" }));
    EXPECT_EQ (stays.GetPingsAnswered(), 1);

    bus.network.ClearLogs();
    EXPECT_FALSE (bus.engine->PingAll()) << "entries of 0 are never pinged";
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "02 08", "04 08" }));
}

// The callback is run directly, without a timer. Discovery comes first, so the device found in
// this pass (31 is 1F) is already pinged in the same pass.
TEST_F (Discovery, TimerPassDiscoversThenPings)
{
    bus.AddLoudspeaker (31);
    bus.engine->timerCallback();
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "FF FE", "F0 02 00 00 1F 02", "FF FE", "02 08" }));
}

// A newly found loudspeaker has not heard the master level yet, so the scan ends by broadcasting
// it. The second scan finds nobody and returns false, yet the level is again its last request. For
// -20 dB the gain is 0.1 * 0x7FFFFF, or 0C CC CC.
TEST_F (Discovery, ScanResendsTheMasterLevel)
{
    bus.AddLoudspeaker (41);
    bus.engine->SetMasterLevel (-20.0f);
    EXPECT_TRUE (bus.engine->ScanNetwork());
    EXPECT_EQ (bus.Requests().back(), "FF 1F 0C CC CC");
    EXPECT_FALSE (bus.engine->ScanNetwork());
    EXPECT_EQ (bus.Requests().back(), "FF 1F 0C CC CC");
}

//==============================================================================
// Faulty devices: every pass ends, soon, with one log line for a lasting fault.

struct DiscoveryFaultCase
{
    const char* name;
    // Puts the fault on the open bus before the first pass and before the log is captured.
    std::function<void (SimBus&)> arrange;
    int expectedRecorded;        // table entries after the first pass
    // True when the first pass recorded a new device, even if that device then misbehaved.
    bool firstPassResult;
    const char* logText;         // nullptr: nothing logged
};

class DiscoveryFaults : public Discovery, public ::testing::WithParamInterface<DiscoveryFaultCase> {};

TEST_P (DiscoveryFaults, PassEndsWithTheSoundResult)
{
    const auto& c = GetParam();
    c.arrange (bus);
    LogCapture log;

    EXPECT_EQ (bus.engine->AssignAddresses(), c.firstPassResult);
    EXPECT_EQ ((int) Table (*bus.engine).size(), c.expectedRecorded);
    // A service pass must stay far below a second of bus time per fault.
    EXPECT_LT (bus.clock.NowMs(), 1000.0);

    // Two more passes over the same fault share one limit, so a repeated pass may not become
    // slower by retrying without end.
    const double afterFirst = bus.clock.NowMs();
    bus.engine->AssignAddresses();
    bus.engine->AssignAddresses();
    EXPECT_LT (bus.clock.NowMs() - afterFirst, 1000.0);

    // Counts the lines of AssignAddresses alone, over all three passes; a fault logged on every
    // pass would give three.
    int lines = 0;
    for (const auto& line : log.Lines())
        lines += line.startsWith ("In kesKNetEngine.AssignAddresses()") ? 1 : 0;
    if (c.logText == nullptr)
    {
        EXPECT_EQ (lines, 0);
    }
    else
    {
        EXPECT_TRUE (log.Contains (c.logText)) << log.Lines().joinIntoString ("|");
        EXPECT_EQ (lines, 1) << "a lasting fault is logged once: " << log.Lines().joinIntoString ("|");
    }
}

// An address is recorded once the device acknowledges it, so the endless answerer counts as found
// and the one that never acknowledges does not. Serial 0 cannot be recorded because 0 marks a free
// entry.
INSTANTIATE_TEST_SUITE_P (Devices, DiscoveryFaults, ::testing::Values (
    DiscoveryFaultCase { "NeverAcknowledges",
        [] (SimBus& b) { b.AddLoudspeaker (51).faults.neverAcknowledgesAddress = true; },
        0, false, "device 51 does not take its address" },
    DiscoveryFaultCase { "EndlessIdentityAnswerer",
        [] (SimBus& b) { b.AddLoudspeaker (52).faults.answersIdentityBroadcastForever = true; },
        1, true, "device 52 answers the identity broadcast after taking its address" },
    DiscoveryFaultCase { "ShortIdentityReply",
        [] (SimBus& b) { b.AddLoudspeaker (53).faults.shortIdentityBroadcastReply = true; },
        0, false, "without its serial" },
    DiscoveryFaultCase { "SerialZero",
        [] (SimBus& b) { b.AddLoudspeaker (0); },
        0, false, "with serial 0" },
    DiscoveryFaultCase { "TableFull",
        [] (SimBus& b) {
            // Takes all 123 addresses from 2 to 124 and leaves none for the loudspeaker added
            // next.
            for (int a = 2; a <= 124; ++a)
                b.engine->SetAddressTableEntry (a, 9000000u + (uint32_t) a);
            b.AddLoudspeaker (54);
        },
        123, false, "no free bus address left for device 54" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Devices are found in the order they were added, so index 122 gets the last address, 124. Index
// 123, with serial 100124, is heard but finds no room, and the pass stops there without reaching
// the last one.
TEST_F (Discovery, MoreThan123DevicesFillTheTableAndStop)
{
    std::vector<VirtualLoudspeaker*> speakers;
    for (uint32_t s = 1; s <= 125; ++s)
        speakers.push_back (&bus.AddLoudspeaker (100000 + s));
    LogCapture log;

    EXPECT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (Table (*bus.engine).size(), 123u);
    EXPECT_EQ (speakers[122]->GetBusAddress(), 124);
    EXPECT_EQ (speakers[123]->GetBusAddress(), 0);
    EXPECT_EQ (CountRequests (bus, "FF FE"), 124) << "one broadcast per device and the one that found no room";

    bus.network.ClearLogs();
    EXPECT_FALSE (bus.engine->AssignAddresses());
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { "FF FE" });
    EXPECT_EQ (log.Lines().size(), 1);
    EXPECT_TRUE (log.Contains ("no free bus address left for device 100124"));

    // Room again: the waiting device is taken on the next pass.
    speakers[0]->silent = true;
    // The silenced loudspeaker held address 2, so this ping pass frees exactly that one.
    bus.engine->PingAll();
    EXPECT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (speakers[123]->GetBusAddress(), 2);
}

TEST_F (Discovery, DuplicateSerialsStayOnTheBus)
{
    // Unaddressed together: both take the address offered to that serial.
    auto& a = bus.AddLoudspeaker (61);
    // An address request names its target by serial alone, so two devices with the same serial
    // both accept it and share one table entry.
    auto& b = bus.AddLoudspeaker (61);
    EXPECT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (a.GetBusAddress(), 2);
    EXPECT_EQ (b.GetBusAddress(), 2);
    EXPECT_EQ (Table (*bus.engine), (Entries { { 2, 61u } }));

    // A twin that joins later gets an address of its own, and the log says so.
    LogCapture log;
    // The first two still answer at address 2, so that entry stays and the newcomer is recorded
    // beside it under the same serial.
    auto& late = bus.AddLoudspeaker (61);
    EXPECT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (late.GetBusAddress(), 3);
    EXPECT_EQ (Table (*bus.engine), (Entries { { 2, 61u }, { 3, 61u } }));
    EXPECT_TRUE (log.Contains ("serial 61 is already at address 2"));
    EXPECT_FALSE (bus.engine->AssignAddresses());
}

TEST_F (Discovery, ADeviceBackWithoutItsAddressKeepsNoOldEntry)
{
    auto& device = bus.AddLoudspeaker (81);
    EXPECT_TRUE (bus.engine->AssignAddresses());
    ASSERT_EQ (device.GetBusAddress(), 2);

    // Pulled out and plugged in again: it has lost its address and answers
    // the search; nobody answers at its old one any more.
    device.SetBusAddress (0);
    LogCapture log;
    EXPECT_TRUE (bus.engine->AssignAddresses());
    EXPECT_EQ (device.GetBusAddress(), 3);
    // Nobody answers at 2, so the old entry goes. If it stayed, a lookup by serial could pick the
    // dead address.
    EXPECT_EQ (Table (*bus.engine), (Entries { { 3, 81u } }));
    EXPECT_TRUE (log.Contains ("device 81 lost its address 2 and is now at 3"));

    // Identity requests go where it is.
    kesKNetEngine::NodeIdentity identity;
    EXPECT_TRUE (bus.engine->QueryNodeInfo (81, identity));
    EXPECT_EQ (identity.model, "K203A");
}

// The faulty loudspeaker joins first and therefore answers first; the pass must get beyond it to
// reach the other one.
TEST_F (Discovery, FaultyDeviceDoesNotHideTheOthersForever)
{
    auto& bad = bus.AddLoudspeaker (71);
    bad.faults.neverAcknowledgesAddress = true;
    auto& good = bus.AddLoudspeaker (72);

    EXPECT_TRUE (bus.engine->AssignAddresses()) << "the faulty device answers first, the other one between its answers";
    EXPECT_NE (good.GetBusAddress(), 0);
    EXPECT_EQ (bad.GetBusAddress(), 0);
    // The fault text meant for the user is kept apart from the log and describes the latest pass,
    // so it disappears once the device is silent.
    EXPECT_EQ (bus.engine->GetDeviceFault(), "Device 71 does not take its bus address");

    bad.silent = true;   // taken off the bus
    EXPECT_FALSE (bus.engine->AssignAddresses());
    EXPECT_TRUE (bus.engine->GetDeviceFault().isEmpty()) << "the fault goes with the device";
}

// One misbehaving device among four loudspeakers, wherever it sits on the
// bus: every well-behaved one is found in one pass, and the user is told.
struct MisbehaviourCase
{
    const char* name;
    std::function<void (VirtualLoudspeaker&)> spoil;
    // Whether the spoiled loudspeaker still gets a table entry, which makes four entries instead
    // of three.
    bool badOneFound;
    const char* faultText;
};

// Pairs each misbehaviour with each of the four positions, since the place on the bus decides who
// answers the broadcast first.
class OneMisbehavingDevice : public Discovery, public ::testing::WithParamInterface<std::tuple<MisbehaviourCase, int>> {};

TEST_P (OneMisbehavingDevice, EveryWellBehavedLoudspeakerIsFound)
{
    const auto& [c, badIndex] = GetParam();
    std::vector<VirtualLoudspeaker*> speakers;
    for (uint32_t i = 0; i < 4; ++i)
        speakers.push_back (&bus.AddLoudspeaker (2000101 + i));
    c.spoil (*speakers[(size_t) badIndex]);
    LogCapture log;

    EXPECT_TRUE (bus.engine->AssignAddresses());
    for (int i = 0; i < 4; ++i)
    {
        if (i == badIndex)
            continue;
        EXPECT_NE (speakers[(size_t) i]->GetBusAddress(), 0) << "loudspeaker " << i;
    }
    EXPECT_EQ ((int) Table (*bus.engine).size(), c.badOneFound ? 4 : 3);
    EXPECT_TRUE (bus.engine->GetDeviceFault().contains (c.faultText)) << bus.engine->GetDeviceFault();
    EXPECT_LT (bus.clock.NowMs(), 1000.0);

    // A lasting fault: the next passes find nothing new, keep telling the
    // user, and log it no more.
    const auto lines = log.Lines().size();
    EXPECT_FALSE (bus.engine->AssignAddresses());
    EXPECT_FALSE (bus.engine->AssignAddresses());
    EXPECT_TRUE (bus.engine->GetDeviceFault().contains (c.faultText));
    EXPECT_EQ (log.Lines().size(), lines);
}

const MisbehaviourCase kMisbehaviours[] = {
    { "NeverTakesItsAddress", [] (VirtualLoudspeaker& s) { s.faults.neverAcknowledgesAddress = true; }, false, "does not take its bus address" },
    { "AnswersAfterTakingIt", [] (VirtualLoudspeaker& s) { s.faults.answersIdentityBroadcastForever = true; }, true, "keeps answering" },
    { "ShortIdentityReply", [] (VirtualLoudspeaker& s) { s.faults.shortIdentityBroadcastReply = true; }, false, "without its serial" },
};

INSTANTIATE_TEST_SUITE_P (Devices, OneMisbehavingDevice,
                          ::testing::Combine (::testing::ValuesIn (kMisbehaviours), ::testing::Values (0, 1, 2, 3)),
                          [] (const auto& info)
                          {
                              // Builds names such as ShortIdentityReplyAt2, which show the fault
                              // and the position when a run fails.
                              return std::string (std::get<0> (info.param).name) + "At" + std::to_string (std::get<1> (info.param));
                          });

// The link dies after the broadcast and the first address request, so the log ends there: no
// retry, and no search for the second loudspeaker.
TEST_F (Discovery, AdapterUnpluggedMidPassEndsIt)
{
    bus.AddLoudspeaker (81);
    bus.AddLoudspeaker (82);
    bus.network.faults.unplugAfterFrames = 2;   // the address request reaches the bus, its reply is lost
    EXPECT_FALSE (bus.engine->AssignAddresses());
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "FF FE", "F0 02 00 00 51 02" }));
    EXPECT_TRUE (Table (*bus.engine).empty()) << "an unacknowledged address is not recorded";
}

} // namespace
