#pragma once

#include "DeviceModel.h"
#include "FilterSettings.h"

#include <array>

// The generation-1 two-way and three-way monitors (TwowayGen1, ThreewayGen1,
// ThreewayGen1_1) share one design: a bass-management crossover, two low
// shelves, two high shelves and a bank of notches computed by the computer
// in the loudspeaker's 24-bit fixed-point format, a delay of up to 85 ms,
// four inputs, signal modes, a memory for the settings, status, latency and
// (on the newest of them) an optional input gain in 6 dB steps and QVZ
// power saving.
//
// Every filter runs at a sample rate the loudspeaker reports per filter as a
// 24-bit word; the model asks for it once per filter (word 0 = not known
// yet), keeps it and saves it in the setup file. A filter whose word is not
// known is stored but not sent.
//
// The families differ in a few points that Variant names; each family class
// passes its own and adds its store-defaults sequence. Filter operations take
// 0-based indexes; on the wire filters are numbered from 1 (high shelves
// 0x81 and 0x82).
class Gen1Monitor : public DeviceModel
{
public:
    static constexpr int kShelfCount = 2;
    static constexpr int kMaxNotchCount = 6;
    static constexpr double kMaxDelayMs = 85.0;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr float kDefaultLowShelfHz = 100.0f;
    static constexpr float kDefaultHighShelfHz = 6000.0f;
    static constexpr float kDefaultNotchHz = 1000.0f;
    static constexpr float kDefaultNotchQ = 1.0f;

    // Limits the setters apply (and write back to the caller's variables).
    static constexpr float kMaxFirstHighShelfGainDb = 3.0f;
    static constexpr float kMaxShelfGainDb = 0.0f;
    static constexpr float kMaxNotchGainDb = 0.0f;
    static constexpr float kMaxNotchQ = 30.0f;
    static constexpr float kMinNotchQ = 0.1f;

    // Latency the loudspeakers have unless they report a longer one.
    static constexpr double kDefaultLatencySeconds = 0.01521;

    // The rate the pages draw a filter at when the loudspeaker's own is not used.
    static constexpr int kNominalSampleRate = 48000;

    // Where the families differ.
    struct Variant
    {
        const char* className;
        int notchCount;
        bool optionalGainAndQvz;       // the optional input gain and QVZ exist
        bool asksLowShelfRateAlways;   // low-shelf getters ask while online, whatever is known
        bool keepsNotchRatesFromBlock; // else a loaded notch asks the loudspeaker again
        bool closesWithFullBandOff;    // sending all settings ends with [a 3D 00 00]
        bool reportsStatusValue;       // ReadStatus sets its value output
        bool drawsShelvesAtWordRate;   // GetFilters' shelves run at the shelf's word, else 48000
        bool preparationEndsWithCrossover; // measurement preparation ends [a 2B 05] and the crossover
    };

    ~Gen1Monitor() override = default;

    const Variant& GetVariant() const noexcept { return variant; }
    int GetNotchCount() const noexcept { return variant.notchCount; }

    // The sample-rate words, 0 while not known; 0 for an index outside the bank.
    int GetLowShelfRateWord (int index) const noexcept;
    int GetHighShelfRateWord (int index) const noexcept;
    int GetNotchRateWord (int index) const noexcept;

    // ---- the table of operations ----------------------------------------------

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input unless sendOnly; with send (and online) the input
    // request goes out (input 0 wrapped in the signal modes it needs). The
    // two digital flags are not used. True when the input request was accepted.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    // One digital input: every input asks for channel 1's, and only channel 1 is kept.
    int GetAesChannel (int) override { return aesChannels[0]; }
    void SetAesChannels (int channel1, int, int, int, bool, bool) override { aesChannels[0] = channel1; }

