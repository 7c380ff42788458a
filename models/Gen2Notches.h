#pragma once

#include "FilterSettings.h"
#include "Gen2Requests.h"
#include "ModelBlockFormat.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class DeviceModel;

// The sixteen notches of the generation-2 two-way and three-way monitors:
// filter slots 4 to 19, run as floating-point peaking biquads at the
// processing rate. A family holds one, bound to itself and its Gen2Requests.
//
// Notch operations take a 0-based index (0 to 15). Setters limit the gain to
// 6 dB and Q to 0.1 .. 30 (and write the limits back to the caller's
// variables).
class Gen2Notches
{
public:
    static constexpr int kCount = 16;
    static constexpr int kFirstSlot = 4;
    static constexpr float kDefaultHz = 1000.0f;
    static constexpr float kMaxGainDb = 6.0f;
    static constexpr float kMaxQ = 30.0f;
    static constexpr float kMinQ = 0.1f;

    using Notches = std::array<NotchSetting, kCount>;

    Gen2Notches (DeviceModel& owner, Gen2Requests& requests, int sampleRate);

    // 1 kHz, 0 dB, Q 1, the processing rate.
    void Reset() noexcept;
    void CopyFrom (const Gen2Notches& source) noexcept;

    void Get (int index, float& frequency, float& gain, float& q);
    void Set (int index, float& frequency, float& gain, float& q, bool sendOnly);
    // The notch at 0 dB, at its stored frequency and Q (from copies).
    void SendFlat (int index, bool sendOnly);
    // Every notch as stored, with the setters' limits applied to the stored
    // values too.
    void SendStored();

    Notches& All() noexcept { return notches; }
    const Notches& All() const noexcept { return notches; }

    // The word of slot 4..19; 0 for any other slot.
    int SampleRateWord (int slot) const noexcept;

    void AddRecords (std::vector<FilterRecord>& list) const;

    void Backup() noexcept;
    void Restore() noexcept;

    bool Save (juce::OutputStream& stream) const;
    // The value lines after a notch's number line; as Gen2Shelves::LoadLines.
    bool LoadLines (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded);

private:
    static constexpr NotchSetting kNewNotch { kDefaultHz, 0.0f, 1.0f, 0 };

    DeviceModel& owner;
    Gen2Requests& requests;
    int sampleRate;
    Notches notches = FilterSettings::Filled<kCount> (kNewNotch);
    Notches backup = FilterSettings::Filled<kCount> (kNewNotch);

    JUCE_DECLARE_NON_COPYABLE (Gen2Notches)
};
