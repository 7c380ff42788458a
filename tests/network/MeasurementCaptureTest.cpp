/*
 * Runs whole measurement captures on a simulated bus and checks the count, the stored values, the
 * WAV file, the levels and the requests around them. The fixture opens the link and names the
 * file; a test then adds a loudspeaker with a known signal, sets faults on the adapter or the
 * network where it needs them, and calls Capture, which goes through the engine and returns its
 * count. Counts are in 16-bit values, two to a stereo frame, and start at 10050, so a capture that
 * stored nothing returns 10050, not 0. Tests that must act during a capture run it on a second
 * thread while the loudspeaker holds the bus.
 */
#include "controller/HeldCapture.h"
#include "network/KNetCommandBuilder.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr uint8_t kSpeakerAddress = 0x02;
// 10000 silent values, 48 marker values and 2 for the silent frame make 10050 values, which is
// 5025 stereo frames. The first recorded sample therefore lies at value index 2 * 5025 = 10050.
constexpr int kLeadInFrames = 5025;   // 10000 silent values, the marker, one silent frame

// Plays a known sequence instead of the sweep, so every stored value can
// be checked for its place.
class RampLoudspeaker final : public VirtualLoudspeaker
{
public:
    using VirtualLoudspeaker::VirtualLoudspeaker;

    // Rises by one a sample from -1000 to 999 and starts again after 2000 samples. A sample lost,
    // doubled or moved by one place shows as a wrong value; a shift by a multiple of 2000 samples
    // would not.
    static int16_t ValueAt (int sample) { return (int16_t) ((sample % 2000) - 1000); }

    std::vector<float> RenderMeasurement (const MeasurementSetup& setup) const override
    {
        std::vector<float> pressure ((size_t) setup.sampleCount);
        // Scaled to a fraction of full scale, as the pressure is a float; the tests expect the
        // whole-number ramp value back in the file.
        for (int i = 0; i < setup.sampleCount; ++i)
            pressure[(size_t) i] = (float) (ValueAt (i) / 32767.0);
        return pressure;
    }
};

class ConstantLoudspeaker final : public VirtualLoudspeaker
{
public:
    ConstantLoudspeaker (Identity identity, float valueToPlay) : VirtualLoudspeaker (std::move (identity)), value (valueToPlay) {}

    std::vector<float> RenderMeasurement (const MeasurementSetup& setup) const override
    {
        return std::vector<float> ((size_t) setup.sampleCount, value);
    }

private:
    float value;
};

// The file size for a capture count: a 44-byte header, then 4 bytes for each pair of values. A
// count of 201922 is 100961 frames, so 44 + 403844 = 403888 bytes.
int FileBytesFor (int captureIndex) { return 44 + captureIndex / 2 * 4; }

uint32_t Le32 (const std::vector<uint8_t>& b, size_t at)
{
    // Each byte is widened before its shift: a plain uint8_t would become a signed int, and a top
    // byte of 0x80 or more shifted by 24 would not fit it.
    return (uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16) | ((uint32_t) b[at + 3] << 24);
}

// The index counts single values, not frames: even ones are channel 0, odd ones channel 1. The
// caller checks the size first, as nothing here guards the end of the data.
int16_t ValueInFile (const std::vector<uint8_t>& b, int valueIndex)
{
    const size_t at = 44 + 2 * (size_t) valueIndex;
    return (int16_t) (uint16_t) (b[at] | (b[at + 1] << 8));
}

class MeasurementCapture : public ::testing::Test
{
protected:
    SimBus bus;
    TempFolder temp;
    juce::File wav = temp / "measurement.wav";

    void SetUp() override
    {
        bus.adapter.microphone.noiseDbFs = -200.0;   // exact values in the recording
        ASSERT_TRUE (bus.OpenLink());
        bus.engine->SetCaptureFileName (wav);
    }

    // Puts a loudspeaker at the address that Capture asks, streaming the given number of sample
    // reports. Further arguments go to the loudspeaker's constructor after the identity, as the
    // constant value does. The returned reference is to the device on the simulated network, so a
    // test can still set its faults afterwards.
    template <typename Speaker = RampLoudspeaker, typename... Args>
    Speaker& AddSpeaker (int reports, Args&&... args)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = 4242;
        auto& speaker = bus.network.Add<Speaker> (identity, std::forward<Args> (args)...);
        speaker.SetBusAddress (kSpeakerAddress);
        speaker.acoustics.captureReports = reports;
        return speaker;
    }

    // Returns the engine's count rather than a result of the request, so a failed capture also
    // gives a number to compare. The whole reply is kept as hex in lastResponse, which is empty
    // when there was none.
    int Capture()
    {
        KNetMessage message;
        bus.Capture (kSpeakerAddress, message);
        lastResponse = ToHex (message.response, message.response.length);
        return bus.engine->GetCaptureSampleCount();
    }

    std::string lastResponse;
};

