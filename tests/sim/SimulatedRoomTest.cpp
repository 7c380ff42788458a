// The simulated room: every loudspeaker plays into a room of its own, and the
// microphone's meters follow what it hears.
#include "sim/SimulatedRoom.h"

#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr double kRate = 48000.0;

// Sends one second of a sine of amplitude 1 through the shape and returns its peak in dB. As the
// input peaks at 0 dB, the result is the gain of the shape at that frequency.
double SineGainDb (const SimulatedRoom::Shape& shape, double hz)
{
    std::vector<float> s (48000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) std::sin (2.0 * M_PI * hz * (double) i / kRate);
    SimulatedRoom::Apply (shape, s, kRate);
    double peak = 0.0;
    // Only the second half is measured, so that the filters' settling at the start does not count
    // as gain.
    for (size_t i = s.size() / 2; i < s.size(); ++i)
        peak = std::max (peak, (double) std::abs (s[i]));
    return 20.0 * std::log10 (peak);
}

// The shape must follow from serial, position and family alone, so that a calibration can be
// repeated. Equal arguments give exactly equal frequencies, and changing just the position or just
// the serial gives another first mode.
TEST (SimulatedRoom, IsTheSameForTheSameLoudspeakerAndPositionAndDiffersOtherwise)
{
    using SimulatedRoom::Family;
    const auto a = SimulatedRoom::ShapeFor (2000101, 0, Family::monitor);
    const auto again = SimulatedRoom::ShapeFor (2000101, 0, Family::monitor);
    const auto moved = SimulatedRoom::ShapeFor (2000101, 1, Family::monitor);
    const auto other = SimulatedRoom::ShapeFor (2000102, 0, Family::monitor);

    // The counts are asserted, not just expected, because the code below indexes the modes of both
    // shapes by the size of the first.
    ASSERT_GE (a.modes.size(), 2u);
    ASSERT_LE (a.modes.size(), 3u);
    ASSERT_EQ (a.modes.size(), again.modes.size());
    for (size_t i = 0; i < a.modes.size(); ++i)
    {
        EXPECT_EQ (a.modes[i].frequencyHz, again.modes[i].frequencyHz);
        EXPECT_GE (a.modes[i].frequencyHz, 35.0);
        EXPECT_LE (a.modes[i].frequencyHz, 235.0);
    }
    EXPECT_NE (a.modes[0].frequencyHz, moved.modes[0].frequencyHz);
    EXPECT_NE (a.modes[0].frequencyHz, other.modes[0].frequencyHz);
}

TEST (SimulatedRoom, EachFamilyPlaysItsBandAndTheModesShowAtTheirFrequency)
{
    using SimulatedRoom::Family;
    const auto monitor = SimulatedRoom::ShapeFor (7, 0, Family::monitor);
    const auto sub = SimulatedRoom::ShapeFor (7, 0, Family::subwoofer);
    // The modes are removed from a copy, so that a resonance near a test frequency cannot hide
    // what the band limits do by themselves.
    SimulatedRoom::Shape bandOnly = monitor;
    bandOnly.modes.clear();
    SimulatedRoom::Shape subBand = sub;
    subBand.modes.clear();

    EXPECT_NEAR (SineGainDb (bandOnly, 1000.0), 0.0, 0.5);
    EXPECT_LT (SineGainDb (bandOnly, 15.0), -12.0) << "below a monitor's band";
    EXPECT_NEAR (SineGainDb (subBand, 60.0), 0.0, 1.5);
    EXPECT_LT (SineGainDb (subBand, 2000.0), -40.0) << "above a subwoofer's band";

    // A shape with no family set passes everything, which leaves one mode of 8 dB at 80 Hz to
    // measure. It must show in full there and be gone at 2 kHz.
    SimulatedRoom::Shape oneMode;
    oneMode.modes.push_back ({ 80.0, 8.0, 5.0 });
    EXPECT_NEAR (SineGainDb (oneMode, 80.0), 8.0, 0.5);
    EXPECT_NEAR (SineGainDb (oneMode, 2000.0), 0.0, 0.5);
}

