/*
 * Holds the settings of a woofer system and turns them into bus messages. The filter setters share
 * one path: check the input, store it unless sendOnly is set, then write it if the loudspeaker is
 * online. Notches and room filters live in the same slotBank, but notches are computed from
 * frequency, gain and Q while room filters and the BW and FW banks carry ready-made terms.
 * ApplyPreset fills those stores for a bass-extension mode, and SendAllSettings replays the whole
 * model in a fixed order. Measurements lean on sendOnly to change the sound without losing what
 * the model holds.
 */
#include "WooferExtensionGen2.h"

#include "WooferExtensionGen2Presets.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using TwowayGen2Filters::Biquad;
    using TwowayGen2Filters::Outcome;

    constexpr uint8_t kFullBandOff = 0x00;

    // The status byte and bit of the stored-settings switch.
    constexpr int kStoredSwitchStatus = 3;
    constexpr int kStoredSwitchBit = 0x04;

    // Pauses the processor needs: after the delay, before the filters of a
    // full push; after level and delay, before the woofer-system measurement.
    constexpr int kAfterDelayMs = 40;
    constexpr int kBeforeWooferMeasurementMs = 200;

    const char* const kModels[] = { "K236A", "K237A" };

    // Input routing [a 40 00 d e f] for inputs 0 to 4 (digital B has rows of its own).
    struct Route
    {
        uint8_t d, e, f;
    };

    // Sizes the three route tables and is also the bound SetInput checks before indexing them, so
    // a new input needs a row in each table.
    constexpr int kRoutedInputs = 5;
    constexpr Route kAnalogueRoutes[kRoutedInputs] = {
        { 0x00, 0x00, 0x00 }, { 0x02, 0x00, 0x01 }, { 0x02, 0x00, 0x02 }, { 0x02, 0x00, 0x03 }, { 0x01, 0x02, 0x00 },
    };
    constexpr Route kDigitalARoutes[kRoutedInputs] = {
        { 0x03, 0x00, 0x00 }, { 0x03, 0x02, 0x01 }, { 0x03, 0x02, 0x02 }, { 0x03, 0x02, 0x03 }, { 0x03, 0x02, 0x00 },
    };
    constexpr Route kDigitalBRoutes[kRoutedInputs] = {
        { 0x04, 0x00, 0x00 }, { 0x04, 0x02, 0x01 }, { 0x04, 0x02, 0x02 }, { 0x04, 0x02, 0x03 }, { 0x04, 0x02, 0x00 },
    };

    // Catches NaN and infinity only. Finite terms that would run unstable pass here and are dealt
    // with later by PlayableTerms, just before sending.
    bool TermsFinite (const FilterBankEntry& entry)
    {
        return std::all_of (entry.coefficients.begin(), entry.coefficients.end(), [] (float t) { return std::isfinite (t); });
    }

    // Turns a table row into an entry, narrowing its numbers to the single precision the bus
    // carries. Frequency, gain, Q and rate stay as a new FilterBankEntry has them, because a
    // preset section is defined by its terms alone.
    FilterBankEntry PresetEntry (int index, const WooferExtensionGen2Presets::Row& row)
    {
        FilterBankEntry e;
        e.index = index;
        for (size_t t = 0; t < row.size(); ++t)
            e.coefficients[t] = (float) row[t];
        return e;
    }

    // A room filter as the presets and a new model leave it: passing everything.
    FilterBankEntry NeutralSlotEntry (int index)
    {
        // Only the descriptive fields are set here; the coefficients stay as FilterBankEntry
        // creates them, and those are what SetSlotEntry sends.
        FilterBankEntry e;
        e.index = index;
        e.sampleRate = WooferExtensionGen2::kSampleRate;
        e.frequency = WooferExtensionGen2::kDefaultEntryHz;
        e.gain = 0.0f;
        e.q = 1.0f;
        return e;
    }
}

// The comparison is exact, so a name with another case or a suffix is not taken.
bool WooferExtensionGen2::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

WooferExtensionGen2::WooferExtensionGen2()
{
    className = kClassName;
    crossoverFrequency = kFullBand;
    rateFlatness = 0.0f;
    rateCorrelated = 0.0f;
    BassExtensionXO = kFullBandCrossover;
    BassExtensionMode = kDefaultMode;
    ResetShelves();
    ResetBanks();
    // Must follow ResetBanks: the preset flattens the notches by reading their frequency and Q
    // from slotBank, and it stores its sections into the banks just made.
    ApplyPreset (BassExtensionMode, false);
}

