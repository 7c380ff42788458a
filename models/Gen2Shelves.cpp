/*
 * Holds the live and backup values of four shelf filters, limits them and turns them into biquads
 * for the loudspeaker. Set is the one way out: SendFlat and SendStored both go through it, so the
 * gain limits and the online check apply to them too. The sample-rate word links loading and
 * reading: LoadLines takes it from the file, Set replaces it with the processing rate, and Get may
 * ask the loudspeaker while it is 0.
 */
#include "Gen2Shelves.h"

#include "DeviceModel.h"
#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

#include <algorithm>
#include <cmath>

// The owner and the requests are held by reference and must outlive this object; the setup is
// copied.
Gen2Shelves::Gen2Shelves (DeviceModel& ownerToUse, Gen2Requests& requestsToUse, const Setup& setupToUse)
    : owner (ownerToUse), requests (requestsToUse), setup (setupToUse)
{
}

void Gen2Shelves::Reset() noexcept
{
    lows.fill ({ kDefaultLowHz, 0.0f, setup.sampleRate });
    highs.fill ({ kDefaultHighHz, 0.0f, setup.sampleRate });
}

// Backups and setup stay this object's own.
void Gen2Shelves::CopyFrom (const Gen2Shelves& source) noexcept
{
    lows = source.lows;
    highs = source.highs;
}

void Gen2Shelves::Get (Kind kind, int index, float& frequency, float& gain)
{
    if (index < 0 || index >= kCount)
        return;

    auto& shelf = Of (kind)[(size_t) index];
    if (setup.wordRead != WordRead::none && shelf.sampleRateWord == 0 && owner.IsOnline())
    {
        int rate = 0;
        // With askOnly the word stays 0, so every online Get asks again until a Set fills it. A
        // reply without a rate also leaves it 0.
        if (requests.SendFilterRead (SlotOf (kind, index), setup.wordRead == WordRead::keepReported ? &rate : nullptr)
            && setup.wordRead == WordRead::keepReported)
            shelf.sampleRateWord = rate;
    }
    frequency = shelf.frequency;
    gain = shelf.gain;
}

void Gen2Shelves::Set (Kind kind, int index, float& frequency, float& gain, bool sendOnly)
{
    const char* name = kind == Kind::low ? "low shelf" : "high shelf";
    if (index < 0 || index >= kCount)
    {
        requests.Log (juce::String::formatted ("there is no %s %d: ignored", name, index + 1));
        return;
    }
    // Checked before the limit below, because std::min would let a NaN gain through.
    if (! std::isfinite (frequency) || ! std::isfinite (gain))
    {
        requests.Log (juce::String::formatted ("%s %d is not a number: ignored", name, index + 1));
        return;
    }

    // A request for 5 dB becomes 3 dB on the first shelf and 0 dB on the second; -4 dB passes
    // unchanged on both.
    gain = std::min (gain, index == 0 ? kMaxFirstGainDb : kMaxSecondGainDb);

    auto& shelf = Of (kind)[(size_t) index];
    if (! sendOnly)
    {
        shelf.frequency = frequency;
        shelf.gain = gain;
    }
    // Updated even for send-only and offline calls.
    shelf.sampleRateWord = setup.sampleRate;
    if (! owner.IsOnline())
        return;

    TwowayGen2Filters::Outcome outcome;
    const auto biquad = kind == Kind::low
                            ? TwowayGen2Filters::LowShelf (frequency, gain, TwowayGen2Filters::kGentleShelfQ, setup.sampleRate, outcome)
                            : TwowayGen2Filters::HighShelf (frequency, gain, setup.highShelfQ, setup.sampleRate, outcome);
    requests.SendFilter (SlotOf (kind, index), biquad, outcome, name, index + 1, frequency, setup.sampleRate);
}

void Gen2Shelves::SendFlat (Kind kind, int index, bool sendOnly)
{
    // The index must be 0 or 1: the array is read before Set checks it.
    float frequency = Of (kind)[(size_t) index].frequency, gain = 0.0f;
    Set (kind, index, frequency, gain, sendOnly);
}

void Gen2Shelves::SendStored()
{
    for (auto kind : { Kind::low, Kind::high })
    {
        for (int i = 0; i < kCount; ++i)
        {
            // A copy, since Set writes the limited gain back through its references.
            auto s = Of (kind)[(size_t) i];
            Set (kind, i, s.frequency, s.gain, false);
        }
    }
}

int Gen2Shelves::SampleRateWord (int slot) const noexcept
{
    if (slot >= 0 && slot < kCount)
        return lows[(size_t) slot].sampleRateWord;
    // Slot 3, for example, is the second high shelf, highs[1].
    if (slot >= kFirstHighSlot && slot < kFirstHighSlot + kCount)
        return highs[(size_t) (slot - kFirstHighSlot)].sampleRateWord;
    return 0;
}

void Gen2Shelves::AddRecords (std::vector<FilterRecord>& list) const
{
    FilterSettings::AddShelfRecords (list, FilterRecord::kTypeLowShelf, lows, TwowayGen2Filters::kGentleShelfQ);
    FilterSettings::AddShelfRecords (list, FilterRecord::kTypeHighShelf, highs, setup.highShelfQ);
}

void Gen2Shelves::Backup() noexcept
{
    backupLows = lows;
    backupHighs = highs;
}

void Gen2Shelves::Restore() noexcept
{
    FilterSettings::RestoreValues (lows, backupLows);
    FilterSettings::RestoreValues (highs, backupHighs);
}

bool Gen2Shelves::Save (juce::OutputStream& stream) const
{
    return FilterBlockLines::WriteShelves (stream, FilterBlockLines::kLowShelfKey, lows)
        && FilterBlockLines::WriteShelves (stream, FilterBlockLines::kHighShelfKey, highs);
}

bool Gen2Shelves::LoadLines (ModelBlockFormat::LineReader& lines, Kind kind, int number, bool& blockEnded)
{
    FilterBlockLines::Values values;
    // Read before the number is checked, so that a skipped shelf's lines are consumed too.
    if (! FilterBlockLines::ReadValues (lines, false, values, blockEnded))
        return false;

    const int index = number - 1;
    if (index < 0 || index >= kCount)
    {
        const auto* key = kind == Kind::low ? FilterBlockLines::kLowShelfKey : FilterBlockLines::kHighShelfKey;
        requests.Log ("setup file names " + juce::String (key) + " " + juce::String (number)
                      + ", which this loudspeaker does not have: skipped");
        return true;
    }

    auto& s = (kind == Kind::low ? lows : highs)[(size_t) index];
    // Stored without limits; SendStored applies them later.
    s.frequency = values.frequency;
    s.gain = values.gain;
    s.sampleRateWord = ModelBlockFormat::ParseInteger (values.Word());
    return true;
}
