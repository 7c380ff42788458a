#include "ThreewayGen1_1.h"

#include <algorithm>

namespace
{
    const char* const kModels[] = { "K205A", "K213A", "K218A", "K218AC", "K219A", "K220A",
                                    "K221A", "K222A", "K222AC", "K222DF", "K223A" };

    const Gen1Monitor::Variant kVariant {
        ThreewayGen1_1::kClassName,
        ThreewayGen1_1::kNotchCount,
        true,    // optional gain and QVZ
        false,   // asks for a low-shelf word only while it is not known
        true,    // notch words from a setup file are kept
        true,    // full band off at the end of sending everything
        false,   // no status value
        false,   // every filter drawn at 48 kHz
        true,    // measurement preparation ends with the crossover
    };
}

bool ThreewayGen1_1::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

ThreewayGen1_1::ThreewayGen1_1() : Gen1Monitor (kVariant) {}

ThreewayGen1_1::ThreewayGen1_1 (const ThreewayGen1_1& source, bool copyCalibration) : Gen1Monitor (source, copyCalibration) {}

bool ThreewayGen1_1::StoreDefaults()
{
    if (! IsOnline())
        return false;

    SendFullScaleStartupLevel();
    SendZeroQvz();
    SetOptionalGain (0.0f, true);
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
