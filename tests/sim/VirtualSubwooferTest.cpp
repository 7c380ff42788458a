// The simulated subwoofers sound like subwoofers: they play the bass below
// their crossover, after their delay, and their phase against a monitor at
// the crossover is something an alignment can find. The QJ subwoofer plays
// its monitors on the outputs a measurement names.
#include "../models/SubwooferTestSupport.h"

#include "sim/SimulatedScenario.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kSamples = 96000;
constexpr double kPi = 3.14159265358979323846;

// The recording of one measurement, without noise.
std::vector<float> Render (const VirtualLoudspeaker& speaker, const std::vector<uint8_t>& captureRequest = {})
{
    KNetRequestFrame request;
    if (! captureRequest.empty())
    {
        request.address = captureRequest[0];
        request.command = captureRequest[1];
        request.payload.assign (captureRequest.begin() + 2, captureRequest.end());
    }
    VirtualLoudspeaker::MeasurementSetup setup;
    setup.request = captureRequest.empty() ? nullptr : &request;
    setup.sampleCount = kSamples;
    setup.sampleRate = kRate;
    return speaker.RenderMeasurement (setup);
}

int Onset (const std::vector<float>& signal, float threshold)
{
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::fabs (signal[i]) > threshold)
            return (int) i;
    return -1;
}

double Peak (const std::vector<float>& signal)
{
    float peak = 0.0f;
    for (float s : signal)
        peak = std::max (peak, std::fabs (s));
    return 20.0 * std::log10 (peak);
}

// RMS of the part of the sweep that plays between two frequencies. The
// sweep is exponential from 20 Hz to 20 kHz over the recording less its
// lead-in (the travel time and 10 ms) and its 100 ms tail.
double BandDb (const std::vector<float>& signal, double distanceM, double fromHz, double toHz)
{
    const double start = (distanceM / 343.0 + 0.010) * kRate;
    const double length = kSamples - std::lround (start) - 0.100 * kRate;
    auto at = [&] (double hz) { return (size_t) (start + length * std::log (hz / 20.0) / std::log (1000.0)); };
    double sum = 0.0;
    const size_t a = at (fromHz), b = at (toHz);
    for (size_t i = a; i < b; ++i)
        sum += (double) signal[i] * signal[i];
    return 10.0 * std::log10 (sum / (double) (b - a));
}

// ---- scenario files --------------------------------------------------------------------

TEST (VirtualSubwoofers, ScenarioFilesMakeTheFamilysDeviceForEachModelText)
{
    SimBus bus;
    const auto error = SimulatedScenario::LoadFromText (R"({ "loudspeakers": [
        { "model": "K233A", "type": "1", "serial": 2500001, "generation": 1 },
        { "model": "QJK235A", "type": "1", "serial": 2500002, "generation": 1 },
        { "model": "K226A", "type": "1", "serial": 2500003 },
        { "model": "K230A", "type": "1", "serial": 2500004 } ] })", bus.network);
    ASSERT_EQ (error, "");
    std::vector<std::string> kinds;
    for (auto* d : bus.network.GetDevices())
    {
        if (dynamic_cast<VirtualQJSubwoofer*> (d) != nullptr)
            kinds.push_back ("QJ");
        else if (dynamic_cast<VirtualSubwooferGen1*> (d) != nullptr)
            kinds.push_back ("Gen1");
        else if (dynamic_cast<VirtualSubwooferGen2*> (d) != nullptr)
            kinds.push_back ("Gen2");
    }
    EXPECT_EQ (kinds, (std::vector<std::string> { "Gen1", "QJ", "Gen2", "Gen2" }));
}

TEST (VirtualSubwoofers, TheDemoSubwooferIsASecondGenerationSubwoofer)
{
    SimBus bus;
    const auto demo = juce::File (TQX_TEST_FIXTURES).getParentDirectory().getParentDirectory().getChildFile ("sim/scenarios/demo.json");
    ASSERT_EQ (SimulatedScenario::Load (demo, bus.network), "");
    int subwoofers = 0;
    for (auto* d : bus.network.GetDevices())
        if (auto* s = dynamic_cast<VirtualSubwooferGen2*> (d))
        {
            ++subwoofers;
            EXPECT_EQ (s->GetIdentity().model, "K226A");
        }
    EXPECT_EQ (subwoofers, 1);
}

// ---- what the microphone hears ----------------------------------------------------------

