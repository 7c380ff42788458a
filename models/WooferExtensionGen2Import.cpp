// The woofer-system calibration's result: the bass-extension crossover, the
// ratings, and the filter groups into the banks. Nothing is sent: the caller
// pushes all settings afterwards.
#include "WooferExtensionGen2.h"

#include "FilterBankImport.h"

namespace
{
    using FilterBankImport::Destination;

    // Where a group's filters land: the bank, the "ndx" values it takes,
    // and how far "ndx" lies from the entry index (the slot bank starts at
    // the loudspeaker's slot 4).
    struct Target
    {
        enum class Bank { bw, fw, slot } bank;
        int firstIndex;
        int lastIndex;
        int entryOffset;
    };

    const Target* TargetOf (Destination destination)
    {
        static const Target bassTrim { Target::Bank::bw, 0, 19, 0 };
        static const Target midTrim { Target::Bank::fw, 0, 19, 0 };
        static const Target roomTrim { Target::Bank::slot, 4, 21, -4 };
        static const Target lowAllPassTrim { Target::Bank::slot, 4, 25, -4 };
        switch (destination)
        {
            case Destination::bassTrim:       return &bassTrim;
            case Destination::midTrim:        return &midTrim;
            case Destination::roomTrim:       return &roomTrim;
            case Destination::lowAllPassTrim: return &lowAllPassTrim;
            case Destination::unknown:        break;
        }
        return nullptr;
    }
}

bool WooferExtensionGen2::ImportFilterGroups (juce::InputStream& stream)
{
    const auto result = FilterBankImport::Read (stream);
    if (! result.parsed)
    {
        Log ("woofer-system result of " + GetSerialString() + " cannot be read (" + result.error + "): nothing changed");
        return false;
    }

    BassExtensionXO = result.xoToMain;
    rateFlatness = result.rateFlatness;
    rateCorrelated = result.rateCorrelated;

    int taken = 0, skipped = 0;
    for (const auto& group : result.groups)
    {
        const auto* target = TargetOf (group.destination);
        for (const auto& filter : group.filters)
        {
            const bool inRange = target != nullptr && filter.index.has_value()
                              && *filter.index >= target->firstIndex && *filter.index <= target->lastIndex;
            if (! inRange || ! filter.HasUsableCoefficients())
            {
                ++skipped;
                continue;
            }

            const int entryIndex = *filter.index + target->entryOffset;
            auto entry = filter.ToEntry (entryIndex);
            auto& bank = target->bank == Target::Bank::bw ? bwBank : target->bank == Target::Bank::fw ? fwBank : slotBank;
            if (target->bank == Target::Bank::slot)
                entry.sampleRate = kSampleRate;
            bank.entries[(size_t) entryIndex] = entry;
            ++taken;
        }
    }

    if (skipped > 0)
        Log (juce::String::formatted ("woofer-system result of %s: %d filters taken, %d without a place or five usable terms left out",
                                      GetSerialString().toRawUTF8(), taken, skipped));
    return false;
}
