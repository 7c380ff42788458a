/*
 * Decides by loudspeaker class and list position what a filter row is called, which ranges its
 * boxes take and where it stands in the column. ForLoudspeaker starts from the defaults in RowLook
 * and narrows them family by family, and the first family that matches returns. ForGroup does the
 * same for a profile shelf from the record's type alone. The functions keep no state, so a result
 * depends only on the arguments.
 */
#include "FilterRowRules.h"

namespace FilterRowRules
{
namespace
{
    constexpr int kShelfSlots = 4;                 // two low, two high
    constexpr int kFirstHighShelf = 2;

    using FilterRowCalls::IsGeneration2MultiWay;
    using FilterRowCalls::IsSubwoofer;
}

RowLook ForLoudspeaker (const juce::String& c, const FilterRecord& record)
{
    const int i = record.index;
    RowLook look;
    look.word = "Notch";
    look.number = i + 1;

    // Subwoofers change only the frequency range; gain stays at -20 to 0 dB and Q at 0.1 to 20
    // from the defaults.
    if (IsSubwoofer (c))
    {
        look.frequency = { 10, 120, 1 };
        return look;
    }
    if (c.equalsIgnoreCase ("QJMonitorGen1"))
    {
        look.frequency = { 20, 18000, 1 };
        return look;
    }
    if (! IsMultiWay (c))
        return look;

    look.frequency = { 10, 21000, 1 };
    if (i < kShelfSlots)
    {
        look.showQ = false;
        look.word = i < kFirstHighShelf ? "Low Shelf" : "High Shelf";
        // Positions 0, 1, 2, 3 become numbers 1, 2, 1, 2, counted afresh for the low and the high
        // pair.
        look.number = i % 2 + 1;
        // Shelf 1 of a generation-2 loudspeaker, and High Shelf 1 of every
        // one, may lift by 3 dB.
        const bool lifts = (i == 0 && ! IsGeneration1MultiWay (c)) || i == kFirstHighShelf;
        look.plus = lifts;
        look.gain = { -20, lifts ? 3.0 : 0.0, 0.1 };
        return look;
    }

    if (IsGeneration1MultiWay (c))
    {
        const bool hf = i == 4 || i == 6;
        look.word = hf ? "HF Notch" : "LF Notch";
        // Positions 4 and 6 are HF 1 and 2. The rest are LF: 5 gives 1, 7 gives 2 and 8 gives 3.
        look.number = i == 4 ? 1 : i == 6 ? 2 : i == 5 ? 1 : i - 5;
        look.frequency = { 10, hf ? 21000.0 : 1000.0, 1 };
        return look;
    }

    // The notches follow the four shelves, so position 4 is Notch 1.
    look.number = i - 3;
    if (IsGeneration2MultiWay (c) && i == kShelfSlots)
    {
        look.plus = true;
        look.frequency = { 50, 1000, 1 };
        look.gain = { -20, 6, 0.1 };
        look.q = { 0.5, 10, 0.1 };
    }
    return look;
}

RowLook ForGroup (const FilterRecord& record)
{
    RowLook look;
    // Any type other than the high shelf is treated as a low shelf.
    look.word = record.type.equalsIgnoreCase (FilterRecord::kTypeHighShelf) ? "High Shelf" : "Low Shelf";
    look.number = 1;
    look.plus = true;
    look.frequency = { 10, 21000, 1 };
    look.gain = { -20, 3, 0.1 };
    look.showQ = false;
    return look;
}

std::vector<int> ColumnOrder (const juce::String& c, int count)
{
    std::vector<int> order;
    // More than six filters are needed for position 6 to exist. With eight, the order is 0, 1, 2,
    // 3, 5, 7, 4, 6; with six it stays 0 to 5.
    const bool hfLast = IsGeneration1MultiWay (c) && count > 6;
    for (int i = 0; i < count; ++i)
        if (! hfLast || (i != 4 && i != 6))
            order.push_back (i);
    if (hfLast)
    {
        order.push_back (4);
        order.push_back (6);
    }
    return order;
}

bool FirstShelf (const std::vector<FilterRecord>& filters, bool low, float& frequency, float& gain)
{
    const juce::String type = low ? FilterRecord::kTypeLowShelf : FilterRecord::kTypeHighShelf;
    for (const auto& r : filters)
    {
        if (r.type == type)
        {
            frequency = (float) r.frequency;
            gain = (float) r.gain;
            return true;
        }
    }
    return false;
}
}
