// Arbitrary bytes read as the optimiser's response-curve files: a local
// ".tt" file in both column layouts, with and without the subwoofer limit,
// and a cloud "totqx.json". Reading never fails unsafely, every point is
// finite, frequencies of a local curve rise strictly, and a subwoofer's stay
// below 200 Hz (the cloud's at or below).
#include "controller/calibration/ResponseCurves.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    void Require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "response curve: %s\n", what);
            std::abort();
        }
    }

    void RequireFinite (const ResponseCurve& curve)
    {
        for (auto& p : curve)
            Require (std::isfinite (p.frequency) && std::isfinite (p.measured) && std::isfinite (p.filterSum)
                         && std::isfinite (p.corrected),
                     "a point that is not finite");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = ResponseCurves::DecodeText (juce::MemoryBlock (data, size));
    const auto split = ResponseCurves::SplitLocalCurve (text);

    for (auto columns : { ResponseCurves::Columns::standard, ResponseCurves::Columns::wooferExtension })
        for (bool sub : { false, true })
        {
            const auto curve = ResponseCurves::ReadLocalPoints (split.dataLines, columns, sub);
            RequireFinite (curve);
            for (size_t i = 0; i < curve.size(); ++i)
            {
                Require (curve[i].frequency > 0.0f, "a frequency not above 0");
                Require (i == 0 || curve[i].frequency > curve[i - 1].frequency, "frequencies that do not rise");
                Require (! sub || curve[i].frequency < ResponseCurves::kSubwooferLimitHz, "a subwoofer point at 200 Hz or above");
            }
        }

    const auto cloud = ResponseCurves::ReadCloudCurve (text, 2000101);
    RequireFinite (cloud);
    return 0;
}