// A bus with the microphone in the simulated room and one loudspeaker at address 2. Background
// noise at -75 dBFS keeps the meters from reading complete silence, and the master level starts at
// 0 dB.
class RoomRecording : public ::testing::Test
{
protected:
    SimBus bus;
    VirtualLoudspeaker* speaker = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        bus.adapter.microphone.room = true;
        bus.adapter.microphone.noiseDbFs = -75.0;
        speaker = &bus.AddLoudspeaker (2000101, "K203A", true, 0x02);
        speaker->acoustics.captureReports = 7342;
        bus.engine->SetMasterVolume (0.0f);
    }

    // Makes a new recording at each call, so that changes to the loudspeaker or the master level
    // since the last one are heard. The mean is fetched only because the engine returns both
    // values together.
    double PeakDb()
    {
        KNetMessage message;
        bus.Capture (0x02, message);
        double peak = 0, mean = 0;
        bus.engine->GetCaptureLevels (peak, mean);
        return peak;
    }
};

// The two changes add up: 10 dB less sensitivity, then 10 dB less master level on top, which is
// why the second check expects base - 20. The tolerance of 1 dB leaves room for the noise and the
// engine's rounding.
TEST_F (RoomRecording, FollowsTheLoudspeakersSensitivityAndTheMasterLevel)
{
    const double base = PeakDb();
    EXPECT_GT (base, -55.0);
    EXPECT_LE (base, -5.0);

    speaker->acoustics.sensitivityDb -= 10.0;
    EXPECT_NEAR (PeakDb(), base - 10.0, 1.0);

    bus.engine->SetMasterVolume (-10.0f);
    EXPECT_NEAR (PeakDb(), base - 20.0, 1.0);
}

TEST_F (RoomRecording, TheMetersHearTheLoudspeakerWhilePlayingAndTheNoiseAfterwards)
{
    // The meters are taken when the adapter answers a ping.
    auto pingAt = [this] (double nowMs) {
        bus.clock.AdvanceTo (nowMs);
        KNetRequestFrame ping { VirtualTqxAdapter::kAddress, VirtualTqxAdapter::kPingCommand, {} };
        EXPECT_TRUE (bus.adapter.HandleRequest (ping, bus.network).has_value());
    };

    pingAt (0.0);
    EXPECT_EQ (bus.adapter.microphone.rmsRaw, VirtualTqxAdapter::RawForDbFs (-75.0));
    // With noise alone the peak meter stands 11 dB above the mean: -64 against -75 dBFS.
    EXPECT_EQ (bus.adapter.microphone.peakRaw, VirtualTqxAdapter::RawForDbFs (-64.0));

    const double peak = PeakDb();
    const double playedUntil = bus.adapter.GetSoundUntilMs();
    ASSERT_GT (playedUntil, 7000.0) << "7342 reports of 1 ms";

    // Three seconds before the end the sound is surely still playing. The time is passed straight
    // to the meters, so the clock need not be set to a moment within the recording.
    bus.adapter.UpdateMetersForRoom (playedUntil - 3000.0);
    // The raw meter value is a fraction of 2^31, so dividing by 2147483648 gives the level in
    // dBFS. It has to agree with the peak that the engine worked out from the recording itself.
    EXPECT_NEAR (20.0 * std::log10 (bus.adapter.microphone.peakRaw / 2147483648.0), peak, 1.0);
    EXPECT_GT (bus.adapter.microphone.rmsRaw, VirtualTqxAdapter::RawForDbFs (-60.0));

    // One millisecond past the end is enough for the meters to fall back to the noise.
    pingAt (playedUntil + 1.0);
    EXPECT_EQ (bus.adapter.microphone.rmsRaw, VirtualTqxAdapter::RawForDbFs (-75.0)) << "silent again";
}

}

#include "sim/SimulatedScenario.h"

