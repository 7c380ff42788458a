// What a page reads of the adapter is what the simulated adapter has: its
// microphone and serial, a wired potentiometer, and the adapter's news.
#include "controller/ControllerTestSupport.h"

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
