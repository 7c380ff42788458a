// The end with a page's edits dropped: each loudspeaker gets back only the
// requests in which the setup put back differs from what the page sent it,
// and ends playing the file's settings, family by family. The truth is the
// loudspeaker itself: what it was sent when the file's settings went to it
// whole (the requests the edit touches, as the bus carried them), and the
// settings it held then.

#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualAesEbuDev.h"
#include "sim/VirtualGen1Monitor.h"
#include "sim/VirtualSubwooferGen1.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
using Head = std::vector<uint8_t>;   // command and leading payload bytes of a request

// Snapshot of what the loudspeaker plays and keeps now; the function it
// gives tells whether it still holds exactly that.
using Snapshot = std::function<bool()> (*) (VirtualLoudspeaker&);

template <typename Device>
std::function<bool()> Holds (VirtualLoudspeaker& speaker)
{
    auto& device = dynamic_cast<Device&> (speaker);
    return [&device, held = device.Live()] { return device.Live() == held; };
}

struct Case
{
    const char* name;
    const char* loudspeaker;                  // its scenario entry
    std::function<void (DeviceModel&)> edit;  // what the page changes, stored and sent
    std::vector<Head> touched;                // the requests that carry it
    Snapshot snapshot;
};

const Case kCases[] = {
    { "TwowayGen2Delay", R"({ "model": "K203A", "type": "2", "serial": 2000101 })",
      [] (DeviceModel& m) { m.SetDelay (3.0, false); }, { { 0x10, 0x02, 0x00 } }, &Holds<VirtualTwowayGen2> },
    { "TwowayGen2NotchGain", R"({ "model": "K203A", "type": "2", "serial": 2000101 })",
      [] (DeviceModel& m) { float f = 1000.0f, g = -6.0f, q = 2.0f; m.SetNotch (2, f, g, q, false); },
      { { 0x10, 0x0E, 0x06 } }, &Holds<VirtualTwowayGen2> },
    { "TwowayGen2Crossover", R"({ "model": "K203A", "type": "2", "serial": 2000101 })",
      [] (DeviceModel& m) { m.SetCrossover (120, false); }, { { 0x3B, 0x00 } }, &Holds<VirtualTwowayGen2> },
    { "TwowayGen2DelayAndNotch", R"({ "model": "K203A", "type": "2", "serial": 2000101 })",
      [] (DeviceModel& m) { float f = 250.0f, g = -3.0f, q = 4.0f; m.SetNotch (9, f, g, q, false); m.SetDelay (1.5, false); },
      { { 0x10, 0x02, 0x00 }, { 0x10, 0x0E, 0x0D } }, &Holds<VirtualTwowayGen2> },
    { "TwowayGen2Unchanged", R"({ "model": "K203A", "type": "2", "serial": 2000101 })",
      [] (DeviceModel& m) { m.SetDelay (m.GetDelay(), false); }, {}, &Holds<VirtualTwowayGen2> },
    { "ThreewayGen2HighShelf",
      R"({ "model": "K207A", "type": "3", "serial": 3000101, "microVersion": "1.18.5.4311", "dspVersion": "4311" })",
      [] (DeviceModel& m) { float f = 6000.0f, g = 2.0f; m.SetHighShelf (0, f, g, false); },
      { { 0x10, 0x0E, 0x02 } }, &Holds<VirtualThreewayGen2> },
    { "SubwooferGen2Delay",
      R"({ "model": "K226A", "type": "1", "serial": 2500201, "hardwareVersion": "0.1.0", "microVersion": "1.3.2.2790", "dspVersion": "2790" })",
      [] (DeviceModel& m) { m.SetDelay (2.0, false); }, { { 0x10, 0x02, 0x00 } }, &Holds<VirtualSubwooferGen2> },
    { "SubwooferGen1Notch", R"({ "model": "K232A", "type": "1", "serial": 2300101, "generation": 1 })",
      [] (DeviceModel& m) { float f = 50.0f, g = -6.0f, q = 2.0f; m.SetNotch (0, f, g, q, false); },
      { { 0x10, 0x05, 0x01 } }, &Holds<VirtualSubwooferGen1> },
    { "Gen1MonitorDelay",
      R"({ "model": "K214A", "type": "3", "serial": 2140101, "hardwareVersion": "0010", "microVersion": "0300", "dspVersion": "0301" })",
      [] (DeviceModel& m) { m.SetDelay (2.0, false); }, { { 0x10, 0x02, 0x00 } }, &Holds<VirtualGen1Monitor> },
    { "WooferExtensionLowShelf", R"({ "model": "K236A", "type": "4", "serial": 3600101 })",
      [] (DeviceModel& m) { float f = 100.0f, g = -3.0f; m.SetLowShelf (0, f, g, false); },
      { { 0x10, 0x0E, 0x00 } }, &Holds<VirtualWooferExtensionGen2> },
    { "AesEbuChannels", R"({ "model": "K240A", "type": "9", "serial": 4000101 })",
      [] (DeviceModel& m) { m.SetAesChannels (1, 2, 0, 0, true, false); }, { { 0x40 } }, &Holds<VirtualAesEbuDev> },
};