namespace
{

TEST (RoomScenarios, PutTheMicrophoneInTheRoomWithFullLengthCaptures)
{
    const juce::File scenarios (TQX_SCENARIO_DIR);
    for (auto* name : { "room-calibration.json", "room-calibration-quiet.json" })
    {
        // The clock is declared before the network that is built on it, so it is destroyed after
        // it.
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile (name), network), "") << name;
        int loudspeakers = 0;
        for (auto* device : network.GetDevices())
        {
            if (auto* adapter = dynamic_cast<VirtualTqxAdapter*> (device))
            {
                EXPECT_TRUE (adapter->microphone.room);
                EXPECT_EQ (adapter->microphone.noiseDbFs, -75.0);
            }
            if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device))
            {
                ++loudspeakers;
                EXPECT_EQ (speaker->acoustics.captureReports, 7342);
                // Only the quiet file has a weak loudspeaker, serial 2000103. Comparing the two
                // conditions checks both directions: that one must lie below 70 dB, and the others
                // must not.
                const bool quietCentre = juce::String (name).contains ("quiet") && speaker->GetSerial() == 2000103;
                EXPECT_EQ (speaker->acoustics.sensitivityDb < 70.0, quietCentre) << name << " " << speaker->GetSerial();
            }
        }
        EXPECT_EQ (loudspeakers, 4);
    }
}

}

#include "sim/SimulatedMicrophonePlacement.h"

namespace
{

// The room scenario lists three listening positions; carried to each, the
// microphone hears the room of that position and every loudspeaker from the
// distance the file gives for it there. Past the list it stays at the last.
TEST (RoomScenarios, TheMicrophoneMovesToTheListedPositions)
{
    VirtualClock clock;
    SimulatedKNetNetwork network { clock };
    ASSERT_EQ (SimulatedScenario::Load (juce::File (TQX_SCENARIO_DIR).getChildFile ("room-calibration.json"), network), "");
    auto* adapter = SimulatedMicrophonePlacement::FindAdapter (network);
    ASSERT_NE (adapter, nullptr);
    ASSERT_EQ (adapter->microphone.positions.size(), 3u);

    struct Case
    {
        int askedFor, standsAt;
        double left, right, centre, subwoofer;
    };
    // Positions count from 0, so 5 is past the list of three and ends at 2, with the same
    // distances as asking for 2. The last case goes back to 0 and shows that the first distances
    // return after the moves.
    const Case cases[] = {
        { 1, 1, 2.164, 2.513, 2.121, 2.685 },
        { 2, 2, 2.044, 2.095, 1.8, 2.309 },
        { 5, 2, 2.044, 2.095, 1.8, 2.309 },
        { 0, 0, 2.3, 2.35, 2.1, 2.6 },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (SimulatedMicrophonePlacement::MoveTo (network, *adapter, c.askedFor));
        EXPECT_EQ (adapter->microphone.position, c.standsAt);
        for (auto* device : network.GetDevices())
            if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device))
            {
                const auto serial = speaker->GetSerial();
                // The three named serials are left, right and centre; what remains of the
                // scenario's loudspeakers is the subwoofer.
                const double expected = serial == 2000101 ? c.left : serial == 2000102 ? c.right : serial == 2000103 ? c.centre : c.subwoofer;
                EXPECT_DOUBLE_EQ (speaker->acoustics.distanceM, expected) << "position " << c.askedFor << ", " << serial;
            }
    }
}

TEST (RoomScenarios, AMicrophoneWithoutListedPositionsStaysWhereItIs)
{
    VirtualClock clock;
    SimulatedKNetNetwork network { clock };
    ASSERT_EQ (SimulatedScenario::Load (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.json"), network), "");
    auto* adapter = SimulatedMicrophonePlacement::FindAdapter (network);
    ASSERT_NE (adapter, nullptr);
    std::vector<double> before;
    for (auto* device : network.GetDevices())
        if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device))
            before.push_back (speaker->acoustics.distanceM);

    // The refused move is reported by the return value, and position and distances stay untouched.
    EXPECT_FALSE (SimulatedMicrophonePlacement::MoveTo (network, *adapter, 1));
    EXPECT_EQ (adapter->microphone.position, 0);
    size_t i = 0;
    // Matching by a running index relies on the network listing its devices in the same order as
    // in the loop that filled before.
    for (auto* device : network.GetDevices())
        if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device))
            EXPECT_EQ (speaker->acoustics.distanceM, before[i++]);
}

}