// The crossover, the phase partner and the extension crossover are taken over in either case. The
// mode, the ratings, the shelves and the bank entries belong to the calibration and follow only
// when copyCalibration is set; otherwise the copy starts from the default mode.
WooferExtensionGen2::WooferExtensionGen2 (const WooferExtensionGen2& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      crossoverFrequency (source.crossoverFrequency),
      phaseCalibratedWith (source.phaseCalibratedWith)
{
    className = kClassName;
    BassExtensionXO = source.BassExtensionXO;
    ResetShelves();
    ResetBanks();
    if (copyCalibration)
    {
        BassExtensionMode = source.BassExtensionMode;
        rateFlatness = source.rateFlatness;
        rateCorrelated = source.rateCorrelated;
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        // The entries in use; the banks' own words and delays stay fresh.
        for (int i = 0; i < kSlotEntryCount; ++i)
            slotBank.entries[(size_t) i] = source.slotBank.entries[(size_t) i];
        for (int i = 0; i < kBankEntryCount; ++i)
        {
            bwBank.entries[(size_t) i] = source.bwBank.entries[(size_t) i];
            fwBank.entries[(size_t) i] = source.fwBank.entries[(size_t) i];
        }
    }
    else
    {
        BassExtensionMode = kDefaultMode;
        rateFlatness = 0.0f;
        rateCorrelated = 0.0f;
        // Without the source's entries the banks would hold no preset, so the default mode's
        // sections are filled in to match BassExtensionMode.
        ApplyPreset (BassExtensionMode, false);
    }
}

void WooferExtensionGen2::ResetShelves()
{
    for (auto& s : lowShelves)
        s = { kDefaultLowShelfHz, 0.0f, kSampleRate };
    for (auto& s : highShelves)
        s = { kDefaultHighShelfHz, 0.0f, kSampleRate };
}

// Replaces the banks whole, then numbers their entries by position. SetBankEntry refuses an entry
// whose own index is outside the bank, so the numbering has to hold before stored entries are sent
// again.
void WooferExtensionGen2::ResetBanks()
{
    bwBank = FilterBank();
    fwBank = FilterBank();
    slotBank = FilterBank();
    for (int i = 0; i < kSlotEntryCount; ++i)
        slotBank.entries[(size_t) i] = NeutralSlotEntry (i);
    for (int i = 0; i < kBankEntryCount; ++i)
    {
        bwBank.entries[(size_t) i].index = i;
        fwBank.entries[(size_t) i].index = i;
    }
}

// Maps a processor slot back to the model: low shelves start at slot 0, high shelves at
// kFirstHighShelfSlot, notches at kFirstNotchSlot. A slot outside these ranges answers 0.
int WooferExtensionGen2::GetSampleRateWord (int slot) const noexcept
{
    if (slot >= 0 && slot < kShelfCount)
        return lowShelves[(size_t) slot].sampleRateWord;
    if (slot >= kFirstHighShelfSlot && slot < kFirstNotchSlot)
        return highShelves[(size_t) (slot - kFirstHighShelfSlot)].sampleRateWord;
    if (slot >= kFirstNotchSlot && slot < kFirstNotchSlot + kNotchCount)
        return slotBank.entries[(size_t) (slot - kFirstNotchSlot)].sampleRate;
    return 0;
}

// ---- level, delay, gain ---------------------------------------------------------

bool WooferExtensionGen2::SetDelay (double ms, bool sendOnly)
{
    // TakeDelay sees the time-of-flight part alone, while the loudspeaker gets the sum with the
    // video delay, clamped to 0 up to the family's limit. If TakeDelay refuses, nothing is sent.
    return TakeDelay (ms, sendOnly, kMaxDelayMs)
        && SendDelay (std::clamp ((float) (ms + videoDelay), 0.0f, (float) kMaxDelayMs));
}

bool WooferExtensionGen2::SetOptionalGain (float db, bool sendOnly)
{
    KNetMessage message;
    if (! TakeOptionalGain (db, sendOnly, optionalGain))
        return false;
    // The argument goes out rather than the stored gain, so a send-only call plays its own value.
    KNetCommandBuilder::SetOptionalGain (message, (uint8_t) busAddress, db);
    return Send (message);
}

bool WooferExtensionGen2::GetOptionalGain (float& db)
{
    db = (float) optionalGain;
    return false;
}

// The requested frequency is ignored. Offline the answer is false although the stored value has
// been set, so false means that no message went out, not that the setting was refused.
bool WooferExtensionGen2::SetCrossover (int, bool sendOnly)
{
    KNetMessage message;
    // The partner monitor does the bass management: a woofer system runs full band.
    if (! sendOnly)
        crossoverFrequency = kFullBand;
    if (! IsOnline())
        return false;

    KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, kFullBand);
    return Send (message);
}