// One loudspeaker of the family, placed and playing in the group of the
// user's setup file; the program started again on that file, which sends
// it the file's settings, and the main page's states taken.
struct FamilyRoom
{
    SimController sim { false };
    VirtualLoudspeaker* speaker = nullptr;
    juce::File file;

    explicit FamilyRoom (const char* loudspeaker)
    {
        const auto scenario = juce::String (R"({ "loudspeakers": [ )") + loudspeaker + " ] }";
        EXPECT_EQ (SimulatedScenario::LoadFromText (scenario, sim.network), "");
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d))
                speaker = s;
        sim->Initialise ("4.1.0");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        {
            auto hold = sim->HoldSetup();
            for (auto node : hold->Nodes())
            {
                node->SetLayoutPosition (hold->GetGridSize(), 1, 0, 0, true);
                if (auto* model = node->GetDeviceModel())
                    model->SetGroupOn (true);
            }
            hold->RenameActiveGroup ("Room");
            hold->MarkActiveGroupDefined();
        }
        const juce::File folder (sim->GetSetupFilesDir());
        folder.createDirectory();
        file = folder.getChildFile ("Room.kjv");
        EXPECT_TRUE (sim->WriteSetup (file.getFullPathName(), false));

        sim.controller.reset();
        sim.settings.setValue ("lastUsedSetup", file.getFullPathName());
        sim.controller = sim.MakeController();
        sim->Initialise ("4.1.0");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        std::optional<bool> reset;
        sim->RequestResetNodeStates (sim->CurrentSetupId(), [&] (bool r) { reset = r; });
        EXPECT_TRUE (PumpUntilTrue ([&] { return reset.has_value(); }, "the main page's states"));
    }

    void Settle() { ASSERT_TRUE (AllSent (*sim)); }

    size_t Mark() const { return sim.network.GetRequestLog().size(); }

    // What the loudspeaker was sent from the mark on: command and payload,
    // broadcasts left out.
    std::vector<Head> SentSince (size_t mark) const
    {
        std::vector<Head> sent;
        const auto log = sim.network.GetRequestLog();
        for (size_t i = mark; i < log.size(); ++i)
        {
            const auto& r = log[i].request;
            if (r.address != speaker->GetBusAddress())
                continue;
            Head bytes { r.command };
            bytes.insert (bytes.end(), r.payload.begin(), r.payload.end());
            sent.push_back (bytes);
        }
        return sent;
    }
};

class ConfirmedSendBack : public ::testing::TestWithParam<Case> {};

TEST_P (ConfirmedSendBack, TheLoudspeakerGetsOnlyWhatDiffersAndEndsWithTheFilesSettings)
{
    const auto& c = GetParam();
    FamilyRoom room (c.loudspeaker);
    ASSERT_NE (room.speaker, nullptr);
    ASSERT_NE (room.speaker->GetBusAddress(), 0) << "the loudspeaker was found";
    auto& sim = room.sim;
    const auto serial = room.speaker->GetSerial();
    auto onMember = [&] (std::function<void (DeviceModel&)> change)
    {
        sim->RequestSetupChange ([serial, change] (SystemSetup& s)
        {
            for (auto* member : s.GetActiveGroup()->Members())
                if (member->GetSerial() == (int64_t) serial)
                    change (*member);
        });
        room.Settle();
    };

    // The file's settings, whole, as binding sends them (the settings, then
    // the input): what the loudspeaker holds then, and the requests that
    // carried what the page is about to change.
    auto mark = room.Mark();
    onMember ([] (DeviceModel& m)
    {
        m.SendAllSettings();
        m.SetInput (m.GetInput(), false, false, true, true);
    });
    const auto whole = room.SentSince (mark);
    std::vector<std::string> expected;
    for (auto& request : whole)
        for (auto& head : c.touched)
            if (request.size() >= head.size() && std::equal (head.begin(), head.end(), request.begin()))
                expected.push_back (ToHex (request));
    ASSERT_EQ (expected.empty(), c.touched.empty()) << "a whole send carries every setting";
    const auto holdsTheFilesSettings = c.snapshot (*room.speaker);

    // A page edits: what was confirmed is kept apart, the loudspeaker plays
    // the edit.
    sim->RequestHoldConfirmedSetup();
    onMember (c.edit);
    ASSERT_EQ (holdsTheFilesSettings(), c.touched.empty()) << "the edit reached the loudspeaker";

    LogCapture log;
    sim->BeginEnd();
    sim->StopNetworkService();
    mark = room.Mark();
    EXPECT_TRUE (sim->EndWithConfirmedSetup (juce::Time::getMillisecondCounterHiRes() + 60000.0, true));

    std::vector<std::string> sent;
    for (auto& request : room.SentSince (mark))
        sent.push_back (ToHex (request));
    EXPECT_EQ (sent, expected) << "only the requests that differ";
    EXPECT_TRUE (holdsTheFilesSettings()) << "the loudspeaker plays the file's settings";
    EXPECT_TRUE (log.Contains ("went back to 1 loudspeakers: 1 of them only what differed")) << log.Lines().joinIntoString ("\n");
    EXPECT_FALSE (log.Contains ("time ran out"));
}

INSTANTIATE_TEST_SUITE_P (Families, ConfirmedSendBack, ::testing::ValuesIn (kCases),
                          [] (const auto& info) { return std::string (info.param.name); });
}
