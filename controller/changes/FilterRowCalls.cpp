/*
 * Turns a filter row into the setter call a loudspeaker model needs. OwnCall and PairedCall only
 * work out a setter and an index from the record; Apply later makes that call on a DeviceModel. A
 * row that fits no setter becomes Call::none, which Apply ignores without a word.
 */
#include "FilterRowCalls.h"
#include "FilterRowSending.h"

#include "models/DeviceModel.h"

#include <initializer_list>

namespace FilterRowCalls
{
namespace
{
    constexpr int kShelfSlots = 4;                 // two low, two high
    constexpr int kFirstHighShelf = 2;
    constexpr int kWooferNotchToPartnerOffset = 12;

    bool IsAnyOf (const juce::String& className, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            if (className.equalsIgnoreCase (n))
                return true;
        return false;
    }
}

bool IsMultiWay (const juce::String& c)
{
    return IsGeneration1MultiWay (c) || IsGeneration2MultiWay (c) || IsWooferExtension (c);
}

bool IsGeneration1MultiWay (const juce::String& c) { return IsAnyOf (c, { "TwowayGen1", "ThreewayGen1", "ThreewayGen1_1" }); }
bool IsGeneration2MultiWay (const juce::String& c) { return IsAnyOf (c, { "TwowayGen2", "ThreewayGen2" }); }
bool IsSubwoofer (const juce::String& c) { return IsAnyOf (c, { "SubwooferGen1", "QJSubwooferGen1", "SubwooferGen2" }); }
bool IsWooferExtension (const juce::String& c) { return c.equalsIgnoreCase ("WooferExtensionGen2"); }

ModelCall OwnCall (const juce::String& c, const FilterRecord& r)
{
    const bool notch = r.type == FilterRecord::kTypeNotch;
    // Outside the multi-way families a notch keeps its row index unchanged, and a shelf row gets
    // no call.
    if (! IsMultiWay (c))
        return notch ? ModelCall { Call::notch, r.index } : ModelCall {};
    if (r.type == FilterRecord::kTypeLowShelf)
        return { Call::lowShelf, r.index };
    // Rows run low, low, high, high, then notches, while the model counts each kind from 0: row 3
    // becomes high shelf 1 and row 4 becomes notch 0.
    if (r.type == FilterRecord::kTypeHighShelf)
        return { Call::highShelf, r.index - kFirstHighShelf };
    if (notch)
        return { Call::notch, r.index - kShelfSlots };
    return {};
}

ModelCall PairedCall (const FilterRecord& r)
{
    if (r.type == FilterRecord::kTypeNotch)
        return { Call::notch, r.index - kShelfSlots + kWooferNotchToPartnerOffset };
    return OwnCall ("WooferExtensionGen2", r);
}

int PairedListIndex (const FilterRecord& r)
{
    // Has to agree with PairedCall: row 6 goes to position 18, which OwnCall reads as notch 14 for
    // a multi-way partner, and PairedCall gives 6 - 4 + 12 = 14.
    return r.type == FilterRecord::kTypeNotch ? r.index + kWooferNotchToPartnerOffset : r.index;
}

void Apply (DeviceModel& model, ModelCall call, float frequency, float gain, float q, bool sendOnly)
{
    switch (call.call)
    {
        case Call::lowShelf:  model.SetLowShelf (call.index, frequency, gain, sendOnly); break;
        case Call::highShelf: model.SetHighShelf (call.index, frequency, gain, sendOnly); break;
        case Call::notch:     model.SetNotch (call.index, frequency, gain, q, sendOnly); break;
        case Call::none:      break;
    }
}
}
