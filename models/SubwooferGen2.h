#pragma once

#include "DeviceModel.h"
#include "FilterSettings.h"
#include "Gen2Requests.h"

#include <array>

// The second-generation subwoofers K225A to K230A: level, time-of-flight
// delay, optional input gain, the bass-management crossover (with full band
// and an 85 Hz crossover that also high-passes the analog outputs), a phase
// realised as extra delay, routing of the analog input and the two AES/EBU
// sub-channels with the LFE split off, the multichannel AES/EBU mode, LFE
// +10 dB and twenty notches run as floating-point biquads at 12 kHz.
//
// Input is a set of bits: bit 0 AES/EBU sub-channel A, bit 1 sub-channel B,
// bit 2 the analog input. Notch operations take indexes 0..19, which are
// also the filter slots on the wire; the setup file numbers them 1..20.
class SubwooferGen2 final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "SubwooferGen2";

    static constexpr int kNotchCount = 20;
    static constexpr int kSampleRate = 12000;
    static constexpr double kMaxDelayMs = 200.0;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr int kLfeCrossoverHz = 120;
    static constexpr float kDefaultNotchHz = 40.0f;
    static constexpr float kMaxNotchGainDb = 3.0f;
    static constexpr double kSystemLatencySeconds = 0.01521;

    // Crossover values with a meaning of their own: 1 plays full band (sent
    // as 120 Hz), 0 crosses at 85 Hz and high-passes the analog outputs.
    static constexpr int kHighPassedCrossover = 0;
    static constexpr int kHighPassedCrossoverHz = 85;
    static constexpr int kFullBandCrossoverSentHz = 120;

    // LFE channel codes: none, in AES/EBU sub-channel A, in sub-channel B.
    static constexpr int kLfeNone = 0;
    static constexpr int kLfeSubChannelA = 1;
    static constexpr int kLfeSubChannelB = 2;

    // Input bits.
    static constexpr int kInputAesBits = 0x03;
    static constexpr int kInputBothSubChannels = 3;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    SubwooferGen2();
    SubwooferGen2 (const SubwooferGen2& source, bool copyCalibration);
    ~SubwooferGen2() override = default;

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input unless sendOnly; with send (and online) the two
    // routing requests go out. True when both were accepted.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    // Only input 1 has a channel; the others answer 0.
    int GetAesChannel (int which) override { return which == 1 ? aesChannels[0] : 0; }
    void SetAesChannels (int channel1, int, int, int, bool, bool) override;

    void BackupSettings() override;
    void RestoreSettings() override;
    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;
    bool SetOutputMode (bool m1, bool m2, bool m3, bool m4, bool m5, bool m6, bool m7, bool m8, bool m9,
                        int level, int tone) override;

    void SetLevel (double db, bool sendOnly) override { StoreAndSendLevel (db, sendOnly); }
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
    bool SendReset() override { return true; }   // the reset goes out with SendAllSettings
    bool SetQVZ (int delay, int sensitivity) override;
    bool GetQVZ (int&, int&) override { return false; }
    bool SetLEDDisable (int value) override;
    bool ReservedSlot() override { return false; }
    bool SetStartupLevel (double db) override;
    bool SetOptionalGain (float db, bool sendOnly) override;
    bool GetOptionalGain (float& db) override;
    bool SetPhaseNegative (bool negative, bool sendOnly) override;
    bool GetPhaseNegative (bool& negative) override;
    bool SetMultiChannelAesEbu (bool on, bool sendOnly) override;
    bool GetMultiChannelAesEbu (bool& on) override;
    bool SetReferenceSignal (bool) override { return false; }
    std::vector<FilterRecord> GetFilters() override;

    // High-passes the analog outputs at 85 Hz (on not 0) or not; stored
    // unless sendOnly. The reply stays in the model's message.
    void SetAnalogOutputHighPass (int on, bool sendOnly);
    int GetAnalogOutputHighPass() const noexcept { return analogOutputHighPass; }

    // A notch's sample rate: 12000 once written or read, 0 in a copy made
    // without calibration until then; 0 for an index outside 0..19.
    int GetNotchSampleRate (int index) const noexcept;

    int GetAppliedCrossover() const noexcept { return appliedCrossover; }
    int GetAppliedPhase() const noexcept { return appliedPhase; }

private:
    using Notches = std::array<NotchSetting, kNotchCount>;
    static constexpr NotchSetting kNewNotch { kDefaultNotchHz, 0.0f, 1.0f, kSampleRate };

    struct Backup
    {
        int optionalGain = 0;
        int crossover = kDefaultCrossoverHz;
        Notches notches = FilterSettings::Filled<kNotchCount> (kNewNotch);
    };

    // The two routing requests of an input ([a 40 00 ...] and [a 40 01 ...]).
    bool SendRouting (int routedInput, bool digitalA);
    // SetAnalogOutputHighPass; true when the loudspeaker took the request.
    bool StoreAndSendAnalogOutputHighPass (int on, bool sendOnly);
    // A notch re-sent from its stored frequency and Q with the given gain.
    void SendNotch (int index, float gain, bool sendOnly);

    int crossover = kDefaultCrossoverHz;
    int analogOutputHighPass = 0;
    int phase = 0;
    juce::String phaseCalibratedWith { "0" };
    int lfeChannel = kLfeNone;
    int lfePlus10dB = 0;
    int lfeCrossover = kLfeCrossoverHz;
    bool multiChannelAesEbu = false;
    Notches notches = FilterSettings::Filled<kNotchCount> (kNewNotch);

    // What the loudspeaker currently plays.
    int appliedCrossover = kDefaultCrossoverHz;
    int appliedPhase = 0;
    bool phaseNegative = false;
    // Set while the calibration bypass plays every notch flat: notch 1,
    // which every delay change re-sends, then stays flat too.
    bool notchesFlat = false;

    Backup backup;
    Gen2Requests requests { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubwooferGen2)
};
