#pragma once

#include "DeviceModel.h"
#include "Gen2Requests.h"
#include "FilterBank.h"
#include "TwowayGen2Filters.h"

#include <array>

// The woofer systems: a generation-2 loudspeaker that takes over the low end
// of one main monitor, its partner (whose serial text it keeps). Besides the
// settings of the two-way monitors (level, delay, optional gain, two low and
// two high shelves, notches, routing, QVZ, LED, memory) it carries:
// - a slot bank: twelve notches (slots 4 to 15), six room filters given as
//   ready-made terms (slots 16 to 21) and four further slots only the
//   filter-group import fills (22 to 25, never sent nor saved);
// - the BW and FW banks of twenty ready-made sections each;
// - a bass-extension mode that loads one of the constant presets into the
//   banks, the bass-extension crossover and the two calibration ratings.
// Every filter runs at 48 kHz. The crossover of these loudspeakers is always
// full band (1).
//
// Filter operations take a 0-based index: 0 or 1 for shelves, 0 to 11 for
// notches; slot-bank entry i is slot i + 4 on the bus.
class WooferExtensionGen2 final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "WooferExtensionGen2";

    static constexpr int kShelfCount = 2;
    static constexpr int kNotchCount = 12;
    static constexpr int kListedNotchCount = 4;     // listed, neutralised for measurements
    static constexpr int kFirstRoomEntry = 12;
    static constexpr int kRoomEntryCount = 6;
    static constexpr int kFirstExtraEntry = kFirstRoomEntry + kRoomEntryCount;
    static constexpr int kSlotEntryCount = 22;      // slot-bank entries that stand for a slot
    static constexpr int kBankEntryCount = 20;      // BW and FW entries in use
    static constexpr int kFirstHighShelfSlot = kShelfCount;
    static constexpr int kFirstNotchSlot = 2 * kShelfCount;
    static constexpr int kSampleRate = 48000;
    static constexpr double kMaxDelayMs = 100.0;
    static constexpr int kFullBand = kFullBandCrossover;
    static constexpr float kDefaultLowShelfHz = 100.0f;
    static constexpr float kDefaultHighShelfHz = 6000.0f;
    static constexpr float kDefaultEntryHz = 100.0f;
    static constexpr double kSystemLatencySeconds = 0.01521;
    static constexpr const char* kNoPartner = "0";

    static constexpr float kMaxFirstShelfGainDb = 3.0f;
    static constexpr float kMaxSecondShelfGainDb = 0.0f;

    // Bass-extension modes: 0 is off; a new model runs the default preset.
    static constexpr int kModeOff = 0;
    static constexpr int kDefaultMode = -1;

    // What the memory keeps as defaults, and the optional gain of the
    // woofer-system measurement.
    static constexpr int kStoredDefaultsExtensionHz = 200;
    static constexpr float kMeasurementOptionalGainDb = 6.0f;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    WooferExtensionGen2();
    WooferExtensionGen2 (const WooferExtensionGen2& source, bool copyCalibration);
    ~WooferExtensionGen2() override = default;

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input unless sendOnly; with send (and online) the routing
    // request goes out. Digital A decides over digital B; inputs outside 0..4
    // have no routing. True when a routing request was sent and accepted.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;
    bool PrepareWooferSystemMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover,
                                         bool route1, bool route2, bool route3) override;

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
    // The delay goes out with the video delay even while measuring: the
    // woofer system must stay in time with its partner.
    bool SetDelay (double ms, bool sendOnly) override;

    bool ReadStatus (int status[8], double& value) override;
    bool IsStoredSwitchOn() override;

    void GetLowShelf (int index, float& frequency, float& gain) override;
    void SetLowShelf (int index, float& frequency, float& gain, bool sendOnly) override;
    void GetHighShelf (int index, float& frequency, float& gain) override;
    void SetHighShelf (int index, float& frequency, float& gain, bool sendOnly) override;
    void GetNotch (int index, float& frequency, float& gain, float& q) override;
    // Gain and Q are not limited; a Q of 0 or less is kept, and played, as 1.
    void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) override;

    int GetDelayHeadroom() override { return TruncateToInt (kMaxDelayMs - timeOfFlightDelay); }

    void GetCrossover (int& hz) override { hz = crossoverFrequency; }
    // Always full band, whatever is asked.
    bool SetCrossover (int hz, bool sendOnly) override;

    void GetBassExtension (int& mode, int& hz) override;
    // Stores the mode unless sendOnly and loads its preset: stored and sent,
    // or with sendOnly only played. Always true.
    bool SetBassExtensionMode (int mode, bool sendOnly) override;
    // Stores the crossover unless sendOnly; the loudspeaker takes it through
    // its partner, so nothing is sent. True while online.
    bool SetBassExtensionXO (int hz, bool sendOnly) override;

    juce::String GetPhaseCalibratedWith() override { return phaseCalibratedWith; }
    // Line breaks would end the setup-file line early: they are dropped.
    void SetPhaseCalibratedWith (juce::String serial) override;

    bool ImportOptimizerText (juce::InputStream&) override { return false; }
    // The woofer-system calibration's result: crossover, ratings and the
    // filter groups into the banks. Nothing is sent. Always false.
    bool ImportFilterGroups (juce::InputStream& stream) override;
    bool ImportOptimizerJson (juce::var) override { return false; }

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
    bool SetReferenceSignal (bool) override { return false; }
    bool SetRatings (float flatness, float correlated) override;
    bool GetRatings (float& flatness, float& correlated) override;
    std::vector<FilterRecord> GetFilters() override;

    // ---- beyond the shared interface ------------------------------------

    // The preset of a mode into notches, room entries and both banks: stored,
    // and sent while online.
    void ApplyBassExtensionPreset (int mode);

    // Stores a bank entry and sends its terms (sendOnly: only sends). BW and
    // FW take indexes 0 to 19 (and an entry whose own index is 0 to 19), the
    // slot bank 0 to 21. Entries with terms that are no numbers are refused;
    // terms the processor cannot run are kept but sent flat. False when
    // nothing was taken.
    bool SetBwEntry (int index, const FilterBankEntry& entry, bool sendOnly = false);
    bool SetFwEntry (int index, const FilterBankEntry& entry, bool sendOnly = false);
    bool SetSlotEntry (int index, const FilterBankEntry& entry, bool sendOnly = false);

    // The measurement signal mode with the three routing flags; accepted.
    bool SendMeasurementMode (bool route1, bool route2, bool route3);

    const FilterBank& GetBwBank() const noexcept { return bwBank; }
    const FilterBank& GetFwBank() const noexcept { return fwBank; }
    const FilterBank& GetSlotBank() const noexcept { return slotBank; }

    // The sample-rate word of shelf slots 0..3 and notch slots 4..15; 0 elsewhere.
    int GetSampleRateWord (int slot) const noexcept;