// The store request follows only when the level request succeeded, so a failed level does not
// trigger a write to the memory.
bool WooferExtensionGen2::SetStartupLevel (double db)
{
    if (! CanSendStartupLevel (db))
        return false;
    // These loudspeakers take the start-up level only from their memory.
    return requests.SendStartupLevel (db) && requests.SendStore();
}

// ---- bass extension, partner, ratings ---------------------------------------------------

void WooferExtensionGen2::GetBassExtension (int& mode, int& hz)
{
    mode = BassExtensionMode;
    hz = BassExtensionXO;
}

// With sendOnly false this replaces more than the mode: the stored notch gains go to 0 dB and the
// room filters and both banks are overwritten by the preset. A caller that wants to keep a
// calibration must pass sendOnly or back it up first. The answer is true offline as well.
bool WooferExtensionGen2::SetBassExtensionMode (int mode, bool sendOnly)
{
    if (! sendOnly)
        BassExtensionMode = mode;
    ApplyPreset (mode, sendOnly);
    return true;
}

// No message leaves from here; the answer only tells whether the loudspeaker is online.
bool WooferExtensionGen2::SetBassExtensionXO (int hz, bool sendOnly)
{
    if (! sendOnly)
        BassExtensionXO = hz;
    return IsOnline();
}

void WooferExtensionGen2::SetPhaseCalibratedWith (juce::String serial)
{
    // Removing line breaks keeps the serial a single line of text. Leading blanks go but trailing
    // ones stay: a line break followed by " 123 " becomes "123 ".
    phaseCalibratedWith = serial.removeCharacters ("\r\n").trimStart();
}

bool WooferExtensionGen2::SetRatings (float flatness, float correlated)
{
    // Both values are checked before either is stored, so one bad number leaves the old pair
    // intact.
    if (! std::isfinite (flatness) || ! std::isfinite (correlated))
    {
        Log ("ratings are not numbers: ignored");
        return false;
    }
    rateFlatness = flatness;
    rateCorrelated = correlated;
    return true;
}

bool WooferExtensionGen2::GetRatings (float& flatness, float& correlated)
{
    flatness = rateFlatness;
    correlated = rateCorrelated;
    return true;
}

void WooferExtensionGen2::ApplyBassExtensionPreset (int mode)
{
    ApplyPreset (mode, false);
}

// Flattens the notches and room filters first, then loads the mode's BW and FW sections. Notches
// keep their stored frequency and Q, and the shelves are not touched. sendOnly is handed to each
// setter, so the same walk either changes the model or just plays the preset.
void WooferExtensionGen2::ApplyPreset (int mode, bool sendOnly)
{
    for (int i = 0; i < kNotchCount; ++i)
        SendFlatNotch (i, sendOnly);
    for (int i = kFirstRoomEntry; i < kFirstRoomEntry + kRoomEntryCount; ++i)
        SetSlotEntry (i, NeutralSlotEntry (i), sendOnly);

    const auto& bw = WooferExtensionGen2Presets::BwTable (mode);
    for (int i = 0; i < kBankEntryCount; ++i)
        SetBwEntry (i, PresetEntry (i, bw[(size_t) i]), sendOnly);
    const auto& fw = WooferExtensionGen2Presets::FwTable (mode);
    for (int i = 0; i < kBankEntryCount; ++i)
        SetFwEntry (i, PresetEntry (i, fw[(size_t) i]), sendOnly);
}

// ---- filters --------------------------------------------------------------------

void WooferExtensionGen2::SendFilter (int slot, const Biquad& biquad, Outcome outcome, const char* what, int number, float frequency)
{
    KNetMessage message;
    if (outcome == Outcome::notRunnable)
        Log (juce::String::formatted ("%s %d at %g Hz cannot run at %d Hz: sent flat", what, number, (double) frequency, kSampleRate));
    // The write goes out even for notRunnable, with the flat terms that come with that outcome.
    // Skipping it would leave the slot playing its previous filter.
    TwowayGen2Filters::BuildWrite (message, (uint8_t) busAddress, (uint8_t) slot, biquad);
    Send (message);
}

