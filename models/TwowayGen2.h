#pragma once

#include "DeviceModel.h"
#include "Gen2Requests.h"
#include "TwowayGen2Filters.h"

#include <array>

// The generation-2 two-way monitors (and the other generation-2 loudspeakers
// built on the same processing): two low shelves, two high shelves and
// sixteen notches run as floating-point biquads at 48 kHz, a time-of-flight
// delay of up to 200 ms, an optional input gain, the bass-management
// crossover, input routing, QVZ power saving, the front LED and storing into
// the loudspeaker's memory.
//
// Filter operations take a 0-based index: 0 or 1 for shelves, 0 to 15 for
// notches. On the bus, low shelves are slots 0 and 1, high shelves 2 and 3
// and notches 4 to 19.
class TwowayGen2 final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "TwowayGen2";

    static constexpr int kShelfCount = 2;
    static constexpr int kNotchCount = 16;
    static constexpr int kFilterSlotCount = 2 * kShelfCount + kNotchCount;
    static constexpr int kFirstHighShelfSlot = kShelfCount;
    static constexpr int kFirstNotchSlot = 2 * kShelfCount;
    static constexpr int kSampleRate = 48000;
    static constexpr double kMaxDelayMs = 200.0;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr float kDefaultLowShelfHz = 100.0f;
    static constexpr float kDefaultHighShelfHz = 6000.0f;
    static constexpr float kDefaultNotchHz = 1000.0f;
    static constexpr double kSystemLatencySeconds = 0.01521;

    // Limits the setters apply (and write back to the caller's variables).
    static constexpr float kMaxNotchGainDb = 6.0f;
    static constexpr float kMaxNotchQ = 30.0f;
    static constexpr float kMinNotchQ = 0.1f;
    static constexpr float kMaxFirstShelfGainDb = 3.0f;
    static constexpr float kMaxSecondShelfGainDb = 0.0f;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    TwowayGen2();
    TwowayGen2 (const TwowayGen2& source, bool copyCalibration);
    ~TwowayGen2() override = default;

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input unless sendOnly; with send (and online) the routing
    // request goes out. Digital B decides over digital A. True when a routing
    // request was sent and accepted.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;
    int GetInput() override { return input; }

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    // The loudspeaker has one digital input: every input asks for channel 1's.
    int GetAesChannel (int) override { return aesChannels[0]; }
    void SetAesChannels (int channel1, int, int, int, bool, bool sendOnly) override;

    void BackupSettings() override;
    void RestoreSettings() override;
    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;
    bool SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                        int level, int tone) override;

    void SetLevel (double db, bool sendOnly) override { StoreAndSendLevel (db, sendOnly); }
    double GetLevel() override { return level; }
    void SetCalibrationLevel (double db) override { calibrationLevel = db; }
    double GetCalibrationLevel() override { return CalibrationLevelOrZero(); }
    bool SetDelay (double ms, bool sendOnly) override;
    double GetDelay() override { return timeOfFlightDelay; }

    bool ReadStatus (int status[8], double& value) override;
    bool IsStoredSwitchOn() override;

    void GetLowShelf (int index, float& frequency, float& gain) override;
    void SetLowShelf (int index, float& frequency, float& gain, bool sendOnly) override;
    void GetHighShelf (int index, float& frequency, float& gain) override;
    void SetHighShelf (int index, float& frequency, float& gain, bool sendOnly) override;
    void GetNotch (int index, float& frequency, float& gain, float& q) override;
    void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) override;

    // An imported delay is stored as read; it may lie far outside 0..200.
    int GetDelayHeadroom() override { return TruncateToInt (kMaxDelayMs - timeOfFlightDelay); }
    void SetVideoDelay (int ms, bool sendOnly) override { ApplyVideoDelay (ms, sendOnly); }
    int GetVideoDelay() override { return (int) videoDelay; }

    void GetCrossover (int& hz) override { hz = crossoverFrequency; }
    bool SetCrossover (int hz, bool sendOnly) override;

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
    bool SetReferenceSignal (bool on) override;
    std::vector<FilterRecord> GetFilters() override;

    // The sample-rate word of a filter slot (0 = not read from the
    // loudspeaker yet); 0 for a slot outside 0..19.
    int GetSampleRateWord (int slot) const noexcept;

private:
    struct Shelf
    {
        float frequency = 0.0f;
        float gain = 0.0f;
        int sampleRateWord = kSampleRate;
    };

    struct Notch
    {
        float frequency = kDefaultNotchHz;
        float gain = 0.0f;
        float q = 1.0f;
        int sampleRateWord = kSampleRate;
    };

    // What BackupSettings keeps besides the base's level and delay.
    struct Backup
    {
        int optionalGain = 0;
        int crossoverFrequency = kDefaultCrossoverHz;
        std::array<Shelf, kShelfCount> lowShelves {};
        std::array<Shelf, kShelfCount> highShelves {};
        std::array<Notch, kNotchCount> notches {};
    };

    enum class ShelfKind { low, high };

    void ResetFilters();
    void AddFamilyEditorRecords();

    void GetShelf (ShelfKind kind, int index, float& frequency, float& gain);
    void SetShelf (ShelfKind kind, int index, float& frequency, float& gain, bool sendOnly);
    std::array<Shelf, kShelfCount>& ShelvesOf (ShelfKind kind) { return kind == ShelfKind::low ? lowShelves : highShelves; }
    static int SlotOf (ShelfKind kind, int index) { return kind == ShelfKind::low ? index : kFirstHighShelfSlot + index; }

    void SendFilter (int slot, const TwowayGen2Filters::Biquad& biquad, TwowayGen2Filters::Outcome outcome,
                     const char* what, int number, float frequency);

    // A block's filter number line and the value lines after it.
    bool LoadFilterLines (juce::InputStream& stream, const juce::String& key, int number, bool& blockEnded);

    int optionalGain = 0;          // whole dB
    int crossoverFrequency = kDefaultCrossoverHz;
    std::array<Shelf, kShelfCount> lowShelves {};
    std::array<Shelf, kShelfCount> highShelves {};
    std::array<Notch, kNotchCount> notches {};
    Backup backup;
    Gen2Requests requests { *this, message };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwowayGen2)
};
