#pragma once

#include "DeviceModel.h"
#include "FilterSettings.h"

#include <array>

// A QJ monitor: a monitor of the entry line that hangs on one of the eight
// outputs of a QJ subwoofer (QJK235A) instead of on the bus. The subwoofer's
// processor plays the monitor's level, delay and two notches for that
// output, so every request of this model goes to the subwoofer's bus address
// and names the output in its own bytes. The model is online exactly while
// its subwoofer is (its Serial is the subwoofer's).
//
// Its name in the setup and in optimiser results is the subwoofer's serial,
// "_QJ_", the pair number and A (odd output) or B (even output).
//
// Notch operations take indexes 0 and 1; the setup file and the optimiser
// number them 1 and 2.
class QJMonitorGen1 final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "QJMonitorGen1";

    static constexpr int kOutputCount = 8;
    static constexpr int kNotchCount = 2;
    static constexpr double kMaxDelayMs = 41.0;
    static constexpr double kMinLevelDb = -120.0;
    static constexpr float kDefaultNotchHz = 100.0f;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    QJMonitorGen1();
    QJMonitorGen1 (const QJMonitorGen1& source, bool copyCalibration);
    ~QJMonitorGen1() override = default;

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;
    juce::String GetSerialString() override;

    // Stored only: the subwoofer routes its outputs itself.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    int GetAesChannel (int) override { return aesChannels[0]; }
    void SetAesChannels (int channel1, int, int, int, bool, bool) override { aesChannels[0] = channel1; }

    void BackupSettings() override;
    void RestoreSettings() override;
    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;
    bool SetOutputMode (bool m1, bool m2, bool m3, bool m4, bool m5, bool m6, bool m7, bool m8, bool m9,
                        int level, int tone) override;

    void SetLevel (double db, bool sendOnly) override;
    bool SetDelay (double ms, bool sendOnly) override;

    // The monitor reports no status of its own.
    bool ReadStatus (int[8], double&) override { return false; }
    bool IsStoredSwitchOn() override;

    void GetLowShelf (int, float&, float&) override {}
    void SetLowShelf (int, float&, float&, bool) override {}
    void GetHighShelf (int, float&, float&) override {}
    void SetHighShelf (int, float&, float&, bool) override {}

    void GetNotch (int index, float& frequency, float& gain, float& q) override;
    void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) override;

    int GetDelayHeadroom() override { return TruncateToInt (kMaxDelayMs - timeOfFlightDelay); }

    // No crossover: the subwoofer's bass management is the subwoofer's.
    void GetCrossover (int&) override {}
    bool SetCrossover (int, bool) override { return false; }

    bool ImportOptimizerText (juce::InputStream& stream) override;
    bool ImportFilterGroups (juce::InputStream&) override { return false; }
    bool ImportOptimizerJson (juce::var entry) override;

    bool GetSystemLatency (double& seconds) override;
    bool StoreSettingsWithLevelOffset (float unused, float offsetDb) override;
    // The monitor has no memory: storing is the subwoofer's.
    bool StoreSettings() override { return IsOnline(); }
    bool StoreDefaults() override { return IsOnline(); }
    bool SendReset() override { return true; }
    bool SetQVZ (int, int) override { return false; }
    bool GetQVZ (int&, int&) override { return false; }
    bool SetLEDDisable (int) override { return false; }
    bool ReservedSlot() override { return false; }
    bool SetStartupLevel (double) override { return false; }
    bool SetOptionalGain (float, bool) override { return false; }
    bool GetOptionalGain (float&) override { return false; }

    // The subwoofer output 1..8. Any other value is refused and the output
    // kept; a model whose output is none of 1..8 (a new one, or one read so
    // from a file) sends nothing.
    void SetQJOutput (int output) override;
    int GetQJOutput() override { return qjOutput; }

    bool SetReferenceSignal (bool on) override;
    std::vector<FilterRecord> GetFilters() override;

    // The sample-rate word the subwoofer reported for a notch (0 = not read
    // yet); 0 for an index outside 0..1.
    int GetSampleRateWord (int index) const noexcept;

private:
    using Notches = std::array<NotchSetting, kNotchCount>;
    static constexpr NotchSetting kNewNotch { kDefaultNotchHz, 0.0f, 1.0f, 0 };

    // Names the subwoofer and its output too.
    void Log (const juce::String& text) const override;

    // Whether the output is one the subwoofer has; logs when not.
    bool HasOutput() const;
    // The bytes that name the output in the requests.
    uint8_t OutputByte() const noexcept { return (uint8_t) (qjOutput - 1); }
    uint8_t NotchByte (int index) const noexcept { return (uint8_t) (16 * (index + 1) + qjOutput - 1); }
    uint8_t ChannelByte() const noexcept { return (uint8_t) (1u << (qjOutput - 1)); }

    void LearnSampleRateWord (int index);
    void SendNotch (int index, float gain, bool sendOnly);
    void AddEditorRecords();

    int qjOutput = 0;
    Notches notches = FilterSettings::Filled<kNotchCount> (kNewNotch);
    Notches backupNotches = FilterSettings::Filled<kNotchCount> (kNewNotch);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QJMonitorGen1)
};