private:
    struct Shelf
    {
        float frequency = 0.0f;
        float gain = 0.0f;
        int sampleRateWord = kSampleRate;
    };

    // What BackupSettings keeps besides the base's words.
    struct Backup
    {
        int optionalGain = 0;
        int crossoverFrequency = kFullBand;
        std::array<Shelf, kShelfCount> lowShelves {};
        std::array<Shelf, kShelfCount> highShelves {};
        FilterBank bwBank, fwBank, slotBank;
    };

    enum class ShelfKind { low, high };
    enum class BankKind { bw, fw };

    void ResetShelves();
    void ResetBanks();
    void ApplyPreset (int mode, bool sendOnly);

    void SetShelf (ShelfKind kind, int index, float& frequency, float& gain, bool sendOnly);
    std::array<Shelf, kShelfCount>& ShelvesOf (ShelfKind kind) { return kind == ShelfKind::low ? lowShelves : highShelves; }
    static int SlotOf (ShelfKind kind, int index) { return kind == ShelfKind::low ? index : kFirstHighShelfSlot + index; }

    void SendFlatShelf (ShelfKind kind, int index, bool sendOnly);
    void SendFlatNotch (int index, bool sendOnly);
    // Notches, room entries and both banks as stored.
    void SendStoredBanks();

    bool SetBankEntry (BankKind kind, int index, const FilterBankEntry& entry, bool sendOnly);
    static TwowayGen2Filters::Biquad TermsOf (const FilterBankEntry& entry);
    TwowayGen2Filters::Biquad PlayableTerms (const FilterBankEntry& entry, const char* what, int number);

    void SendFilter (int slot, const TwowayGen2Filters::Biquad& biquad, TwowayGen2Filters::Outcome outcome,
                     const char* what, int number, float frequency);
    void SendCrossoversForMeasurement();

    // A block's filter number line and the lines after it.
    // The lines after a filter's number line, the current line of lines.
    bool LoadFilterLines (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded);
    bool LoadCoefficientLine (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded);

    int crossoverFrequency = kFullBand;
    juce::String phaseCalibratedWith { kNoPartner };
    std::array<Shelf, kShelfCount> lowShelves {};
    std::array<Shelf, kShelfCount> highShelves {};
    FilterBank bwBank, fwBank, slotBank;
    Backup backup;
    Gen2Requests requests { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WooferExtensionGen2)
};
