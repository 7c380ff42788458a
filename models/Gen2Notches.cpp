/*
 * Keeps sixteen notch settings in memory and turns them into peaking biquads for the loudspeaker.
 * Set is the one place that limits values and sends them; SendFlat and SendStored both go through
 * it. LoadLines, and code that writes through All, put values into the array unlimited, and
 * SendStored limits them later. Each setting also carries a sample-rate word, where 0 means not
 * known and lets Get wake the slot.
 */
#include "Gen2Notches.h"

#include "DeviceModel.h"
#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

#include <algorithm>
#include <cmath>

Gen2Notches::Gen2Notches (DeviceModel& ownerToUse, Gen2Requests& requestsToUse, int sampleRateToUse)
    : owner (ownerToUse), requests (requestsToUse), sampleRate (sampleRateToUse)
{
}

void Gen2Notches::Reset() noexcept
{
    notches.fill ({ kDefaultHz, 0.0f, 1.0f, sampleRate });
}

// The backup is not copied along.
void Gen2Notches::CopyFrom (const Gen2Notches& source) noexcept
{
    notches = source.notches;
}

void Gen2Notches::Get (int index, float& frequency, float& gain, float& q)
{
    if (index < 0 || index >= kCount)
        return;

    auto& notch = notches[(size_t) index];
    // The word is set before the read goes out, so later calls skip the read, even after a
    // refusal, until something such as a setup file puts 0 back.
    if (notch.sampleRateWord == 0 && owner.IsOnline())
    {
        // Notches always run at the processing rate; the read only wakes the slot.
        notch.sampleRateWord = sampleRate;
        requests.SendFilterRead (kFirstSlot + index);
    }
    frequency = notch.frequency;
    gain = notch.gain;
    q = notch.q;
}

void Gen2Notches::Set (int index, float& frequency, float& gain, float& q, bool sendOnly)
{
    if (index < 0 || index >= kCount)
    {
        requests.Log (juce::String::formatted ("there is no notch %d: ignored", index + 1));
        return;
    }
    // This has to come before the limits: comparisons with NaN are false, so a NaN would slip
    // through them into the biquad. Infinite values are turned away here too.
    if (! std::isfinite (frequency) || ! std::isfinite (gain) || ! std::isfinite (q))
    {
        requests.Log (juce::String::formatted ("notch %d is not a number: ignored", index + 1));
        return;
    }

    // There is only an upper limit: 9 dB becomes 6 dB, -40 dB stays.
    gain = std::min (gain, kMaxGainDb);
    if (q > kMaxQ)
        q = kMaxQ;
    else if (q <= 0.0f)
        q = kMinQ;

    auto& notch = notches[(size_t) index];
    if (! sendOnly)
    {
        notch.frequency = frequency;
        notch.gain = gain;
        notch.q = q;
    }
    // Set even for sendOnly or offline, since notches run at no other rate.
    notch.sampleRateWord = sampleRate;
    if (! owner.IsOnline())
        return;

    TwowayGen2Filters::Outcome outcome;
    const auto biquad = TwowayGen2Filters::Peaking (frequency, gain, q, sampleRate, outcome);
    requests.SendFilter (kFirstSlot + index, biquad, outcome, "notch", index + 1, frequency, sampleRate);
}

void Gen2Notches::SendFlat (int index, bool sendOnly)
{
    // Set writes limits back into its arguments, hence the copies. The index must be 0 to 15, as
    // the array is read before Set checks it.
    const auto& n = notches[(size_t) index];
    float frequency = n.frequency, gain = 0.0f, q = n.q;
    Set (index, frequency, gain, q, sendOnly);
}

void Gen2Notches::SendStored()
{
    for (int i = 0; i < kCount; ++i)
    {
        auto n = notches[(size_t) i];
        // With sendOnly false the limited values replace the stored ones, offline too: an imported
        // gain of 8 dB is 6 dB afterwards.
        Set (i, n.frequency, n.gain, n.q, false);
    }
}

int Gen2Notches::SampleRateWord (int slot) const noexcept
{
    return slot >= kFirstSlot && slot < kFirstSlot + kCount ? notches[(size_t) (slot - kFirstSlot)].sampleRateWord : 0;
}

void Gen2Notches::AddRecords (std::vector<FilterRecord>& list) const
{
    FilterSettings::AddNotchRecords (list, notches);
}

void Gen2Notches::Backup() noexcept
{
    backup = notches;
}

void Gen2Notches::Restore() noexcept
{
    FilterSettings::RestoreValues (notches, backup);
}

bool Gen2Notches::Save (juce::OutputStream& stream) const
{
    return FilterBlockLines::WriteNotches (stream, notches);
}

bool Gen2Notches::LoadLines (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded)
{
    FilterBlockLines::Values values;
    // The value lines are read before the number is judged, so an unknown notch, such as 17, is
    // skipped whole and loading goes on with the line after it.
    if (! FilterBlockLines::ReadValues (lines, true, values, blockEnded))
        return false;

    const int index = number - 1;
    if (index < 0 || index >= kCount)
    {
        requests.Log ("setup file names " + juce::String (FilterBlockLines::kNotchKey) + " " + juce::String (number)
                      + ", which this loudspeaker does not have: skipped");
        return true;
    }

    auto& n = notches[(size_t) index];
    n.frequency = values.frequency;
    n.gain = values.gain;
    n.q = values.q;
    n.sampleRateWord = ModelBlockFormat::ParseInteger (values.Word());
    return true;
}
