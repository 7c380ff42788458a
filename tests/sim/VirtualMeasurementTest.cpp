// The recording the virtual adapter streams behaves like sound in a room:
// its level follows the master gain, the loudspeaker's level and sensitivity
// and the distance; it arrives after the sound's travel time.
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <cmath>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr uint8_t kAddress = 0x02;
constexpr int kLeadInValues = 10050;

struct Levels
{
    double peak = 0, mean = 0;
};

// Index of the first captured frame whose magnitude clearly exceeds the noise.
int Onset (const UsbAdapterLink& link, int threshold)
{
    const int16_t* buffer = link.GetCaptureBuffer();
    for (int i = kLeadInValues; i < link.GetCaptureIndex(); i += 2)
        if (std::abs (buffer[i]) > threshold)
            return (i - kLeadInValues) / 2;
    return -1;
}

class VirtualMeasurement : public ::testing::Test
{
protected:
    SimBus bus;
    VirtualLoudspeaker* speaker = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        speaker = &bus.AddLoudspeaker (2000101, "K203A", true, kAddress);
        bus.engine->SetMasterVolume (0.0f);
    }

    Levels Measure()
    {
        KNetMessage message;
        bus.Capture (kAddress, message);
        EXPECT_GT (bus.engine->GetCaptureSampleCount(), UsbAdapterLink::kCapturePassMark);
        Levels l;
        bus.engine->GetCaptureLevels (l.peak, l.mean);
        return l;
    }
};

TEST_F (VirtualMeasurement, DefaultSetupPassesTheLevelCheck)
{
    // 110 dB SPL - 12 dB signal - 6 dB for 2 m, against a 130 dB microphone.
    const auto l = Measure();
    EXPECT_NEAR (l.peak, -38.0, 0.5);
    EXPECT_GT (l.peak, -55.0);
    EXPECT_LE (l.peak, -5.0);
    EXPECT_GT (l.mean, -60.0);
}

struct LevelCase
{
    const char* name;
    std::function<void (SimBus&, VirtualLoudspeaker&)> change;
    double expectedChangeDb;
};

class LevelChanges : public VirtualMeasurement, public ::testing::WithParamInterface<LevelCase> {};

TEST_P (LevelChanges, MovePeakByTheirDecibels)
{
    bus.adapter.microphone.noiseDbFs = -110.0;   // noise on top of a quiet peak would lift it
    const double before = Measure().peak;
    GetParam().change (bus, *speaker);
    EXPECT_NEAR (Measure().peak - before, GetParam().expectedChangeDb, 0.3);
}

INSTANTIATE_TEST_SUITE_P (Physics, LevelChanges, ::testing::Values (
    LevelCase { "MasterDown20", [] (SimBus& b, VirtualLoudspeaker&) { b.engine->SetMasterVolume (-20.0f); }, -20.0 },
    LevelCase { "OwnLevelDown10", [] (SimBus&, VirtualLoudspeaker& s) { s.SetLevelDb (-10.0); }, -10.0 },
    LevelCase { "TwiceAsFar", [] (SimBus&, VirtualLoudspeaker& s) { s.acoustics.distanceM = 4.0; }, -6.02 },
    LevelCase { "MoreSensitive", [] (SimBus&, VirtualLoudspeaker& s) { s.acoustics.sensitivityDb = 116.0; }, 6.0 },
    LevelCase { "LouderMicrophone", [] (SimBus& b, VirtualLoudspeaker&) { b.adapter.microphone.fullScaleSpl = 120.0; }, 10.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (VirtualMeasurement, SilencedSystemRecordsOnlyNoise)
{
    bus.engine->SetMasterVolume (-130.0f);   // gain word 2: 126 dB down
    const auto l = Measure();
    EXPECT_LE (l.peak, -55.0);
    EXPECT_LT (l.mean, -60.0);
    EXPECT_NEAR (l.mean, -80.0, 1.0) << "the microphone's noise floor";
}

TEST_F (VirtualMeasurement, MissingMicrophoneRecordsSilence)
{
    bus.adapter.microphone.present = false;
    const auto l = Measure();
    EXPECT_EQ (l.peak, -120.0);
    EXPECT_EQ (l.mean, -120.0);
}

TEST_F (VirtualMeasurement, SoundArrivesAfterItsTravelTime)
{
    bus.adapter.microphone.noiseDbFs = -200.0;
    Measure();
    const int near = Onset (*bus.engine->GetLink(), 0);
    // Farther away, and louder by as much, so both recordings rise alike.
    speaker->acoustics.distanceM = 5.43;
    speaker->acoustics.sensitivityDb += 20.0 * std::log10 (5.43 / 2.0);
    Measure();
    const int far = Onset (*bus.engine->GetLink(), 0);
    EXPECT_NEAR (far - near, 3.43 / 343.0 * 48000.0, 2.0);
}

TEST_F (VirtualMeasurement, ReportCountIsPerLoudspeaker)
{
    speaker->acoustics.captureReports = 4000;
    Measure();
    EXPECT_EQ (bus.engine->GetCaptureSampleCount(), 10050 + 4000 * 64 - 128);
    EXPECT_EQ (speaker->GetCaptureRequests(), 1);
    EXPECT_EQ (bus.adapter.capturesStreamed, 1);
}

TEST_F (VirtualMeasurement, StreamTakesAMillisecondPerReport)
{
    const double before = bus.clock.NowMs();
    Measure();
    const double took = bus.clock.NowMs() - before;
    EXPECT_GE (took, 3000.0);
    EXPECT_LT (took, 3100.0);
}

TEST_F (VirtualMeasurement, LevelsOfAnotherLoudspeakerAreItsOwn)
{
    bus.adapter.microphone.noiseDbFs = -110.0;
    auto& far = bus.AddLoudspeaker (2000102, "K203A", true, 3);
    far.acoustics.distanceM = 8.0;
    const double near = Measure().peak;
    KNetMessage message;
    bus.Capture (3, message);
    double peak = 0, mean = 0;
    bus.engine->GetCaptureLevels (peak, mean);
    EXPECT_NEAR (peak - near, -12.04, 0.3);
}

} // namespace
