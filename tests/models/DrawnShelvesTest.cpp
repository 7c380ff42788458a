// The filter records a graph draws for the generation-2 families are what
// the loudspeaker plays: with the shelves set as a user or a preset sets
// them, the sum of the drawn records matches the sum of the filters the
// virtual loudspeaker received, at every frequency a user tunes against.
#include "ThreewayGen2TestSupport.h"
#include "TwowayGen2TestSupport.h"
#include "WooferExtensionGen2TestSupport.h"

#include "models/FilterResponseSum.h"

#include <gtest/gtest.h>

namespace
{

struct ShelfCase
{
    float lowHz, lowDb, highHz, highDb;
};

const ShelfCase kShelves[] = {
    { 200.0f, -6.0f, 8000.0f, 0.0f },
    { 500.0f, -12.0f, 4000.0f, -6.0f },
    { 80.0f, 3.0f, 10000.0f, 3.0f },
};

template <typename Online>
void ExpectDrawnSumIsPlayed (const char* family)
{
    for (const auto& c : kShelves)
    {
        Online t;
        float f = c.lowHz, g = c.lowDb;
        t.model.SetLowShelf (0, f, g, false);
        f = c.highHz;
        g = c.highDb;
        t.model.SetHighShelf (0, f, g, false);

        const FilterResponseSum drawn (t.model.GetFilters());
        for (float hz : { 30.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 3000.0f, 6000.0f, 12000.0f })
        {
            const double drawnDb = drawn.Compute (std::vector<float> { hz })[0];
            EXPECT_NEAR (drawnDb, t.device.FilterResponseDb (hz), 0.05)
                << family << " low " << c.lowHz << " Hz " << c.lowDb << " dB, high " << c.highHz << " Hz " << c.highDb
                << " dB, at " << hz << " Hz";
        }
    }
}

TEST (DrawnShelves, AreTheShelvesTheLoudspeakerPlays)
{
    ExpectDrawnSumIsPlayed<OnlineTwowayGen2> ("TwowayGen2");
    ExpectDrawnSumIsPlayed<OnlineThreewayGen2> ("ThreewayGen2");
    ExpectDrawnSumIsPlayed<OnlineWooferExtensionGen2> ("WooferExtensionGen2");
}
}
