/*
 * Builds the tone frames for the loudspeakers, judges microphone readings, and drives the two
 * measuring loops through functions the caller supplies. RunSweep takes its phases from
 * SweepPhases and hands the collected readings to QuietestPhase and HeardNothing. RunSearch feeds
 * each reading that misses the target to NextVolume and tries again until it confirms, fails or is
 * cancelled. Nothing is kept between calls except the constant table of standards.
 */
#include "CalibrationRules.h"

#include "network/KNetFrame.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace SybrelRules
{
namespace
{
    // Three bytes, highest first, so 85 Hz becomes 00 00 55. A negative frequency is sent as 0,
    // and bits above the 24th are dropped.
    void AppendFrequency (Frame& frame, int frequencyHz)
    {
        const auto f = static_cast<uint32_t> (std::max (0, frequencyHz));
        frame.push_back (static_cast<uint8_t> ((f >> 16) & 0xFF));
        frame.push_back (static_cast<uint8_t> ((f >> 8) & 0xFF));
        frame.push_back (static_cast<uint8_t> (f & 0xFF));
    }

    void Append24 (Frame& frame, uint32_t value)
    {
        frame.push_back (static_cast<uint8_t> ((value >> 16) & 0xFF));
        frame.push_back (static_cast<uint8_t> ((value >> 8) & 0xFF));
        frame.push_back (static_cast<uint8_t> (value & 0xFF));
    }

    // The length byte counts the two CRC bytes but not itself: a 15-byte Gen2 tone frame is
    // announced as 17 (0x11). The CRC covers the sub-frame alone and goes high byte first. One
    // length byte limits a sub-frame to 253 bytes.
    void AppendSubFrame (Frame& combined, const Frame& sub)
    {
        if (sub.empty())
            return;
        const auto crc = KNetFrame::Crc16 (sub.data(), sub.size());
        combined.push_back (static_cast<uint8_t> (sub.size() + 2));
        combined.insert (combined.end(), sub.begin(), sub.end());
        combined.push_back (static_cast<uint8_t> (crc >> 8));
        combined.push_back (static_cast<uint8_t> (crc & 0xFF));
    }

    // -29 dB in 24-bit fixed point.
    constexpr uint32_t kGen1ToneGain = 297639;
    // 2^23 - 1, the largest positive value of a signed 24-bit number.
    constexpr double kFullScale24 = 8388607.0;
    // 2 pi / 192000 with pi in single precision, as the loudspeakers expect.
    constexpr double kRadiansPerHzAt192k = 0.00003272492438554764;
}

Frame Gen2ToneFrame (uint8_t address, int frequencyHz)
{
    Frame frame { address, 0x05, 0x08, 0x8C, 0x00, 0x00, 0x00, 0x00, 0x16 };
    AppendFrequency (frame, frequencyHz);
    frame.insert (frame.end(), { 0x00, 0x02, 0xDA });
    return frame;
}

Frame Gen1MonitorToneFrame (uint8_t address, int frequencyHz)
{
    Frame frame { address, 0x05, 0x00, 0x80, 0x00, 0x63 };
    Append24 (frame, kGen1ToneGain);
    // The tone's angle per sample at 192 kHz, scaled to 24 bits and cut toward zero. 85 Hz gives
    // 23333.9, sent as 23333, the bytes 00 5B 25.
    const auto h = std::trunc (static_cast<double> (std::max (0, frequencyHz)) * kFullScale24 * kRadiansPerHzAt192k);
    Append24 (frame, static_cast<uint32_t> (h));
    return frame;
}

Frame SignalModeFrame (uint8_t address, int frequencyHz, bool a, bool b)
{
    // With a set, x is 0xA0 whatever b is; b alone gives 0x20 and neither gives 0x80. Only y tells
    // a alone (1) from both (3).
    const uint8_t x = b ? (a ? 0xA0 : 0x20) : (a ? 0xA0 : 0x80);
    const uint8_t y = static_cast<uint8_t> ((a ? 1 : 0) + (b ? 2 : 0));
    Frame frame { address, 0x05, 0x08, x, 0x00, y, 0x00, 0x00, 0x16 };
    AppendFrequency (frame, frequencyHz);
    frame.insert (frame.end(), { 0x00, 0x02, 0xDA });
    return frame;
}

Frame CombinedFrame (const Frame& subwooferFrame, const Frame& monitorFrame)
{
    // The header stays the same whatever follows it, and the subwoofer's part comes before the
    // monitor's.
    Frame combined { 0x01, 0x15, 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0 };
    AppendSubFrame (combined, subwooferFrame);
    AppendSubFrame (combined, monitorFrame);
    return combined;
}

std::vector<int> SweepPhases()
{
    std::vector<int> phases;
    // Both ends are included, which makes 360 / 15 + 1 = 25 phases; kPhaseCount has to agree when
    // the range or step changes.
    for (int p = kFirstPhase; p <= kLastPhase; p += kPhaseStep)
        phases.push_back (p);
    return phases;
}

double SweepProgress (int stepIndex)
{
    // Step 0 gives 0.0, step 12 gives 0.5 and the last step, 24, gives 1.0.
    return kPhaseStep * stepIndex / 360.0;
}

int QuietestPhase (const std::vector<Reading>& readings)
{
    double lowest = 0.0;
    int best = kFirstPhase;
    for (const auto& r : readings)
    {
        // The strict comparison keeps the earlier phase: -40 dB at -15, then -52 dB at both 0 and
        // 15, gives 0.
        if (r.levelDb < lowest)
        {
            lowest = r.levelDb;
            best = r.phase;
        }
    }
    return best;
}

bool HeardNothing (const std::vector<Reading>& readings)
{
    if (readings.empty())
        return true;
    const auto [lo, hi] = std::minmax_element (readings.begin(), readings.end(),
                                               [] (const Reading& a, const Reading& b) { return a.levelDb < b.levelDb; });
    // The loudest reading decides on silence, so a single one above -120 dB passes that half. The
    // spread must then reach 3 dB: -60 to -58 dB is nothing heard, -60 to -57 dB is a result.
    return hi->levelDb <= kSilenceDb || hi->levelDb - lo->levelDb < kMinimumSpreadDb;
}

int StoredPhase (int measuredPhase, const std::string& monitorModel, const std::string& monitorDspVersion)
{
    // The length is tested first so that the loop can't index past the end of a shorter name. The
    // comparison ignores case.
    auto isK201A = monitorModel.size() == 5;
    for (size_t i = 0; isK201A && i < 5; ++i)
        isK201A = std::toupper (static_cast<unsigned char> (monitorModel[i])) == "K201A"[i];
    // atoi gives 0 for text that doesn't begin with a number, so such a version counts as an early
    // one.
    if (isK201A && std::atoi (monitorDspVersion.c_str()) <= 1675)
        return measuredPhase;
    // Turning toward zero keeps the result within -180 to 180: 45 becomes -135, -90 becomes 90,
    // and 0 becomes 180.
    return measuredPhase > 0 ? measuredPhase - 180 : measuredPhase + 180;
}

SweepResult RunSweep (const SweepSeams& seams)
{
    SweepResult result;
    const auto phases = SweepPhases();
    for (size_t k = 0; k < phases.size(); ++k)
    {
        const auto p = phases[k];
        // The phase is set before the wait, so the microphone is read only after the pair has
        // played it for kStepWaitMs. Only progress may be left unset; the other seams are called
        // unchecked.
        seams.measureStep (p);
        if (seams.progress)
            seams.progress (static_cast<int> (k));
        if (seams.waitCancelled (kStepWaitMs))
        {
            // The step being waited for adds no reading, so the phase comes from the completed
            // steps alone, and is -180 when the first wait is cancelled.
            result.outcome = SweepOutcome::cancelled;
            result.quietestPhase = QuietestPhase (result.readings);
            return result;
        }
        result.readings.push_back ({ p, seams.readMicrophoneDb() });
    }
    result.quietestPhase = QuietestPhase (result.readings);
    if (HeardNothing (result.readings))
        result.outcome = SweepOutcome::heardNothing;
    return result;
}

bool RunCountdown (const std::function<void (int secondsLeft)>& show, const std::function<bool (int milliseconds)>& waitCancelled)
{
    for (int n = kCountdownSeconds; n >= 1; --n)
    {
        if (show)
            show (n);
        if (waitCancelled (kCountdownTickMs))
            return false;
    }
    return true;
}
}