TEST (VirtualSubwoofers, PlaysTheBassBelowTheCrossoverItWasSent)
{
    OnlineSubwooferGen2 t;
    t.model.SetCrossover (120, false);
    const auto wide = Render (t.device);
    t.model.SetCrossover (50, false);
    const auto narrow = Render (t.device);
    const double d = t.device.acoustics.distanceM;

    // Bass passes, the treble of the sweep is gone.
    EXPECT_NEAR (BandDb (narrow, d, 25, 35), BandDb (wide, d, 25, 35), 1.5);
    EXPECT_LT (BandDb (narrow, d, 400, 800) - BandDb (narrow, d, 25, 35), -50.0);
    // An octave above the lower crossover the two differ by most of 24 dB.
    EXPECT_LT (BandDb (narrow, d, 95, 105) - BandDb (wide, d, 95, 105), -15.0);
}

TEST (VirtualSubwoofers, FirstGenerationPlaysFullBandAsA100HzCrossover)
{
    OnlineSubwooferGen1 t;
    t.model.SetCrossover (1, false);
    EXPECT_EQ (t.device.Live().crossoverHz, 100u);
    const auto recording = Render (t.device);
    const double d = t.device.acoustics.distanceM;
    EXPECT_NEAR (BandDb (recording, d, 95, 105) - BandDb (recording, d, 25, 35), -6.0, 1.5);
}

TEST (VirtualSubwoofers, NotchesAndLevelShapeTheRecording)
{
    // The crossover far up, so that only the notch and the level change the bass.
    OnlineSubwooferGen1 t;
    t.model.SetCrossover (2000, false);
    const double d = t.device.acoustics.distanceM;
    const auto before = Render (t.device);
    SetNotchTo (t.model, 0, 40.0f, -12.0f, 2.0f);
    t.model.SetLevel (-6.0, false);
    const auto after = Render (t.device);
    EXPECT_NEAR (BandDb (after, d, 39, 41) - BandDb (before, d, 39, 41), -18.0, 1.5);
    EXPECT_NEAR (BandDb (after, d, 300, 400) - BandDb (before, d, 300, 400), -6.0, 0.5);
}

TEST (VirtualSubwoofers, DelayAndPhaseArriveLater)
{
    struct Case
    {
        double delayMs;
        int phase;
        double expectedMs;
    };
    // A quarter period at 85 Hz is 2.94 ms.
    for (const auto& c : { Case { 20.0, 0, 20.0 }, Case { 0.0, 90, 2.94 }, Case { 10.0, -90, 18.82 } })
    {
        OnlineSubwooferGen2 t;
        const int plain = Onset (Render (t.device), 1e-4f);
        t.model.SetDelay (c.delayMs, false);
        t.model.SetPhase (c.phase, false);
        const int later = Onset (Render (t.device), 1e-4f);
        ASSERT_GT (plain, 0);
        EXPECT_NEAR ((later - plain) / 48.0, c.expectedMs, 0.05) << c.delayMs << " " << c.phase;
    }
}

// ---- phase alignment ----------------------------------------------------------------------

// A monitor at the given distance with the matching high-pass at the
// crossover, as loud at the microphone as the subwoofer at phase 0.
std::complex<double> MonitorTone (double distanceM, double hz, double magnitude)
{
    const auto highPass = VirtualSubwooferSound::ResponseAt (VirtualSubwooferSound::HighPassCrossover (hz, kRate), hz, kRate);
    return magnitude * highPass / std::abs (highPass) * VirtualSubwooferSound::DelayAt (distanceM / 343.0, hz);
}

// Sweeps the subwoofer's phase as the alignment does and answers the phase
// of the quietest sum, the best one (half a turn away) and the sum there
// against the loudest sum of the sweep, in dB.
struct Sweep
{
    int quietest = 0, best = 0;
    double bestBelowLoudestDb = 0, depthDb = 0;
};

Sweep SweepPhase (OnlineSubwooferGen2& t, double monitorDistanceM)
{
    constexpr double hz = 85.0;
    t.model.SetPhase (0, true);
    const auto monitor = MonitorTone (monitorDistanceM, hz, std::abs (t.device.ToneAtMicrophone (hz)));

    auto level = [&] (int p)
    {
        t.model.SetPhase (p, true);
        return 20.0 * std::log10 (std::abs (t.device.ToneAtMicrophone (hz) + monitor));
    };

    Sweep s;
    double quietest = HUGE_VAL, loudest = -HUGE_VAL;
    for (int p = -180; p <= 180; p += 15)
    {
        const double l = level (p);
        if (l < quietest)
            quietest = l, s.quietest = p;
        loudest = std::max (loudest, l);
    }
    s.best = s.quietest > 0 ? s.quietest - 180 : s.quietest + 180;
    s.bestBelowLoudestDb = loudest - level (s.best);
    s.depthDb = loudest - quietest;
    return s;
}

