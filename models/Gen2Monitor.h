#pragma once

#include "DeviceModel.h"
#include "Gen2Notches.h"
#include "Gen2Requests.h"
#include "Gen2Shelves.h"
#include "TwowayGen2Filters.h"

// The generation-2 two-way and three-way monitors (TwowayGen2, ThreewayGen2)
// share one processing: two low shelves, two high shelves and sixteen
// notches run as floating-point biquads, a time-of-flight delay, an optional
// input gain in whole dB, the bass-management crossover, input routing, QVZ
// power saving, the front LED, the status read and storing into the
// loudspeaker's memory.
//
// The families differ in a few points that Variant names; each family class
// passes its own and adds its setup-file block, its measurement steps and
// the order of its full send.
//
// Filter operations take a 0-based index: 0 or 1 for shelves, 0 to 15 for
// notches. On the bus, low shelves are slots 0 and 1, high shelves 2 and 3
// and notches 4 to 19.
class Gen2Monitor : public DeviceModel
{
public:
    static constexpr int kShelfCount = Gen2Shelves::kCount;
    static constexpr int kNotchCount = Gen2Notches::kCount;
    static constexpr int kFilterSlotCount = 2 * kShelfCount + kNotchCount;
    static constexpr int kFirstHighShelfSlot = Gen2Shelves::kFirstHighSlot;
    static constexpr int kFirstNotchSlot = Gen2Notches::kFirstSlot;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr double kSystemLatencySeconds = 0.01521;

    // Where the families differ.
    struct Variant
    {
        int sampleRate;                  // the processing rate the filters run at
        double maxDelayMs;               // the longest time-of-flight delay
        double highShelfQ;               // the slope of the high shelves as Q
        Gen2Shelves::WordRead shelfWordRead;
        bool digitalBFirst;              // digital B decides over A in the routing, else A over B
    };

    ~Gen2Monitor() override = default;

    void InitDefaults() override {}

    // Stores the input unless sendOnly; with send (and online) the routing
    // request goes out (the variant says which digital input decides). True
    // when a routing request was sent and accepted.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;

    // The loudspeaker has one digital input: every input asks for channel 1's.
    int GetAesChannel (int) override { return aesChannels[0]; }
    void SetAesChannels (int channel1, int, int, int, bool, bool sendOnly) override;

    // Level, delay, optional gain and the crossover of the backup; the
    // filters' values (their sample-rate words stay the loudspeaker's).
    void BackupSettings() override;
    void RestoreSettings() override;

    bool SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                        int level, int tone) override;

    void SetLevel (double db, bool sendOnly) override { StoreAndSendLevel (db, sendOnly); }
    bool SetDelay (double ms, bool sendOnly) override;

    bool ReadStatus (int status[8], double& value) override;
    bool IsStoredSwitchOn() override;

    void GetLowShelf (int index, float& frequency, float& gain) override { shelves.Get (Gen2Shelves::Kind::low, index, frequency, gain); }
    void SetLowShelf (int index, float& frequency, float& gain, bool sendOnly) override
    {
        shelves.Set (Gen2Shelves::Kind::low, index, frequency, gain, sendOnly);
    }
    void GetHighShelf (int index, float& frequency, float& gain) override { shelves.Get (Gen2Shelves::Kind::high, index, frequency, gain); }
    void SetHighShelf (int index, float& frequency, float& gain, bool sendOnly) override
    {
        shelves.Set (Gen2Shelves::Kind::high, index, frequency, gain, sendOnly);
    }
    void GetNotch (int index, float& frequency, float& gain, float& q) override { notches.Get (index, frequency, gain, q); }
    void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) override
    {
        notches.Set (index, frequency, gain, q, sendOnly);
    }

    // An imported delay is stored as read; it may lie far outside the range.
    int GetDelayHeadroom() override { return TruncateToInt (variant.maxDelayMs - timeOfFlightDelay); }

    void GetCrossover (int& hz) override { hz = crossoverFrequency; }
    bool SetCrossover (int hz, bool sendOnly) override;

    // The room optimiser's results become the settings. Nothing is sent: the
    // values reach the loudspeaker with the next SendAllSettings, whose
    // setters apply the limits.
    bool ImportOptimizerText (juce::InputStream& stream) override;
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

    // ---- beyond the shared interface ------------------------------------

    // The sample-rate word of a filter slot (0 = not known); 0 for a slot
    // outside 0..19.
    int GetSampleRateWord (int slot) const noexcept;

protected:
    explicit Gen2Monitor (const Variant& variant);
    // The crossover always; the filters with the calibration, else the
    // defaults. The optional gain starts at 0 dB.
    Gen2Monitor (const Gen2Monitor& source, bool copyCalibration, const Variant& variant);

    // Default frequencies, 0 dB, the processing rate.
    void ResetFilters();
    // Every shelf and notch at 0 dB, at its stored frequency (and Q), the
    // stored values untouched.
    void SendFlatFilters();

    // The filter lines of the setup-file block.
    bool SaveFilterLines (juce::OutputStream& stream) const;
    enum class FilterLine { lowShelf, highShelf, notch };
    // A filter's number line, the current line of lines (its value is the
    // filter's number, counted from 1), and the value lines after it. False
    // when the block or the stream ended first (blockEnded tells which).
    bool LoadFilterLines (ModelBlockFormat::LineReader& lines, FilterLine kind, bool& blockEnded);

    const Variant variant;
    int crossoverFrequency = kDefaultCrossoverHz;
    Gen2Requests requests { *this };
    Gen2Shelves shelves { *this, requests, { variant.sampleRate, variant.highShelfQ, variant.shelfWordRead } };
    Gen2Notches notches { *this, requests, variant.sampleRate };

private:
    // What BackupSettings keeps besides the base's level and delay and the filters' own backups.
    int backupOptionalGain = 0;
    int backupCrossoverFrequency = kDefaultCrossoverHz;

    JUCE_DECLARE_NON_COPYABLE (Gen2Monitor)
};