// Indexes count from 0 here and from 1 in the log. The three values are references because of the
// shared interface, but this method leaves them as they came, even when it plays another Q.
void WooferExtensionGen2::SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly)
{
    if (index < 0 || index >= kNotchCount)
    {
        Log (juce::String::formatted ("there is no notch %d: ignored", index + 1));
        return;
    }
    if (! AllFinite ({ frequency, gain, q }))
    {
        Log (juce::String::formatted ("notch %d is not a number: ignored", index + 1));
        return;
    }

    // What is kept is what is played: a Q the formula cannot take becomes 1 for both.
    const float playedQ = q > 0.0f ? q : 1.0f;
    // Q has been settled before this point: 0 or -2 is stored and played as 1, while 0.7 stays
    // 0.7. NaN was already turned away above.
    auto& entry = slotBank.entries[(size_t) index];
    if (! sendOnly)
    {
        entry.frequency = frequency;
        entry.gain = gain;
        entry.q = playedQ;
    }
    // The rate is a property of the slot, not of the setting, so it is noted on send-only and
    // offline calls too.
    entry.sampleRate = kSampleRate;
    if (! IsOnline())
        return;

    Outcome outcome;
    // A gain of exactly 0 dB gives flat terms whatever the frequency and Q, which is what
    // SendFlatNotch relies on to silence a notch.
    const auto biquad = TwowayGen2Filters::Peaking (frequency, gain, playedQ, kSampleRate, outcome);
    SendFilter (kFirstNotchSlot + index, biquad, outcome, "notch", index + 1, frequency);
}

// An index out of range leaves the caller's three values as they were, so they should be
// initialised before the call.
void WooferExtensionGen2::GetNotch (int index, float& frequency, float& gain, float& q)
{
    if (index < 0 || index >= kNotchCount)
        return;

    auto& entry = slotBank.entries[(size_t) index];
    // Fills in a missing rate once the loudspeaker is there, so this getter can change the model;
    // GetSampleRateWord and GetFilters read the same field.
    if (entry.sampleRate == 0 && IsOnline())
        entry.sampleRate = kSampleRate;
    frequency = entry.frequency;
    gain = entry.gain;
    q = entry.q;
}

void WooferExtensionGen2::SetLowShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::low, index, frequency, gain, sendOnly);
}

void WooferExtensionGen2::SetHighShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::high, index, frequency, gain, sendOnly);
}

void WooferExtensionGen2::SetShelf (ShelfKind kind, int index, float& frequency, float& gain, bool sendOnly)
{
    const char* name = kind == ShelfKind::low ? "low shelf" : "high shelf";
    if (index < 0 || index >= kShelfCount)
    {
        Log (juce::String::formatted ("there is no %s %d: ignored", name, index + 1));
        return;
    }
    if (! AllFinite ({ frequency, gain }))
    {
        Log (juce::String::formatted ("%s %d is not a number: ignored", name, index + 1));
        return;
    }

    // Only the upper side is limited; cuts pass unchanged. As gain is a reference, the caller sees
    // the limited figure, and the same figure is stored and sent. The first shelf has a cap of its
    // own.
    gain = std::min (gain, index == 0 ? kMaxFirstShelfGainDb : kMaxSecondShelfGainDb);

    auto& shelf = ShelvesOf (kind)[(size_t) index];
    if (! sendOnly)
    {
        shelf.frequency = frequency;
        shelf.gain = gain;
    }
    shelf.sampleRateWord = kSampleRate;
    if (! IsOnline())
        return;

    Outcome outcome;
    // The two kinds use different slopes, 0.3 for low and 0.5 for high. GetFilters draws with the
    // same constants, so a change here has to be made there too.
    const auto biquad = kind == ShelfKind::low
                            ? TwowayGen2Filters::LowShelf (frequency, gain, TwowayGen2Filters::kGentleShelfQ, kSampleRate, outcome)
                            : TwowayGen2Filters::HighShelf (frequency, gain, TwowayGen2Filters::kSteepShelfQ, kSampleRate, outcome);
    SendFilter (SlotOf (kind, index), biquad, outcome, name, index + 1, frequency);
}

void WooferExtensionGen2::GetLowShelf (int index, float& frequency, float& gain)
{
    if (index < 0 || index >= kShelfCount)
        return;
    frequency = lowShelves[(size_t) index].frequency;
    gain = lowShelves[(size_t) index].gain;
}

void WooferExtensionGen2::GetHighShelf (int index, float& frequency, float& gain)
{
    if (index < 0 || index >= kShelfCount)
        return;
    frequency = highShelves[(size_t) index].frequency;
    gain = highShelves[(size_t) index].gain;
}

// With sendOnly false the shelf is cleared in the model: gain becomes 0 and the frequency stays.
// The index is used before SetShelf checks it, so callers must pass a valid one.
void WooferExtensionGen2::SendFlatShelf (ShelfKind kind, int index, bool sendOnly)
{
    // From copies: a send-only call must not touch the stored values, not even by limiting them.
    float frequency = ShelvesOf (kind)[(size_t) index].frequency, gain = 0.0f;
    SetShelf (kind, index, frequency, gain, sendOnly);
}

