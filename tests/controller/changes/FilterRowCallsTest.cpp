// Which model call a filter row's change makes, by family and filter type,
// and how a woofer system's rows are mirrored onto its monitor.
#include "controller/changes/FilterRowCalls.h"

#include <gtest/gtest.h>

namespace
{
using FilterRowCalls::Call;
using FilterRowCalls::PairedCall;
using FilterRowCalls::PairedListIndex;

FilterRecord Record (int index, const char* type)
{
    FilterRecord r;
    r.index = index;
    r.type = type;
    return r;
}

TEST (FilterRowCalls, ByFamilyAndType)
{
    const struct { const char* c; int index; const char* type; Call call; int n; } cases[] = {
        { "SubwooferGen2", 3, FilterRecord::kTypeNotch, Call::notch, 3 },
        { "SubwooferGen2", 3, FilterRecord::kTypeLowShelf, Call::none, 0 },
        { "TwowayGen2", 1, FilterRecord::kTypeLowShelf, Call::lowShelf, 1 },
        { "TwowayGen2", 3, FilterRecord::kTypeHighShelf, Call::highShelf, 1 },
        { "TwowayGen2", 7, FilterRecord::kTypeNotch, Call::notch, 3 },
        { "WooferExtensionGen2", 5, FilterRecord::kTypeNotch, Call::notch, 1 },
        { "TwowayGen2", 7, "notch", Call::none, 0 },   // types compare exactly
    };
    for (auto& c : cases)
    {
        const auto call = FilterRowCalls::OwnCall (c.c, Record (c.index, c.type));
        EXPECT_EQ (call.call, c.call) << c.c << " " << c.index;
        EXPECT_EQ (call.index, c.n) << c.c << " " << c.index;
    }
}

TEST (FilterRowCalls, WooferSystemMirrorsOntoItsPartner)
{
    // List index 5 is the woofer system's notch 1: the partner's notch 13.
    auto call = PairedCall (Record (5, FilterRecord::kTypeNotch));
    EXPECT_EQ (call.call, Call::notch);
    EXPECT_EQ (call.index, 13);
    EXPECT_EQ (PairedListIndex (Record (6, FilterRecord::kTypeNotch)), 18);   // its notch 14, counted from 0
    call = PairedCall (Record (2, FilterRecord::kTypeHighShelf));
    EXPECT_EQ (call.call, Call::highShelf);
    EXPECT_EQ (call.index, 0);
    EXPECT_EQ (PairedListIndex (Record (2, FilterRecord::kTypeHighShelf)), 2);
}

}