    void BackupSettings() override;
    void RestoreSettings() override;
    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;
    bool SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                        int level, int tone) override;

    void SetLevel (double db, bool sendOnly) override { StoreAndSendLevel (db, sendOnly); }
    bool SetDelay (double ms, bool sendOnly) override;

    // Four status bytes; status[0] bit 0 is the stored-settings switch.
    bool ReadStatus (int status[8], double& value) override;
    bool IsStoredSwitchOn() override;

    void GetLowShelf (int index, float& frequency, float& gain) override;
    void SetLowShelf (int index, float& frequency, float& gain, bool sendOnly) override;
    void GetHighShelf (int index, float& frequency, float& gain) override;
    void SetHighShelf (int index, float& frequency, float& gain, bool sendOnly) override;
    void GetNotch (int index, float& frequency, float& gain, float& q) override;
    void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) override;

    // An imported delay is stored as read; it may lie far outside 0..85.
    int GetDelayHeadroom() override { return TruncateToInt (kMaxDelayMs - timeOfFlightDelay); }

    void GetCrossover (int& hz) override { hz = crossoverFrequency; }
    bool SetCrossover (int hz, bool sendOnly) override;

    bool ImportOptimizerText (juce::InputStream& stream) override;
    bool ImportFilterGroups (juce::InputStream&) override { return false; }
    bool ImportOptimizerJson (juce::var entry) override;

    bool GetSystemLatency (double& seconds) override;
    bool StoreSettingsWithLevelOffset (float unused, float offsetDb) override;
    bool StoreSettings() override;
    bool SendReset() override;
    bool SetQVZ (int delay, int sensitivity) override;
    bool GetQVZ (int& delay, int& sensitivityCode) override;
    bool SetLEDDisable (int) override { return false; }
    bool ReservedSlot() override { return false; }
    bool SetStartupLevel (double db) override;
    bool SetOptionalGain (float db, bool sendOnly) override;
    bool GetOptionalGain (float& db) override;
    bool SetReferenceSignal (bool on) override;
    std::vector<FilterRecord> GetFilters() override;

protected:
    explicit Gen1Monitor (const Variant& variant);
    Gen1Monitor (const Gen1Monitor& source, bool copyCalibration);

    // Pieces of the families' store-defaults sequences.
    void SendFullScaleStartupLevel();
    bool SendStore();
    void SendZeroQvz();

private:
    using Shelves = std::array<ShelfSetting, kShelfCount>;
    using Notches = std::array<NotchSetting, kMaxNotchCount>;
    static constexpr NotchSetting kNewNotch { kDefaultNotchHz, 0.0f, kDefaultNotchQ, 0 };

    // What BackupSettings keeps besides the base's level and delay. The
    // sample-rate words are the loudspeaker's, not settings.
    struct Backup
    {
        int crossoverFrequency = kDefaultCrossoverHz;
        int optionalGain = 0;
        Shelves lowShelves {};
        Shelves highShelves {};
        Notches notches = FilterSettings::Filled<kMaxNotchCount> (kNewNotch);
    };

    enum class ShelfKind { low, high };

    void ResetFilters();
    Shelves& ShelvesOf (ShelfKind kind) { return kind == ShelfKind::low ? lowShelves : highShelves; }
    static uint8_t ShelfId (ShelfKind kind, int index);

    void GetShelf (ShelfKind kind, int index, float& frequency, float& gain);
    void SetShelf (ShelfKind kind, int index, float& frequency, float& gain, bool sendOnly);
    void AskShelfRate (ShelfKind kind, int index);
    void BuildInputRequest (KNetMessage& message, int newInput);

    // The options of the block's settings lines.
    int SettingsLines() const noexcept;

    // A block's filter number line and the value lines after it.
    // The value lines after a filter's number line, the current line of lines.
    bool LoadFilterLines (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded);

    Variant variant;
    int crossoverFrequency = kDefaultCrossoverHz;
    Shelves lowShelves {};
    Shelves highShelves {};
    Notches notches = FilterSettings::Filled<kMaxNotchCount> (kNewNotch);
    Backup backup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Gen1Monitor)
};