// Works like SendFlatShelf, from copies, and keeps frequency and Q so that the notch can be raised
// again where it sat. The index must be valid on entry.
void WooferExtensionGen2::SendFlatNotch (int index, bool sendOnly)
{
    const auto& e = slotBank.entries[(size_t) index];
    float frequency = e.frequency, gain = 0.0f, q = e.q;
    SetNotch (index, frequency, gain, q, sendOnly);
}

// Coefficients are held in the order the bus uses, with the feedback terms already negated, so
// they are copied without a change of sign.
Biquad WooferExtensionGen2::TermsOf (const FilterBankEntry& entry)
{
    const auto& c = entry.coefficients;
    Biquad b;
    b.b0 = c[0];
    b.b1 = c[1];
    b.b2 = c[2];
    b.minusA1 = c[3];
    b.minusA2 = c[4];
    return b;
}

// Guards the sending side only: the stored entry keeps its own terms, and just the message gets
// the flat filter.
Biquad WooferExtensionGen2::PlayableTerms (const FilterBankEntry& entry, const char* what, int number)
{
    const auto terms = TermsOf (entry);
    if (TwowayGen2Filters::IsPlayable (terms))
        return terms;
    Log (juce::String::formatted ("%s %d would run unstable: sent flat", what, number));
    // An empty Biquad has b0 = 1 and the other terms 0, so the section passes the signal
    // unchanged.
    return {};
}

bool WooferExtensionGen2::SetBwEntry (int index, const FilterBankEntry& entry, bool sendOnly)
{
    return SetBankEntry (BankKind::bw, index, entry, sendOnly);
}

bool WooferExtensionGen2::SetFwEntry (int index, const FilterBankEntry& entry, bool sendOnly)
{
    return SetBankEntry (BankKind::fw, index, entry, sendOnly);
}

// The index argument decides where the entry is stored and sent; the entry's own index need only
// lie within the bank. Terms that are not finite are refused outright, whereas finite but unstable
// ones are stored and played flat.
bool WooferExtensionGen2::SetBankEntry (BankKind kind, int index, const FilterBankEntry& entry, bool sendOnly)
{
    KNetMessage message;
    const char* name = kind == BankKind::bw ? "BW entry" : "FW entry";
    if (index < 0 || index >= kBankEntryCount || entry.index < 0 || entry.index >= kBankEntryCount)
    {
        Log (juce::String::formatted ("%s %d (index %d) does not exist: ignored", name, index, (int) entry.index));
        return false;
    }
    if (! TermsFinite (entry))
    {
        Log (juce::String::formatted ("%s %d is not a number: ignored", name, index));
        return false;
    }

    if (! sendOnly)
        (kind == BankKind::bw ? bwBank : fwBank).entries[(size_t) index] = entry;
    // True means the entry was accepted, so an offline model can be edited; it says nothing about
    // delivery.
    if (! IsOnline())
        return true;

    TwowayGen2Filters::BuildBankWrite (message, (uint8_t) busAddress,
                                       kind == BankKind::bw ? TwowayGen2Filters::kWriteBwBank : TwowayGen2Filters::kWriteFwBank,
                                       (uint8_t) index, PlayableTerms (entry, name, index));
    Send (message);
    return true;
}

// Writes ready-made terms into the slots that start at kFirstNotchSlot, the same numbering
// SetNotch uses. An index below kNotchCount would therefore replace a notch, and the entry's
// frequency, gain and Q are not used to compute what is sent.
bool WooferExtensionGen2::SetSlotEntry (int index, const FilterBankEntry& entry, bool sendOnly)
{
    KNetMessage message;
    if (index < 0 || index >= kSlotEntryCount)
    {
        Log (juce::String::formatted ("slot entry %d does not exist: ignored", index));
        return false;
    }
    if (! TermsFinite (entry))
    {
        Log (juce::String::formatted ("slot entry %d is not a number: ignored", index));
        return false;
    }

    if (! sendOnly)
        slotBank.entries[(size_t) index] = entry;
    if (! IsOnline())
        return true;

    TwowayGen2Filters::BuildWrite (message, (uint8_t) busAddress, (uint8_t) (kFirstNotchSlot + index),
                                   PlayableTerms (entry, "slot entry", index));
    Send (message);
    return true;
}

