// What a page reads of the adapter is what the simulated adapter has: its
// microphone and serial, a wired potentiometer, and the adapter's news.
#include "controller/ControllerTestSupport.h"
#include "network/ReplyMatcher.h"

namespace
{
struct AdapterCase
{
    const char* label;
    bool microphone;
    bool potentiometer;
    const char* serial;
};

class AdapterStateRead : public ::testing::TestWithParam<AdapterCase> {};

TEST_P (AdapterStateRead, IsWhatTheAdapterHas)
{
    const auto& c = GetParam();
    SimController sim;
    sim.adapter.microphone.present = c.microphone;
    sim.adapter.microphone.serial = c.serial;
    sim.adapter.potentiometer.present = c.potentiometer;
    sim.TicksThroughDiscovery();

    const auto state = (*sim).GetAdapterState();
    EXPECT_TRUE (state.present);
    EXPECT_TRUE (state.online);
    EXPECT_EQ (state.microphone, c.microphone);
    EXPECT_EQ (state.potentiometer, c.potentiometer);
    EXPECT_EQ (state.micSerial, juce::String (c.serial)) << "the serial the adapter holds, read when it came online";
    EXPECT_EQ (state.linkPace, AdapterState::LinkPace::quick);
    EXPECT_TRUE (state.deviceFault.isEmpty());

    const auto news = (*sim).GetAdapterNews();
    EXPECT_NE (news.microphonePresence, nullptr);
    EXPECT_NE (news.potentiometerPresence, nullptr);
    EXPECT_NE (news.potentiometerLevel, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Adapter, AdapterStateRead,
                          ::testing::Values (AdapterCase { "MicrophoneAndPotentiometer", true, true, "123456" },
                                             AdapterCase { "NeitherPlugged", false, false, "654321" }),
                          [] (const auto& info) { return std::string (info.param.label); });

TEST (AdapterStateRead, AnAdapterPulledOutIsOfflineAndNamesTheDefaultSerial)
{
    SimController sim;
    sim.adapter.microphone.serial = "123456";
    sim.TicksThroughDiscovery();
    ASSERT_EQ ((*sim).GetAdapterState().micSerial, "123456");

    sim.network.faults.unplugged = true;
    sim.adapter.microphone.present = false;
    sim.Ticks (3);
    const auto state = (*sim).GetAdapterState();
    EXPECT_FALSE (state.online);
    EXPECT_FALSE (state.microphone);
    EXPECT_EQ (state.micSerial, juce::String (AdapterDevice::kDefaultMicSerial)) << "no serial is read from an adapter gone";
}
}

namespace
{
// What the adapter's call-out shows, read as values: the sim's identity,
// meters, potentiometer and last remote command. The image built into the
// program is build 4167.
struct CallOutCase
{
    const char* label;
    int build;
    const char* softwareVersion;
    int firmwareCheck;
    double rmsDbFs;
    double peakDbFs;
    double potentiometerDb;
    float potentiometerShown;   // the 0.5 dB step at or below the knob
    VirtualTqxAdapter::Remote remote;
    const char* lastEvent;
};

void PrintTo (const CallOutCase& c, std::ostream* os) { *os << c.label; }

class AdapterStateCallOut : public ::testing::TestWithParam<CallOutCase> {};

TEST_P (AdapterStateCallOut, IsWhatTheAdapterReports)
{
    const auto& c = GetParam();
    SimController sim;
    sim.adapter.firmwareBuild = c.build;
    sim.adapter.softwareVersion = c.softwareVersion;
    sim.adapter.microphone.present = true;
    sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (c.rmsDbFs);
    sim.adapter.microphone.peakRaw = VirtualTqxAdapter::RawForDbFs (c.peakDbFs);
    sim.adapter.potentiometer.present = true;
    sim.adapter.potentiometer.levelDb = c.potentiometerDb;
    sim.TicksThroughDiscovery();

    auto state = (*sim).GetAdapterState();
    EXPECT_EQ (state.lastEvent, "-") << "no command yet";

    sim.adapter.SendRemote (c.remote);
    for (int tick = 0; tick < 10 && state.lastEvent != c.lastEvent; ++tick)
    {
        sim.Tick();
        state = (*sim).GetAdapterState();
    }

    const auto build = juce::String (c.build);
    EXPECT_EQ (state.name, "TQX Adapter");
    // Model, type, hardware, microcontroller version and build.
    EXPECT_EQ (state.firmware, "TQX Adapter T 0.0.0 " + juce::String (c.softwareVersion) + "." + build + " " + build);
    EXPECT_EQ (state.firmwareCheck, c.firmwareCheck);
    EXPECT_EQ (state.micRmsLevel, (int) c.rmsDbFs);
    EXPECT_EQ (state.micPeakLevel, (int) c.peakDbFs);
    EXPECT_TRUE (state.potentiometer);
    EXPECT_FLOAT_EQ (state.potentiometerLevel, c.potentiometerShown);
    EXPECT_EQ (state.lastEvent, c.lastEvent);
    EXPECT_FALSE (state.linkTooSlowFault);
}

using Remote = VirtualTqxAdapter::Remote;
INSTANTIATE_TEST_SUITE_P (
    Adapter, AdapterStateCallOut,
    ::testing::Values (
        CallOutCase { "OlderThanTheImage", 4166, "1.2.1", 1, -12.0412, -6.0206, -20.3, -20.5f, Remote::groupUp, "ChangeGroup (+)" },
        CallOutCase { "RunsTheImage", 4167, "1.2.1", 0, -30.5, -20.2, -35.0, -35.0f, Remote::groupDown, "ChangeGroup (-)" },
        CallOutCase { "NewerThanTheImage", 4200, "1.3.0", -1, -40.0, -33.0, 0.0, 0.0f, Remote::groupUp, "ChangeGroup (+)" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (AdapterStateCallOut, WithoutAnAdapterThereIsNothingToNameOrUpdate)
{
    SimController sim;
    sim.network.faults.adaptersEnumerated = 0;
    sim.TicksThroughDiscovery();
    const auto state = (*sim).GetAdapterState();
    EXPECT_FALSE (state.online);
    EXPECT_EQ (state.firmwareCheck, -1);
    EXPECT_FALSE (state.linkTooSlowFault);
}

// A link slower than the bus master's longest wait for a reply: the fault
// the page shows is the link's, not a device's.
TEST (AdapterStateCallOut, ALinkTooSlowIsTheLinksFault)
{
    SimController sim;
    sim.AddLoudspeaker (2000101);
    sim.network.linkLatencyMs = ReplyMatcher::kLongestWaitMs + 500.0;
    // The bus master's searches for up to a minute of the link's time, the
    // test's own as the bus side (an adapter whose replies all come too
    // late never lets the service's pass search).
    ThreadRules::BusSide searches;
    auto& engine = *(*sim).GetEngine();
    engine.CheckAdapter();
    auto state = (*sim).GetAdapterState();
    while (! state.linkTooSlowFault && sim.clock.NowMs() < 60000.0)
    {
        engine.ScanNetwork();
        engine.PingAll();
        state = (*sim).GetAdapterState();
    }
    EXPECT_TRUE (state.linkTooSlowFault) << state.deviceFault;
    EXPECT_FALSE (state.deviceFault.isEmpty());
    EXPECT_EQ (state.linkPace, AdapterState::LinkPace::tooSlow);
}

// The microphone's serial goes into the adapter, which keeps it by a
// commit; the page then reads the serial the adapter holds.
TEST (AdapterWrites, TheMicrophonesSerial)
{
    SimController sim;
    sim.adapter.microphone.serial = "123456";
    sim.TicksThroughDiscovery();
    const int commits = sim.adapter.settingsCommits;

    EXPECT_TRUE (sim->WriteMicrophoneSerial ("M40999"));
    EXPECT_EQ (sim.adapter.microphone.serial, "M40999");
    EXPECT_EQ (sim.adapter.settingsCommits, commits + 1);
    EXPECT_EQ ((*sim).GetAdapterState().micSerial, "M40999");

    // Not six characters: nothing is sent, nothing changes.
    sim.network.ClearLogs();
    EXPECT_FALSE (sim->WriteMicrophoneSerial ("M4099"));
    EXPECT_EQ (sim.adapter.microphone.serial, "M40999");
    EXPECT_EQ (sim.CountRequests ("01 51"), 0);

    // An adapter pulled out takes nothing.
    sim.network.faults.unplugged = true;
    sim.Ticks (3);
    EXPECT_FALSE (sim->WriteMicrophoneSerial ("M41000"));
    EXPECT_EQ (sim.adapter.microphone.serial, "M40999");
}
}
