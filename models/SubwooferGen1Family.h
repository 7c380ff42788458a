#pragma once

#include "DeviceModel.h"
#include "FilterSettings.h"

#include <array>

// What the first-generation subwoofers have in common: the plain subwoofers
// (SubwooferGen1) and the QJ subwoofer with its eight monitor outputs
// (QJSubwooferGen1). Level, time-of-flight delay, video delay, the
// bass-management crossover, a phase realised as extra delay, pass-through,
// bass roll-off, LFE routing, the AES/EBU channel of each of the four digital
// inputs and four fixed-point notches whose sample-rate words the
// loudspeaker reports.
//
// The two kinds differ in a handful of places (listed with Kind below); the
// QJ subwoofer holds nothing of the monitors on its outputs, which have
// models of their own (QJMonitorGen1).
//
// Notch operations take indexes 0..3; the wire and the setup file number
// the notches 1..4.
class SubwooferGen1Family : public DeviceModel
{
public:
    static constexpr int kNotchCount = 4;
    static constexpr double kMaxDelayMs = 200.0;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr int kLfeCrossoverHz = 120;
    static constexpr float kDefaultNotchHz = 40.0f;
    static constexpr int kSubwooferDefaultInput = 3;
    static constexpr int kDefaultAesChannel = 3;   // both sub-channels

    // LFE channel codes: the LFE in sub-channel A or B of AES/EBU input 4.
    static constexpr int kLfeNone = 0;
    static constexpr int kLfeInput4A = 7;
    static constexpr int kLfeInput4B = 8;

    // The crossover request of the plain subwoofers cannot say "full band":
    // they play full band as a 100 Hz crossover.
    static constexpr int kFullBandCrossoverSentHz = 100;

    // Sample-rate words a loudspeaker can report: 24 bits, and a rate that
    // leaves a band below Nyquist.
    static constexpr int kMinSampleRateWord = 2;
    static constexpr int kMaxSampleRateWord = 0xFFFFFF;

    ~SubwooferGen1Family() override = default;

    void InitDefaults() override;
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input; nothing goes out (the subwoofer takes its inputs by
    // their AES/EBU channels).
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    // Inputs 1..4; 0 for any other number.
    int GetAesChannel (int input) override;
    void SetAesChannels (int channel1, int channel2, int channel3, int channel4, bool send, bool sendOnly) override;

    void BackupSettings() override;
    void RestoreSettings() override;
    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;
    bool SetOutputMode (bool m1, bool m2, bool m3, bool m4, bool m5, bool m6, bool m7, bool m8, bool m9,
                        int level, int tone) override;

    void SetLevel (double db, bool sendOnly) override;
    bool SetDelay (double ms, bool sendOnly) override;

    bool ReadStatus (int status[8], double& value) override;
    bool IsStoredSwitchOn() override;

    // No shelves: the outputs stay as they are.
    void GetLowShelf (int, float&, float&) override {}
    void SetLowShelf (int, float&, float&, bool) override {}
    void GetHighShelf (int, float&, float&) override {}
    void SetHighShelf (int, float&, float&, bool) override {}

    void GetNotch (int index, float& frequency, float& gain, float& q) override;
    void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) override;

    int GetDelayHeadroom() override;

    void GetPassThrough (bool& on) override { on = passThrough; }
    void SetPassThrough (bool on, bool sendOnly) override;
    void SetRollOff (int value, bool sendOnly) override;
    void GetRollOff (int& value) override { value = rollOff; }
    void GetCrossover (int& hz) override { hz = crossover; }
    bool SetCrossover (int hz, bool sendOnly) override;
    void GetPhase (int& degrees) override { degrees = phase; }
    void SetPhase (int degrees, bool sendOnly) override;
    juce::String GetPhaseCalibratedWith() override { return phaseCalibratedWith; }
    void SetPhaseCalibratedWith (juce::String serialText) override;
    void GetLfeSettings (int& channel, int& hz, bool& plus10dB, bool& redirect, int& redirectChannel) override;
    void SetLfeSettings (int channel, int hz, bool plus10dB, bool redirect, int redirectChannel) override;