TEST_F (MeasurementCapture, ThreeThousandReportsGiveTheExactFile)
{
    AddSpeaker (3000);
    // 3000 reports of 64 values are 192000; with the 10050 before them and without the last 128
    // values, that is 201922. A report carries 32 samples, each stored with a silent value for the
    // other channel.
    EXPECT_EQ (Capture(), 10050 + 3000 * 64 - 128);
    EXPECT_EQ (Capture(), 201922) << "a second capture starts again at the start index";

    const auto bytes = TempFolder::ReadBytes (wav);
    ASSERT_EQ ((int) bytes.size(), 44 + 100961 * 4);
    EXPECT_EQ (ToHex (std::vector<uint8_t> (bytes.begin(), bytes.begin() + 44)),
               "52 49 46 46 A8 29 06 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 02 00 "
               "80 BB 00 00 00 EE 02 00 04 00 10 00 64 61 74 61 84 29 06 00");
    // The size field at byte 4 covers the data and the 36 header bytes that follow it: 403844 + 36
    // = 403880.
    EXPECT_EQ (Le32 (bytes, 4), Le32 (bytes, 40) + 36);

    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (ValueInFile (bytes, i), 0) << i;
    for (int i = 10000; i < 10048; ++i)
        ASSERT_EQ (ValueInFile (bytes, i), 28671) << i;
    EXPECT_EQ (ValueInFile (bytes, 10048), 0);
    EXPECT_EQ (ValueInFile (bytes, 10049), 0);

    // Every sample in its frame on channel 0, channel 1 silent, the last 64
    // frames left out.
    const int frames = 100961 - kLeadInFrames;
    EXPECT_EQ (frames, 3000 * 32 - 64);
    for (int f = 0; f < frames; ++f)
    {
        ASSERT_EQ (ValueInFile (bytes, 2 * (kLeadInFrames + f)), RampLoudspeaker::ValueAt (f)) << f;
        ASSERT_EQ (ValueInFile (bytes, 2 * (kLeadInFrames + f) + 1), 0) << f;
    }

    EXPECT_EQ (lastResponse.substr (0, 5), "02 09") << "the reply to the request lands in the response";
}

struct StreamCase
{
    const char* name;
    int reports;
    // Added to the number in the end record, so that 1 or -1 makes it disagree with the reports
    // really sent.
    int endCountError;
    // Worked out as 10050 + 64 for each report - 128: 2970 reports give 200002, and 2969 give
    // 199938. A wrong end count or an overfull buffer gives 200000 instead, however many values
    // were stored.
    int expectedIndex;
    // Apart from the count: a stream that reached its end leaves a file even when its count marks
    // it as failed. Only the stream whose end was not recognised leaves none.
    bool fileWritten;
};

class CaptureStreams : public MeasurementCapture, public ::testing::WithParamInterface<StreamCase> {};

TEST_P (CaptureStreams, EndInTheirCountAndFile)
{
    const auto& c = GetParam();
    AddSpeaker (c.reports);
    bus.adapter.captureFaults.endRecordCountError = c.endCountError;

    EXPECT_EQ (Capture(), c.expectedIndex);
    EXPECT_EQ (wav.existsAsFile(), c.fileWritten);
    if (c.fileWritten)
    {
        // Taken from the reports stored, not from expectedIndex: with a wrong end count the index
        // is 200000, but the file still holds all 201922 values. 7400 reports give the same size
        // as 7342, since the rest is dropped.
        const int written = 10050 + std::min (c.reports, 7342) * 64 - 128;
        EXPECT_EQ (wav.getSize(), FileBytesFor (written));
    }
}

