#pragma once

#include "FilterSettings.h"
#include "Gen2Requests.h"
#include "ModelBlockFormat.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class DeviceModel;

// The two low and two high shelves of the generation-2 monitors and woofer
// systems: filter slots 0 and 1 (low) and 2 and 3 (high), run as
// floating-point biquads at the processing rate. A family holds one, bound
// to itself and its Gen2Requests, and hands its shelf operations to it.
//
// Shelf operations take a 0-based index (0 or 1). Setters limit the gain
// (and write the limit back to the caller's variable): the first shelf of
// each kind boosts up to 3 dB, the second only cuts.
class Gen2Shelves
{
public:
    static constexpr int kCount = 2;
    static constexpr int kFirstHighSlot = kCount;
    static constexpr float kDefaultLowHz = 100.0f;
    static constexpr float kDefaultHighHz = 6000.0f;
    static constexpr float kMaxFirstGainDb = 3.0f;
    static constexpr float kMaxSecondGainDb = 0.0f;

    enum class Kind { low, high };

    // What a getter does, online, for a shelf whose word is 0 (it came from
    // a setup file): nothing; ask the loudspeaker and keep the rate it
    // reports; or ask only (the answer carries no rate worth keeping).
    enum class WordRead { none, keepReported, askOnly };

    struct Setup
    {
        int sampleRate;
        double highShelfQ;     // the slope of the high shelves as Q
        WordRead wordRead;
    };

    using Shelves = std::array<ShelfSetting, kCount>;

    Gen2Shelves (DeviceModel& owner, Gen2Requests& requests, const Setup& setup);

    // Default frequencies, 0 dB, the processing rate.
    void Reset() noexcept;
    // The live shelves of another (a copy with its calibration).
    void CopyFrom (const Gen2Shelves& source) noexcept;

    void Get (Kind kind, int index, float& frequency, float& gain);
    // Stores the values unless sendOnly and, online, sends them.
    void Set (Kind kind, int index, float& frequency, float& gain, bool sendOnly);
    // The shelf at 0 dB, at its stored frequency (from copies: a send-only
    // call must not touch the stored values, not even by limiting them).
    void SendFlat (Kind kind, int index, bool sendOnly);
    // Every shelf as stored, with the setters' limits applied to the stored
    // values too.
    void SendStored();

    Shelves& Of (Kind kind) noexcept { return kind == Kind::low ? lows : highs; }
    const Shelves& Of (Kind kind) const noexcept { return kind == Kind::low ? lows : highs; }

    // The word of slot 0..3; 0 for any other slot.
    int SampleRateWord (int slot) const noexcept;

    // Low shelves, then high shelves, drawn at their words.
    void AddRecords (std::vector<FilterRecord>& list) const;

    void Backup() noexcept;
    // The backup's values; the words stay the loudspeaker's.
    void Restore() noexcept;

    // The block lines of the four shelves.
    bool Save (juce::OutputStream& stream) const;
    // The value lines after a shelf's number line, read from the block's
    // reader; a number the family has no shelf for is passed over (logged).
    // False when the block or the stream ended first (blockEnded tells which).
    bool LoadLines (ModelBlockFormat::LineReader& lines, Kind kind, int number, bool& blockEnded);

private:
    static int SlotOf (Kind kind, int index) noexcept { return kind == Kind::low ? index : kFirstHighSlot + index; }

    DeviceModel& owner;
    Gen2Requests& requests;
    Setup setup;
    Shelves lows {};
    Shelves highs {};
    Shelves backupLows {};
    Shelves backupHighs {};

    JUCE_DECLARE_NON_COPYABLE (Gen2Shelves)
};
