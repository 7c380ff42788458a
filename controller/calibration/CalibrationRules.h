#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The judgements and frames of the subwoofer phase alignment and the
// reference-level search, as plain functions.
namespace SybrelRules
{
    constexpr int kFirstPhase = -180;
    constexpr int kLastPhase = 180;
    constexpr int kPhaseStep = 15;
    constexpr int kPhaseCount = 25;
    constexpr int kStepWaitMs = 2500;
    constexpr int kDefaultToneHz = 85;
    // A sweep whose readings all lie at or below this, or spread less than
    // kMinimumSpreadDb, heard nothing of the pair.
    constexpr double kSilenceDb = -120.0;
    constexpr double kMinimumSpreadDb = 3.0;
    constexpr double kEndVolumeDb = -130.0;
    // The seconds the user is given to settle the room before the first pair plays.
    constexpr int kCountdownSeconds = 5;
    constexpr int kCountdownTickMs = 1000;

    using Frame = std::vector<uint8_t>;

    Frame Gen2ToneFrame (uint8_t address, int frequencyHz);
    Frame Gen1MonitorToneFrame (uint8_t address, int frequencyHz);
    Frame SignalModeFrame (uint8_t address, int frequencyHz, bool a, bool b);
    // The adapter's frame that carries both loudspeakers' tone frames, each
    // with its length and CRC. An empty sub-frame is left out, never sent empty.
    Frame CombinedFrame (const Frame& subwooferFrame, const Frame& monitorFrame);

    // The phases of a sweep, -180 to +180 in steps of 15.
    std::vector<int> SweepPhases();
    double SweepProgress (int stepIndex);

    struct Reading
    {
        int phase;
        double levelDb;
    };

    // The phase of the quietest reading below 0 dB; the earlier one on a tie,
    // -180 when none is below 0 dB.
    int QuietestPhase (const std::vector<Reading>& readings);
    bool HeardNothing (const std::vector<Reading>& readings);
    // The phase the subwoofer keeps for a measured null: turned half a
    // circle, except behind an early K201A (DSP version 1675 or lower).
    int StoredPhase (int measuredPhase, const std::string& monitorModel, const std::string& monitorDspVersion);

    enum class SweepOutcome { completed, cancelled, heardNothing };

    struct SweepResult
    {
        SweepOutcome outcome = SweepOutcome::completed;
        std::vector<Reading> readings;
        int quietestPhase = kFirstPhase;
    };

    // One pair's sweep. The seams let the run go to the bus and the
    // microphone, and tests run it in an instant.
    struct SweepSeams
    {
        std::function<void (int phase)> measureStep;
        std::function<void (int stepIndex)> progress;
        std::function<bool (int milliseconds)> waitCancelled;   // true: cancel asked
        std::function<double()> readMicrophoneDb;
    };

    SweepResult RunSweep (const SweepSeams& seams);

    // Counts kCountdownSeconds down to 1, showing each second before waiting
    // it out; false when a cancel ended a wait.
    bool RunCountdown (const std::function<void (int secondsLeft)>& show,
                       const std::function<bool (int milliseconds)>& waitCancelled);
}

namespace ReferenceLevelRules
{
    struct Standard
    {
        const char* name;
        int loudnessLufs;
        int splDb;
    };

    constexpr int kStandardCount = 8;
    constexpr int kRemoveCalibrationItem = 8;
    const std::array<Standard, kStandardCount>& Standards();
    // Item ids 1 to 8; any other gives EBU R128's values.
    Standard StandardForItem (int itemId);

    constexpr float kStartVolumeDb = -30.0f;
    constexpr float kLoudestVolumeDb = 0.0f;
    constexpr float kQuietestVolumeDb = -50.0f;
    constexpr int kLargestRaiseDb = 6;
    constexpr float kUncalibratedDb = -120.0f;
    constexpr int kSettleMs = 1000;
    constexpr int kPauseMs = 200;

    // The microphone's sound level: meter plus both offsets, each cut to a
    // whole number toward zero, plus 114.
    int MicrophoneSpl (int meterDb, double levelOffsetDb, double sensitivityOffsetDb);

    struct NextStep
    {
        bool failed;
        float volumeDb;
    };

    // The volume after a reading that missed the target.
    NextStep NextVolume (float volumeDb, int readingSpl, int targetSpl);
    float CalibratedLevel (float volumeDb, int loudnessLufs, bool qjMonitor);

    // refused: the setup or group the page showed was no longer the one in
    // force, when the search began or while it ran; nothing was calibrated.
    enum class SearchOutcome { calibrated, failed, cancelled, refused };

    struct SearchResult
    {
        SearchOutcome outcome = SearchOutcome::failed;
        float volumeDb = kStartVolumeDb;   // the last volume tried
        int iterations = 0;
    };

    struct SearchSeams
    {
        std::function<void (float volumeDb)> setVolume;
        std::function<void()> service;
        std::function<bool (int milliseconds)> waitCancelled;   // true: cancel asked
        std::function<bool()> cancelAsked;
        std::function<int()> readSpl;
    };

    SearchResult RunSearch (int targetSpl, const SearchSeams& seams);
}
