#include "TwowayGen1.h"

#include "network/kesKNetEngine.h"

#include <algorithm>

namespace
{
    const char* const kModels[] = { "K211A", "K212A" };

    // The loudspeaker needs this long after a store before it takes the next request.
    constexpr int kStoreSettleMs = 100;

    const Gen1Monitor::Variant kVariant {
        TwowayGen1::kClassName,
        TwowayGen1::kNotchCount,
        false,   // optional gain and QVZ
        true,    // asks for its low-shelf words at every read
        false,   // notch words from a setup file are asked again
        false,   // no full-band-off at the end of sending everything
        true,    // status value
        true,    // shelves drawn at their word
        false,   // measurement preparation without the crossover step
    };
}

bool TwowayGen1::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

TwowayGen1::TwowayGen1() : Gen1Monitor (kVariant) {}

TwowayGen1::TwowayGen1 (const TwowayGen1& source, bool copyCalibration) : Gen1Monitor (source, copyCalibration) {}

bool TwowayGen1::StoreDefaults()
{
    if (! IsOnline())
        return false;

    SendFullScaleStartupLevel();
    SendStore();
    engine->GetClock().SleepMs (kStoreSettleMs);
    int crossover = kDefaultCrossoverHz;
    GetCrossover (crossover);
    // The live crossover comes back also when full band was refused: a
    // refusal does not tell that the monitor did not take it.
    const bool accepted = SetCrossover (kFullBandCrossover, true);
    SetCrossover (crossover, true);
    return accepted;
}