INSTANTIATE_TEST_SUITE_P (Counts, CaptureStreams, ::testing::Values (
    StreamCase { "PassMarkReached", 2970, 0, 200002, true },
    StreamCase { "OneReportShort", 2969, 0, 199938, true },
    StreamCase { "WrongEndCount", 3000, 1, 200000, true },
    StreamCase { "EndCountTooLow", 3000, -1, 200000, true },
    StreamCase { "EarliestEndRecord", 1300, 0, 10050 + 1300 * 64 - 128, true },
    // With 1299 reports before it the end record is taken for samples; the
    // stream then falls silent and the capture fails without a file.
    StreamCase { "EndRecordTooEarly", 1299, 0, 10050, false },
    StreamCase { "FillsTheBuffer", 7342, 0, 10050 + 7342 * 64 - 128, true },
    // Never past the buffer: the rest is dropped and the capture fails.
    StreamCase { "LongerThanTheBuffer", 7400, 0, 200000, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MeasurementCapture, LookAlikeEndRecordEarlyIsStoredAsSamples)
{
    AddSpeaker (3000);
    bus.adapter.captureFaults.lookAlikeEndRecordAt = 100;

    // The same count as for an undisturbed stream: the look-alike neither ends the capture nor
    // costs a report.
    EXPECT_EQ (Capture(), 201922);
    // 3F 05 is the first sample of that report, little-endian.
    const int16_t* buffer = bus.engine->GetLink()->GetCaptureBuffer();
    // The report numbered 100, counted from 0, starts at 10050 + 6400 = 16450. Its samples lie two
    // values apart, so at + 2 is its second sample.
    const int at = 10050 + 100 * 64;
    EXPECT_EQ (buffer[at], 0x053F);
    EXPECT_EQ (buffer[at + 2], 0);
    EXPECT_EQ (buffer[at + 4], 0);
    // The look-alike ends in the middle of this sample: its low byte is 7E, while its high byte is
    // still the ramp's. Sample 3203 is 203, or 0x00CB, so 0x007E is expected; the next sample is
    // the plain ramp again.
    EXPECT_EQ (buffer[at + 6], (int16_t) (uint16_t) (0x7E | ((uint16_t) RampLoudspeaker::ValueAt (100 * 32 + 3) & 0xFF00)));
    EXPECT_EQ (buffer[at + 8], RampLoudspeaker::ValueAt (100 * 32 + 4));
}

// The parameter says whether the adapter sends a stream although the loudspeaker refused the
// capture.
class RefusedCapture : public MeasurementCapture, public ::testing::WithParamInterface<bool> {};

TEST_P (RefusedCapture, WritesNothingAndLeavesTheWireClean)
{
    auto& speaker = AddSpeaker (3000);
    speaker.faults.refusesCapture = true;
    bus.adapter.captureFaults.streamsAfterRefusedCapture = GetParam();

    EXPECT_EQ (Capture(), 10050);
    EXPECT_EQ (lastResponse, "") << "a refused capture leaves no reply";
    EXPECT_FALSE (wav.existsAsFile());
    EXPECT_EQ (bus.network.GetQueuedInputReportCount(), 0u) << "the stream is read off the wire";
    // The unwanted stream is read to its end: 3000 sample reports and the end record make 3001.
    // Without a stream there is nothing to count.
    EXPECT_EQ (bus.engine->GetLink()->GetCaptureSampleReports(), GetParam() ? 3001 : 0);

    KNetMessage ping;
    SimBus::Build (ping, { kSpeakerAddress, 0x08 });
    bus.engine->Transact (ping);
    EXPECT_EQ (ToHex (ping.response, 2), "02 09") << "the next request gets its own answer";
}

INSTANTIATE_TEST_SUITE_P (AdapterStreamsAnyway, RefusedCapture, ::testing::Bool());

TEST_F (MeasurementCapture, NegativeRecordingHasNoPeak)
{
    AddSpeaker<ConstantLoudspeaker> (3000, -0.5f);
    Capture();
    double peak = 0, mean = 0;
    bus.engine->GetCaptureLevels (peak, mean);
    // Only values above zero raise the peak, so a recording that stays at -0.5 reads as the -120
    // dB floor. The marker of 28671 ahead of the recording must not count either, or the peak
    // would be near -1 dB.
    EXPECT_EQ (peak, -120.0);
    EXPECT_NEAR (mean, -6.0, 0.2) << "the mean level is the RMS of the recording";
}

TEST_F (MeasurementCapture, LevelsCoverTheWholeRecording)
{
    // A recording whose loudest part is at its end.
    class LateBurst final : public VirtualLoudspeaker
    {
    public:
        using VirtualLoudspeaker::VirtualLoudspeaker;
        std::vector<float> RenderMeasurement (const MeasurementSetup& setup) const override
        {
            std::vector<float> p ((size_t) setup.sampleCount, 0.01f);
            // 100 samples before the end, so that it comes ahead of the last 64 frames, which a
            // capture leaves out.
            p[(size_t) setup.sampleCount - 100] = 0.5f;
            return p;
        }
    };
    AddSpeaker<LateBurst> (3000);
    Capture();
    double peak = 0, mean = 0;
    bus.engine->GetCaptureLevels (peak, mean);
    EXPECT_NEAR (peak, -6.02, 0.01);
    // One sample of 0.5 among some 96000 of 0.01 lifts the RMS by only about 0.1 dB, so the mean
    // stays near -40 while the peak follows the burst.
    EXPECT_NEAR (mean, -40.0, 0.5);
}

TEST_F (MeasurementCapture, NoRecordingReadsSilent)
{
    double peak = 0, mean = 0;
    bus.engine->GetCaptureLevels (peak, mean);
    EXPECT_EQ (peak, -120.0);
    EXPECT_EQ (mean, -120.0);
}

struct BrokenStreamCase
{
    const char* name;
    int stallsAfter;          // -1: the stream does not stall
    int unplugAfterReports;   // -1: the adapter stays
    // A piece of the expected log line, not necessarily the whole of it.
    const char* logText;
};

class BrokenStreams : public MeasurementCapture, public ::testing::WithParamInterface<BrokenStreamCase> {};

TEST_P (BrokenStreams, FailWithoutFileAndWithoutHanging)
{
    const auto& c = GetParam();
    AddSpeaker (3000);
    bus.adapter.captureFaults.stallsAfterReports = c.stallsAfter;
    bus.network.faults.unplugAfterInputReports = c.unplugAfterReports;
    LogCapture log;

    const double before = bus.clock.NowMs();
    const int index = Capture();
    // Matters most for the stream that lacks only its end record: its 3000 reports would make the
    // good count of 201922, which a capture without its end must not return.
    EXPECT_LE (index, UsbAdapterLink::kCapturePassMark);
    EXPECT_FALSE (wav.existsAsFile());
    EXPECT_TRUE (log.Contains (c.logText)) << log.Lines().joinIntoString ("|");
    // The stream's own time plus the silence limit at most.
    EXPECT_LT (bus.clock.NowMs() - before, 3000 + UsbAdapterLink::kCaptureSilenceLimitMs + 100);
}

INSTANTIATE_TEST_SUITE_P (Faults, BrokenStreams, ::testing::Values (
    BrokenStreamCase { "StallsMidStream", 1500, -1, "Measurement stream stopped: nothing for 3000 ms after 1500 sample reports" },
    BrokenStreamCase { "StallsAfterTheReply", 0, -1, "Measurement stream stopped: nothing for 3000 ms after 0 sample reports" },
    BrokenStreamCase { "StallsBeforeTheEndRecord", 3000, -1, "after 3000 sample reports" },
    BrokenStreamCase { "AdapterUnpluggedMidStream", -1, 500, "Measurement stream lost" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (MeasurementCapture, NoAnswerToTheRequestEndsAfterTheSilenceLimit)
{
    // Nobody at the address: neither a reply nor a stream.
    const double before = bus.clock.NowMs();
    EXPECT_EQ (Capture(), 10050);
    // Compared exactly, since this is the simulated bus's time and not the computer's.
    EXPECT_EQ (bus.clock.NowMs() - before, UsbAdapterLink::kCaptureSilenceLimitMs);
    EXPECT_FALSE (wav.existsAsFile());
}

TEST_F (MeasurementCapture, UnwritableFileIsLoggedAndLeavesTheCount)
{
    AddSpeaker (3000);
    // Three targets that cannot be written: a file in a folder that does not exist, a folder
    // itself, and an empty path. The recording is good in all three, so the count stays that of a
    // whole capture.
    for (const auto& target : { temp / "missing-folder/measurement.wav", temp.folder, juce::File() })
    {
        LogCapture log;
        bus.engine->SetCaptureFileName (target);
        EXPECT_EQ (Capture(), 201922);
        EXPECT_TRUE (log.Contains ("Could not write the measurement file: " + target.getFullPathName()));
    }
    // The failed write must not create the folder on its way.
    EXPECT_FALSE ((temp / "missing-folder").exists());
}

TEST_F (MeasurementCapture, ExistingFileIsReplacedWhole)
{
    AddSpeaker (3000);
    // Far longer than the 403888 bytes of a capture, so writing over the start without cutting off
    // the rest would show in the size.
    ASSERT_TRUE (wav.replaceWithData (std::vector<char> (2'000'000, 'x').data(), 2'000'000));
    Capture();
    EXPECT_EQ (wav.getSize(), FileBytesFor (201922));
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counted again with hidden files included, as a temporary file could be a hidden one.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file is left";
}

struct MeasurementEncoderCase
{
    const char* name;
    std::function<void (KNetMessage&)> build;
    bool capture;
};

class MeasurementRequests : public MeasurementCapture, public ::testing::WithParamInterface<MeasurementEncoderCase> {};

TEST_P (MeasurementRequests, StartACaptureOnlyInMeasurementMode)
{
    AddSpeaker (3000);
    KNetMessage message;
    GetParam().build (message);
    // Sent as an ordinary request, not through Capture: the built message alone decides whether a
    // recording follows.
    bus.engine->Transact (message);

    EXPECT_EQ (ToHex (message.response, 2), "02 09");
    // 0 means that no capture began at all; one that began and failed would leave at least the
    // start index of 10050.
    EXPECT_EQ (bus.engine->GetCaptureSampleCount(), GetParam().capture ? 201922 : 0);
    EXPECT_EQ (wav.existsAsFile(), GetParam().capture);
}

INSTANTIATE_TEST_SUITE_P (Encoders, MeasurementRequests, ::testing::Values (
    MeasurementEncoderCase { "Gen2", [] (KNetMessage& m) {
        // The fifth flag after the address is what the three capturing cases have in common. The
        // noise case sets the first flag instead and the tone case the fourth, and neither may
        // start a recording.
        KNetCommandBuilder::SetSignalModeGen2 (m, kSpeakerAddress, false, false, false, false, true, false, false, false, false, false, false, 0, 0);
    }, true },
    MeasurementEncoderCase { "Gen1", [] (KNetMessage& m) {
        KNetCommandBuilder::SetSignalModeGen1 (m, kSpeakerAddress, false, false, false, false, true, false, false, false, false, 0, 0);
    }, true },
    MeasurementEncoderCase { "Subwoofer", [] (KNetMessage& m) {
        KNetCommandBuilder::SetSignalModeSubwoofer (m, kSpeakerAddress, false, false, false, false, true, false, false, false, false, -10, 0);
    }, true },
    MeasurementEncoderCase { "Gen2Noise", [] (KNetMessage& m) {
        KNetCommandBuilder::SetSignalModeGen2 (m, kSpeakerAddress, true, false, false, false, false, false, false, false, false, false, false, -20, 0);
    }, false },
    MeasurementEncoderCase { "Gen2Tone", [] (KNetMessage& m) {
        KNetCommandBuilder::SetSignalModeGen2 (m, kSpeakerAddress, false, false, false, true, false, false, false, false, false, false, false, 0, 1000);
    }, false }),
    [] (const auto& info) { return std::string (info.param.name); });

} // namespace

TEST_F (MeasurementCapture, AMasterLevelDuringACaptureIsKeptAndSentWhenItEnds)
{
    auto& speaker = AddSpeaker<BusHoldingLoudspeaker> (3000);
    // On its own thread, because Capture does not return until the loudspeaker is released, and
    // this thread has to signal that. Waiting for playing makes sure that the levels below are set
    // while the capture holds the bus.
    std::thread worker ([this] { Capture(); });
    ASSERT_TRUE (speaker.playing.wait (kStateDeadlineMs));

    // The caller does not wait for the recording: this returns while the
    // capture still holds the bus.
    bus.engine->SetMasterVolume (-20.0f);
    // Replaces the -20 still waiting: one level is kept, not a queue of them.
    bus.engine->SetMasterVolume (-6.0f);
    EXPECT_TRUE (bus.engine->IsMasterLevelWaitingForCapture());

    speaker.released.signal();
    worker.join();

    auto requests = bus.Requests();
    EXPECT_EQ (std::count_if (requests.begin(), requests.end(), [] (auto& r) { return r.rfind ("FF 1F", 0) == 0; }), 1);
    ASSERT_GE (requests.size(), 2u);
    // Second to last, because exactly one level request follows the capture's own.
    EXPECT_EQ (requests[requests.size() - 2].substr (0, 5), "02 05") << "the capture request";
    // -6 dB is a factor of about 0.501187; times 2^23 that is 4204262, or 40 26 E6.
    EXPECT_EQ (requests.back(), "FF 1F 40 26 E6") << "the last level asked for, once, after the capture";
    EXPECT_FALSE (bus.engine->IsMasterLevelWaitingForCapture());
    EXPECT_EQ (bus.engine->GetCaptureSampleCount(), 10050 + 3000 * 64 - 128) << "the recording is whole";

    bus.engine->SetMasterVolume (-3.0f);
    EXPECT_EQ (bus.Requests().back(), "FF 1F 5A 9D F7") << "with no capture the level goes out at once";
}

// A walk the end cut short asks for silence while a capture holds the bus,
// after the user's mute: the gate drops the requests of its thread, so its
// level is not kept for the capture's end either. The mute goes out, and
// stays the last level the loudspeakers heard.
TEST_F (MeasurementCapture, ALevelOfAThreadWhoseRequestsAreDroppedIsNotKeptForTheCapturesEnd)
{
    // One flag for each thread: the cut walk sets its own, while the capture's thread and this one
    // keep false and pass the gate.
    static thread_local bool requestsDroppedHere = false;
    struct DroppingGate
    {
        DroppingGate() { kesKNetEngine::SetRequestGate ([] { return ! requestsDroppedHere; }); }
        // The gate is set through a static function, not on this bus's engine, so it is taken away
        // even when an ASSERT leaves the test early.
        ~DroppingGate() { kesKNetEngine::SetRequestGate (nullptr); }
    } gate;

    auto& speaker = AddSpeaker<BusHoldingLoudspeaker> (3000);
    std::thread worker ([this] { Capture(); });
    ASSERT_TRUE (speaker.playing.wait (kStateDeadlineMs));

    bus.engine->SetMasterVolume (-120.0f);
    std::thread cutWalk ([this]
    {
        requestsDroppedHere = true;
        bus.engine->SetMasterVolume (-130.0f);
    });
    // Joined before the loudspeaker is released, so the dropped level is sure to have been asked
    // for during the capture.
    cutWalk.join();
    // The engine's own record of the level must not change either, since the scan further down
    // sends the level again.
    EXPECT_EQ (bus.engine->GetMasterLevel(), -120.0f);

    speaker.released.signal();
    worker.join();

    const auto requests = bus.Requests();
    EXPECT_EQ (std::count_if (requests.begin(), requests.end(), [] (auto& r) { return r.rfind ("FF 1F", 0) == 0; }), 1);
    // -120 dB is a factor of 0.000001; times 2^23 that is 8.39, cut to 8.
    EXPECT_EQ (requests.back(), "FF 1F 00 00 08") << "the mute, sent once the capture ended";
    EXPECT_EQ (speaker.GetMasterGainWord(), kesKNetEngine::MasterGainWord (-120.0f));

    bus.engine->ScanNetwork();
    EXPECT_EQ (bus.Requests().back(), "FF 1F 00 00 08") << "a scan sends the mute again, not the dropped level";
}

// The program ends in the middle of a capture: the capture stops at its next
// report, and the rest of the stream is not waited for. While it still
// comes, nothing read can be told from its reports: the requests of the
// end (the loudspeakers' settings sent back) reach the loudspeaker, and none
// takes a piece of the stream for its reply.
TEST_F (MeasurementCapture, AtTheProgramsEndRequestsGoOutWithoutTakingTheStreamForAReply)
{
    constexpr int reports = 3000;
    AddSpeaker (reports);
    {
        // Asks for the stop once a third of the reports, 1000 of 3000, have been read. The block
        // ends its scope before the requests below, so they are tested without it.
        UsbAdapterLink::ScopedCaptureStop stop ([this] { return bus.engine->GetLink()->GetCaptureSampleReports() >= reports / 3; });
        EXPECT_LT (Capture(), 10050 + reports * 64 - 128) << "stopped in its middle";
    }
    // Checked before the pings, as they would prove nothing if the stream had already run out.
    ASSERT_TRUE (bus.engine->GetLink()->HasStreamPending());
    bus.engine->SetEnding();

    const auto before = bus.Requests().size();
    for (int i = 0; i < 3; ++i)
    {
        KNetMessage ping;
        SimBus::Build (ping, { kSpeakerAddress, kesKNetEngine::kPingCommand });
        bus.engine->Transact (ping);
        EXPECT_EQ (ping.response.length, 0) << "no reply taken from the stream";
    }
    const auto requests = bus.Requests();
    // The missing replies alone could also mean that nothing was sent; the request log shows that
    // all three pings went out.
    ASSERT_EQ (requests.size(), before + 3) << "every request reached the bus";
    EXPECT_EQ (requests.back().substr (0, 2), "02");
    EXPECT_TRUE (bus.engine->GetLink()->HasStreamPending()) << "the stream was left to run out";
}
