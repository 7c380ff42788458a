/*
 * Hooks three model texts up to the shared family code; a text must match one of them whole and in
 * the same case to be taken.
 */
#include "SubwooferGen1.h"

#include <algorithm>

namespace
{
    const char* const kModels[] = { "K232A", "K233A", "K234A" };
}

bool SubwooferGen1::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

SubwooferGen1::SubwooferGen1()
    : SubwooferGen1Family (Kind::subwoofer, kClassName)
{
}

SubwooferGen1::SubwooferGen1 (const SubwooferGen1& source, bool copyCalibration)
    : SubwooferGen1Family (source, copyCalibration)
{
}