namespace ReferenceLevelRules
{
const std::array<Standard, kStandardCount>& Standards()
{
    // StandardForItem finds an entry by its place, item id minus one, so the order matters; the
    // last entry must stay at kRemoveCalibrationItem.
    static const std::array<Standard, kStandardCount> standards { {
        { "EBU R128", -23, 73 },
        { "ATSC A/85 <1,499 ft3", -20, 76 },
        { "ATSC A/85 1,500 - 4,999 ft3", -20, 78 },
        { "ATSC A/85 5,000 - 9,999 ft3", -20, 80 },
        { "ATSC A/85 10,000 - 19,000 ft3", -20, 83 },
        { "ATSC A/85 >20,000 ft3", -20, 85 },
        { "User Specified", -23, 73 },
        { "Remove Calibration", -23, 73 },
    } };
    return standards;
}

Standard StandardForItem (int itemId)
{
    if (itemId < 1 || itemId > kStandardCount)
        return Standards()[0];
    return Standards()[static_cast<size_t> (itemId - 1)];
}

int MicrophoneSpl (int meterDb, double levelOffsetDb, double sensitivityOffsetDb)
{
    // The offsets are cut one by one, before the sum: meter -40 with offsets 2.9 and -1.7 gives
    // -40 + 2 - 1 + 114 = 75.
    return meterDb + static_cast<int> (std::trunc (levelOffsetDb)) + static_cast<int> (std::trunc (sensitivityOffsetDb)) + 114;
}

// Fails only when the volume is already at the limit in the direction it has to move. A raise is
// held to 6 dB a turn, while a cut takes the whole difference: at -30 dB with target 73, a reading
// of 60 gives -24 dB and a reading of 80 gives -37 dB.
NextStep NextVolume (float volumeDb, int readingSpl, int targetSpl)
{
    if (readingSpl < targetSpl)
    {
        if (volumeDb >= kLoudestVolumeDb)
            return { true, volumeDb };
        const auto raise = static_cast<float> (std::min (kLargestRaiseDb, targetSpl - readingSpl));
        return { false, std::min (kLoudestVolumeDb, volumeDb + raise) };
    }
    if (readingSpl > targetSpl)
    {
        if (volumeDb <= kQuietestVolumeDb)
            return { true, volumeDb };
        return { false, volumeDb - static_cast<float> (readingSpl - targetSpl) };
    }
    return { false, volumeDb };
}

float CalibratedLevel (float volumeDb, int loudnessLufs, bool qjMonitor)
{
    // At -23 LUFS the first two terms cancel out: -12 dB stays -12 for a qjMonitor and becomes -20
    // for any other. At -20 LUFS both come out 3 dB lower.
    return volumeDb - 23.0f - static_cast<float> (loudnessLufs) - (qjMonitor ? 0.0f : 8.0f);
}

SearchResult RunSearch (int targetSpl, const SearchSeams& seams)
{
    SearchResult result;
    auto v = kStartVolumeDb;
    for (;;)
    {
        if (seams.cancelAsked())
        {
            result.outcome = SearchOutcome::cancelled;
            break;
        }
        ++result.iterations;
        seams.service();
        seams.setVolume (v);
        result.volumeDb = v;
        // A cancelled wait goes back to the top, where cancelAsked ends the search. So cancelAsked
        // must answer true once a wait has reported a cancel, or the loop simply starts another
        // turn.
        if (seams.waitCancelled (kSettleMs))
            continue;
        seams.service();
        auto m = seams.readSpl();
        if (m == targetSpl)
        {
            if (seams.waitCancelled (kSettleMs))
                continue;
            // A fresh meter, or the confirmation would only read the first again.
            seams.service();
            m = seams.readSpl();
            if (m == targetSpl)
            {
                result.outcome = SearchOutcome::calibrated;
                return result;
            }
        }
        // Reached after a first reading off the target, or after a confirmation that moved away
        // from it; the newer reading then sets the step.
        const auto next = NextVolume (v, m, targetSpl);
        if (next.failed)
        {
            result.outcome = SearchOutcome::failed;
            return result;
        }
        v = next.volumeDb;
        seams.setVolume (v);
        // Updated with each volume sent, so a cancelled search also reports the last one.
        result.volumeDb = v;
        if (seams.waitCancelled (kPauseMs))
            continue;
        seams.service();
        seams.setVolume (v);
        if (seams.waitCancelled (kPauseMs))
            continue;
        seams.service();
    }
    return result;
}
}