    bool ImportOptimizerText (juce::InputStream& stream) override;
    bool ImportFilterGroups (juce::InputStream&) override { return false; }
    bool ImportOptimizerJson (juce::var entry) override;

    bool GetSystemLatency (double& seconds) override;
    bool StoreSettingsWithLevelOffset (float unused, float offsetDb) override;
    bool StoreSettings() override;
    bool StoreDefaults() override;
    bool SendReset() override;
    bool SetQVZ (int, int) override { return false; }
    bool GetQVZ (int&, int&) override { return false; }
    bool SetLEDDisable (int) override { return false; }
    bool ReservedSlot() override { return false; }
    bool SetStartupLevel (double db) override;
    bool SetOptionalGain (float, bool) override { return false; }
    bool GetOptionalGain (float&) override { return false; }
    bool SetPhaseNegative (bool negative, bool sendOnly) override;
    bool GetPhaseNegative (bool& negative) override;
    bool SetReferenceSignal (bool on) override;
    std::vector<FilterRecord> GetFilters() override;

    // The reset request that starts every re-send of the settings. False
    // when offline (and, on the QJ subwoofer, when the reset was refused).
    bool SendResetRequest();

    // The sample-rate word the loudspeaker reported for a notch (0 = not
    // read yet); 0 for an index outside 0..3.
    int GetSampleRateWord (int index) const noexcept;

    // The crossover and phase the loudspeaker currently plays (send-only
    // values included); the delay sent carries their phase term.
    int GetAppliedCrossover() const noexcept { return appliedCrossover; }
    int GetAppliedPhase() const noexcept { return appliedPhase; }

protected:
    // Where the two kinds differ:
    // - the QJ subwoofer passes its signal through only when asked (default
    //   off) and has no partner text by default;
    // - its notches may boost; the plain subwoofers cut only;
    // - it takes the crossover 1 (full band) as it is;
    // - its reset also resets the monitor outputs, its memory takes the
    //   start-up level through another request and stores faster;
    // - it plays the reference signal itself;
    // - its measurement plays at the master level and its text result's
    //   level is 3 dB lower.
    enum class Kind { subwoofer, qjSubwoofer };

    SubwooferGen1Family (Kind kind, const char* name);
    SubwooferGen1Family (const SubwooferGen1Family& source, bool copyCalibration);

    bool IsQJ() const noexcept { return kind == Kind::qjSubwoofer; }

private:
    using Notches = std::array<NotchSetting, kNotchCount>;
    static constexpr NotchSetting kNewNotch { kDefaultNotchHz, 0.0f, 1.0f, 0 };

    struct Backup
    {
        int crossover = kDefaultCrossoverHz;
        int rollOff = 0;
        Notches notches = FilterSettings::Filled<kNotchCount> (kNewNotch);
    };

    void Pause (int ms);

    // Asks the loudspeaker for a notch's sample-rate word while it is not known.
    void LearnSampleRateWord (int index);
    // A notch re-sent from its stored frequency and Q with the given gain
    // (its own, or 0 dB while bypassing).
    void SendNotch (int index, float gain, bool sendOnly);

    void BuildStore (KNetMessage& message);
    void BuildStartupLevel (KNetMessage& message, double db, bool qjRequest);

    Kind kind;

    int crossover = kDefaultCrossoverHz;
    int phase = 0;
    juce::String phaseCalibratedWith;
    bool passThrough = true;
    int rollOff = 0;
    int lfeChannel = kLfeNone;
    int lfePlus10dB = 0;
    int lfeRedirect = 0;
    int lfeRedirectChannel = 0;
    int lfeCrossover = kLfeCrossoverHz;
    Notches notches = FilterSettings::Filled<kNotchCount> (kNewNotch);

    // What the loudspeaker currently plays.
    int appliedCrossover = kDefaultCrossoverHz;
    int appliedPhase = 0;
    float outputModeLevelOffset = 0.0f;
    bool phaseNegative = false;

    Backup backup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubwooferGen1Family)
};