TEST (VirtualSubwoofers, ThePhaseSweepFindsWhereSubwooferAndMonitorAddUp)
{
    OnlineSubwooferGen2 t;
    t.device.acoustics.distanceM = 3.0;
    t.model.SetCrossover (85, false);

    const auto near = SweepPhase (t, 2.0);
    EXPECT_GT (near.depthDb, 15.0) << "at the wrong phase the two cancel";
    EXPECT_LT (near.bestBelowLoudestDb, 0.5) << "at the phase found they add up";

    // Half a metre more between subwoofer and monitor moves the answer by the
    // travel time: 360 degrees x 85 Hz x 0.5 m / 343 m/s, about 45 degrees.
    const auto far = SweepPhase (t, 1.5);
    int shift = far.quietest - near.quietest;
    shift = ((shift % 360) + 540) % 360 - 180;
    EXPECT_NEAR (std::abs (shift), 45, 15);
    EXPECT_LT (far.bestBelowLoudestDb, 0.5);
}

TEST (VirtualSubwoofers, FirstGenerationSubwooferAlignsTheSameWay)
{
    OnlineSubwooferGen1 t;
    t.device.acoustics.distanceM = 3.0;
    t.model.SetCrossover (85, false);
    constexpr double hz = 85.0;
    const auto monitor = MonitorTone (2.0, hz, std::abs (t.device.ToneAtMicrophone (hz)));

    double quietest = HUGE_VAL, loudest = -HUGE_VAL;
    for (int p = -180; p <= 180; p += 15)
    {
        t.model.SetPhase (p, true);
        const double l = 20.0 * std::log10 (std::abs (t.device.ToneAtMicrophone (hz) + monitor));
        quietest = std::min (quietest, l);
        loudest = std::max (loudest, l);
    }
    EXPECT_GT (loudest - quietest, 15.0);
}

// ---- the QJ subwoofer's monitors ----------------------------------------------------------

TEST (VirtualSubwoofers, QJMeasurementPlaysOnlyTheNamedOutput)
{
    OnlineQJMonitor t (3);
    QJMonitorGen1 other;
    other.SetEngine (t.bus.engine.get());
    other.SetSerial (OnlineQJMonitor::kSerial);
    other.SetBusAddress (OnlineQJMonitor::kAddress);
    other.SetQJOutput (4);
    other.SetLevel (0.0, false);
    t.model.SetLevel (-6.0, false);

    // Through the whole capture path: the model prepares, the adapter records.
    ASSERT_TRUE (t.model.PrepareMeasurement (0.0f, 0.0, false, false));
    double peak = 0, mean = 0;
    t.bus.engine->GetCaptureLevels (peak, mean);
    EXPECT_GT (t.bus.engine->GetCaptureSampleCount(), UsbAdapterLink::kCapturePassMark);
    // 104 dB SPL - 12 dB signal - 6 dB level - 6 dB for 2 m, against a 130 dB microphone.
    EXPECT_NEAR (peak, -50.0, 1.0);

    ASSERT_TRUE (other.PrepareMeasurement (0.0f, 0.0, false, false));
    t.bus.engine->GetCaptureLevels (peak, mean);
    EXPECT_NEAR (peak, -44.0, 1.0);
}

TEST (VirtualSubwoofers, QJMonitorsLoseTheirBassUnlessTheSubwooferPassesItThrough)
{
    OnlineQJSubwoofer sub;
    sub.model.SetCrossover (85, false);
    sub.model.SetPassThrough (true, false);
    const double withBass = std::abs (sub.device.OutputToneAtMicrophone (2, 40.0));
    sub.model.SetPassThrough (false, false);
    const double without = std::abs (sub.device.OutputToneAtMicrophone (2, 40.0));
    EXPECT_LT (20.0 * std::log10 (without / withBass), -20.0);
    const double treble = std::abs (sub.device.OutputToneAtMicrophone (2, 1000.0));
    EXPECT_NEAR (20.0 * std::log10 (treble / withBass), 0.0, 0.5);
}

TEST (VirtualSubwoofers, QJSubwooferMeasuresItselfOnItsOwnRequest)
{
    OnlineQJSubwoofer t;
    t.model.SetCrossover (85, false);
    const auto own = Render (t.device, { 0x05, 0x05, 0x05, 0x40, 0x00, 0xFF, 0x7F, 0xFF, 0xFF });
    const auto monitor = Render (t.device, { 0x05, 0x05, 0x05, 0x40, 0x00, 0x01, 0x7F, 0xFF, 0xFF });
    const double d = t.device.acoustics.distanceM;
    EXPECT_LT (BandDb (own, d, 400, 800) - BandDb (own, d, 25, 35), -50.0) << "the subwoofer plays bass";
    EXPECT_NEAR (BandDb (monitor, d, 400, 800) - BandDb (monitor, d, 150, 300), 0.0, 1.0) << "the monitor plays it all";
    EXPECT_NEAR (Peak (monitor) - Peak (own), 104.0 - 110.0, 1.5);
}

} // namespace