// Lists low shelves, high shelves and then the first kListedNotchCount notches, taken from the
// model without asking the loudspeaker. Room filters and bank sections do not appear.
std::vector<FilterRecord> WooferExtensionGen2::GetFilters()
{
    std::vector<FilterRecord> list;
    list.reserve ((size_t) (2 * kShelfCount + kListedNotchCount));

    auto add = [&list] (const char* type, float frequency, float gain, float q, int rate)
    {
        FilterRecord r;
        // Read before the record is appended, so the numbering runs from 0 without gaps across all
        // three groups.
        r.index = (int) list.size();
        r.scope = FilterRecord::kScopeDevice;
        r.type = type;
        r.frequency = frequency;
        r.gain = gain;
        r.q = q;
        r.sampleRate = rate;
        // Has to come after the fields above, which describe the filter it works out.
        r.ComputeCoefficients();
        list.push_back (r);
    };

    // Drawn with the slopes the shelves are sent with.
    for (auto& s : lowShelves)
        add (FilterRecord::kTypeLowShelf, s.frequency, s.gain, TwowayGen2Filters::kGentleShelfQ, s.sampleRateWord);
    for (auto& s : highShelves)
        add (FilterRecord::kTypeHighShelf, s.frequency, s.gain, TwowayGen2Filters::kSteepShelfQ, s.sampleRateWord);
    for (int i = 0; i < kListedNotchCount; ++i)
    {
        const auto& e = slotBank.entries[(size_t) i];
        add (FilterRecord::kTypeNotch, e.frequency, e.gain, e.q, e.sampleRate);
    }
    return list;
}

// ---- routing, signal modes, measurement -----------------------------------------

bool WooferExtensionGen2::SetInput (int newInput, bool digitalA, bool digitalB, bool send, bool sendOnly)
{
    // The choice is kept even if it is not sent or has no route; the range check below protects
    // the tables, not the stored value.
    if (! sendOnly)
        input = newInput;
    if (! send || ! IsOnline())
        return false;
    if (newInput < 0 || newInput >= kRoutedInputs)
    {
        Log (juce::String::formatted ("input %d has no routing: nothing sent", newInput));
        return false;
    }

    // Digital A wins when both flags are set, and with neither the analogue row applies. Input 3
    // sends 03 02 03 for digital A but 02 00 03 for analogue.
    const auto& route = digitalA ? kDigitalARoutes[newInput] : digitalB ? kDigitalBRoutes[newInput] : kAnalogueRoutes[newInput];
    return requests.SendRouting (0x00, route.d, route.e, route.f);
}

// A woofer system keeps the first channel alone; the other arguments are ignored and nothing goes
// to the bus.
void WooferExtensionGen2::SetAesChannels (int channel1, int, int, int, bool, bool sendOnly)
{
    if (! sendOnly)
        aesChannels[0] = channel1;
}

bool WooferExtensionGen2::SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                         int outputLevel, int tone)
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    if (f1)
    {
        // The first mode plays the default extension at the measurement gain.
        SetBassExtensionMode (kDefaultMode, true);
        // Both calls are send-only, so the stored mode and filters survive the measurement and
        // SendAllSettings can bring them back.
        SetOptionalGain (kMeasurementOptionalGainDb, true);
    }
    KNetCommandBuilder::SetSignalModeGen2 (message, (uint8_t) busAddress, f1, f2, f3, f4, f5, f6, f7, f8, f9,
                                           false, false, outputLevel, tone);
    return Send (message);
}

bool WooferExtensionGen2::SendMeasurementMode (bool route1, bool route2, bool route3)
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    // Raises the fifth mode flag and puts the three routes in places seven to nine, counted as
    // SetOutputMode counts its flags. Output level and tone are 0.
    KNetCommandBuilder::SetSignalModeGen2 (message, (uint8_t) busAddress, false, false, false, false, true, false,
                                           route1, route2, route3, false, false, 0, 0);
    return Send (message);
}

// Opens both crossovers on the loudspeaker without changing crossoverFrequency or BassExtensionXO.
// The online check is left to the callers.
void WooferExtensionGen2::SendCrossoversForMeasurement()
{
    KNetMessage message;
    KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, kFullBandCrossover);
    Send (message);
    KNetCommandBuilder::SetExtensionCrossover (message, (uint8_t) busAddress, kFullBandCrossover);
    Send (message);
}

bool WooferExtensionGen2::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover)
{
    if (! IsOnline())
        return false;

    // The bypass is send-only throughout, so the calibration remains in the model while the
    // measurement runs flat. The measurement mode is sent last, after filters, crossovers and
    // volume.
    if (bypass)
        SetCalibrationBypass (true, 0.0, false);
    if (measurementCrossover)
        SendCrossoversForMeasurement();
    engine->SetMasterVolume (masterLevelDb);
    SendMeasurementMode (false, false, false);
    return true;
}

