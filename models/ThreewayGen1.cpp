#include "ThreewayGen1.h"

#include <algorithm>

namespace
{
    const char* const kModels[] = { "K214A", "K222CF" };

    const Gen1Monitor::Variant kVariant {
        ThreewayGen1::kClassName,
        ThreewayGen1::kNotchCount,
        false,   // optional gain and QVZ
        false,   // asks for a low-shelf word only while it is not known
        true,    // notch words from a setup file are kept
        true,    // full band off at the end of sending everything
        true,    // status value
        true,    // shelves drawn at their word
        false,   // measurement preparation without the crossover step
    };
}

bool ThreewayGen1::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

ThreewayGen1::ThreewayGen1() : Gen1Monitor (kVariant) {}

ThreewayGen1::ThreewayGen1 (const ThreewayGen1& source, bool copyCalibration) : Gen1Monitor (source, copyCalibration) {}

bool ThreewayGen1::StoreDefaults()
{
    if (! IsOnline())
        return false;

    SendFullScaleStartupLevel();
    // The memory keeps a full-band monitor; the live crossover comes back
    // after it, also when the memory refused: the monitor must not go on
    // playing full band beside its subwoofer.
    SetCrossover (kFullBandCrossover, true);
    const bool stored = SendStore();
    int crossover = kDefaultCrossoverHz;
    GetCrossover (crossover);
    SetCrossover (crossover, true);
    return stored;
}
