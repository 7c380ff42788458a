// Arbitrary bytes read as the cloud's JSON result document: every
// loudspeaker entry in it is taken into a two-way generation-2 model, which
// must keep only finite values, write a block it reads back unchanged and
// send only what the loudspeaker can play.
#include "FuzzOptimiserSupport.h"

#include "models/OptimiserResult.h"

#include <juce_core/juce_core.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static OptimiserFuzz::Bench bench;

    juce::var document;
    if (OptimiserResult::ParseDocument (data, size, document).failed())
        return 0;

    auto entries = OptimiserResult::SpeakerEntries (document);
    // A document that is itself one entry (or anything else) is taken as one too.
    entries.push_back (document);

    for (const auto& entry : entries)
    {
        const auto e = OptimiserResult::ReadEntry (entry);
        const auto placed = OptimiserResult::PlaceNotches (e.items, 16, OptimiserResult::NotchOrder::boostFirst);
        OptimiserFuzz::Require (placed.size() <= 16, "more notches placed than the bank holds");
        for (const auto& p : placed)
            OptimiserFuzz::Require (p.type == OptimiserResult::ItemType::notch, "a shelf placed as a notch");

        bench.Reset();
        bench.model->ImportOptimizerJson (entry);
        bench.Check();
    }
    return 0;
}