bool WooferExtensionGen2::PrepareWooferSystemMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover,
                                                          bool route1, bool route2, bool route3)
{
    if (! IsOnline())
        return false;

    if (bypass)
    {
        // Level and delay stay (they were copied from the partner); the
        // calibration's own filters are cleared for good. High shelf 2 keeps
        // the partner's.
        SetCalibrationBypass (true, 0.0, false);
        // The bypass has just sent level 0 and delay 0, so the stored values must be sent again
        // after it.
        SetLevel (level, true);
        SetDelay (timeOfFlightDelay, true);
        engine->GetClock().SleepMs (kBeforeWooferMeasurementMs);
        // Unlike in the bypass, sendOnly is false here and the gains in the model become 0. A
        // caller that may need them again has to call BackupSettings beforehand.
        for (int i = 0; i < kShelfCount; ++i)
            SendFlatShelf (ShelfKind::low, i, false);
        SendFlatShelf (ShelfKind::high, 0, false);
        for (int i = 0; i < kListedNotchCount; ++i)
            SendFlatNotch (i, false);
    }
    if (measurementCrossover)
        SendCrossoversForMeasurement();
    // Comes after the bypass, which sends an optional gain of 0 dB and would otherwise undo this
    // one.
    SetOptionalGain (kMeasurementOptionalGainDb, true);
    engine->SetMasterVolume (masterLevelDb);
    SendMeasurementMode (route1, route2, route3);
    return true;
}

// The full flag decides only whether level and optional gain go to 0; delay, low shelves, first
// high shelf and listed notches are neutralised either way. All of it is send-only, so
// SendAllSettings restores the sound and clears measurementBypass.
void WooferExtensionGen2::SetCalibrationBypass (bool full, double, bool)
{
    measurementBypass = full;
    // This zeroes the time-of-flight part only: SetDelay still adds the video delay.
    SetDelay (0.0, true);
    if (full)
    {
        SetLevel (0.0, true);
        SetOptionalGain (0.0f, true);
    }
    for (int i = 0; i < kShelfCount; ++i)
        SendFlatShelf (ShelfKind::low, i, true);
    SendFlatShelf (ShelfKind::high, 0, true);
    for (int i = 0; i < kListedNotchCount; ++i)
        SendFlatNotch (i, true);
}

// ---- everything at once -----------------------------------------------------------

void WooferExtensionGen2::SendStoredBanks()
{
    // Notches are computed afresh from frequency, gain and Q, while the other entries go out with
    // their stored terms. The values are stored over themselves, and each loop hands over a copy
    // so that a setter does not read from the element it is writing.
    for (int i = 0; i < kNotchCount; ++i)
    {
        auto e = slotBank.entries[(size_t) i];
        SetNotch (i, e.frequency, e.gain, e.q, false);
    }
    for (int i = kFirstRoomEntry; i < kFirstRoomEntry + kRoomEntryCount; ++i)
        SetSlotEntry (i, FilterBankEntry (slotBank.entries[(size_t) i]), false);
    for (int i = 0; i < kBankEntryCount; ++i)
        SetBwEntry (i, FilterBankEntry (bwBank.entries[(size_t) i]), false);
    for (int i = 0; i < kBankEntryCount; ++i)
        SetFwEntry (i, FilterBankEntry (fwBank.entries[(size_t) i]), false);
}

// The order matters: reset, delay, pause, gain and crossover, filters, then level. Offline the
// setters still run with sendOnly false, so values put into the model by other means are brought
// within the family's limits.
void WooferExtensionGen2::SendAllSettings()
{
    KNetMessage message;
    measurementBypass = false;

    const bool online = IsOnline();
    if (online)
    {
        KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
        Send (message);
    }

    SetDelay (timeOfFlightDelay, false);
    if (online)
        engine->Pause (kAfterDelayMs);
    SetOptionalGain ((float) optionalGain, false);
    SetAesChannels (aesChannels[0], aesChannels[1], aesChannels[2], aesChannels[3], true, false);
    SetCrossover (crossoverFrequency, false);
    SetBassExtensionXO (BassExtensionXO, false);
    for (int i = 0; i < kShelfCount; ++i)
    {
        // A copy is passed because SetShelf writes the limited gain through its reference; the
        // stored shelf is then updated by the setter itself.
        auto s = lowShelves[(size_t) i];
        SetLowShelf (i, s.frequency, s.gain, false);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        auto s = highShelves[(size_t) i];
        SetHighShelf (i, s.frequency, s.gain, false);
    }
    SendStoredBanks();

    // Asked again instead of using the earlier answer, since a long run of messages and a pause
    // lie in between.
    if (IsOnline())
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOff);
        Send (message);
    }
    // The level comes last, once the filters are written.
    SetLevel (level, false);
}

