// Arbitrary bytes read as the local optimiser's text result and taken into a
// two-way generation-2 model: reading never fails unsafely, the model keeps
// only finite values, writes a block it reads back unchanged, and everything
// it then sends is something the loudspeaker can play.
#include "FuzzOptimiserSupport.h"

#include "models/OptimiserResult.h"

#include <juce_core/juce_core.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static OptimiserFuzz::Bench bench;

    {
        juce::MemoryInputStream in (data, size, false);
        const auto result = OptimiserResult::ReadText (in);
        OptimiserFuzz::Require (result.keysRecognised <= result.lines, "more keys than lines");
    }

    juce::MemoryInputStream in (data, size, false);
    bench.Reset();
    bench.model->ImportOptimizerText (in);
    bench.Check();
    return 0;
}