// Holds a single snapshot, so a second call overwrites the first. Ratings, input, digital channel
// and phase partner are not part of it.
void WooferExtensionGen2::BackupSettings()
{
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backupBassExtensionXO = BassExtensionXO;
    backupBassExtensionMode = BassExtensionMode;
    backup.optionalGain = optionalGain;
    backup.crossoverFrequency = crossoverFrequency;
    backup.lowShelves = lowShelves;
    backup.highShelves = highShelves;
    backup.bwBank = bwBank;
    backup.fwBank = fwBank;
    backup.slotBank = slotBank;
}

// Changes the model only; SendAllSettings must follow for the loudspeaker to play the restored
// values. It expects an earlier BackupSettings.
void WooferExtensionGen2::RestoreSettings()
{
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    BassExtensionXO = backupBassExtensionXO;
    BassExtensionMode = backupBassExtensionMode;
    optionalGain = backup.optionalGain;
    crossoverFrequency = backup.crossoverFrequency;
    bwBank = backup.bwBank;
    fwBank = backup.fwBank;
    slotBank = backup.slotBank;

    // The shelves' sample rates are the loudspeaker's, not part of the settings.
    for (size_t i = 0; i < lowShelves.size(); ++i)
    {
        lowShelves[i].frequency = backup.lowShelves[i].frequency;
        lowShelves[i].gain = backup.lowShelves[i].gain;
        highShelves[i].frequency = backup.highShelves[i].frequency;
        highShelves[i].gain = backup.highShelves[i].gain;
    }
}

// ---- loudspeaker memory, status, power saving -----------------------------------------

bool WooferExtensionGen2::StoreSettings()
{
    return IsOnline() && requests.SendStore();
}

bool WooferExtensionGen2::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    // The store depends on the offset having been played, so a failed offset leaves the memory
    // alone.
    return PlayLevelOffset (offsetDb) && requests.SendStore();
}

bool WooferExtensionGen2::StoreDefaults()
{
    if (! IsOnline() || ! requests.SendStoreDefaultsStart())
        return false;

    // The memory keeps a full-band woofer system with the extension switched
    // off; the model keeps its own. Once the crossover has gone out, what the
    // model holds goes back to the loudspeaker whatever the memory answered:
    // it must not go on playing without its bass-extension preset.
    bool stored = SetCrossover (kFullBandCrossover, true);
    if (stored)
    {
        // Send-only, so the model's mode, notches, room filters and banks are still there to be
        // sent back below.
        SetBassExtensionMode (kModeOff, true);
        SetBassExtensionXO (kStoredDefaultsExtensionHz, true);
        // Must come while the switched-off preset is playing and before the model's filters
        // return.
        stored = requests.SendStore();
    }

    // Back to what the model holds, calibration included.
    SetCrossover (crossoverFrequency, true);
    // Sends the stored entries rather than calling SetBassExtensionMode, which would load the
    // plain preset and lose the calibrated notches and room filters.
    SendStoredBanks();
    SetBassExtensionXO (BassExtensionXO, true);
    // Reports on the memory alone; whether the model's settings got back is not part of the
    // answer.
    return stored;
}

bool WooferExtensionGen2::ReadStatus (int status[8], double& value)
{
    return IsOnline() && requests.ReadStatus (status, value);
}

// False means either that the switch is off or that the status could not be read, so callers
// cannot tell the two apart.
bool WooferExtensionGen2::IsStoredSwitchOn()
{
    int status[Gen2Requests::kStatusByteCount] {};
    double value = 0.0;
    if (! ReadStatus (status, value))
        return false;
    // Other bits of the byte are masked out: 0x06 has the bit and answers true, 0x03 does not and
    // answers false.
    return (status[kStoredSwitchStatus] & kStoredSwitchBit) != 0;
}

bool WooferExtensionGen2::SetQVZ (int delay, int sensitivity)
{
    return IsOnline() && requests.SendQvz (delay, sensitivity);
}

bool WooferExtensionGen2::SetLEDDisable (int value)
{
    return IsOnline() && requests.SendLedDisable (value);
}

// The latency is a constant of the family, so it is available offline too.
bool WooferExtensionGen2::GetSystemLatency (double& seconds)
{
    seconds = kSystemLatencySeconds;
    return true;
}
