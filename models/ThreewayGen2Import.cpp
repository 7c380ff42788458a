// The woofer system's calibration result and the partner it was made with.
#include "ThreewayGen2.h"

#include "FilterBankImport.h"

void ThreewayGen2::SetPhaseCalibratedWith (juce::String serial)
{
    phaseCalibratedWith = serial.removeCharacters ("\r\n").trimStart();
}

bool ThreewayGen2::ImportFilterGroups (juce::InputStream& stream)
{
    const auto result = FilterBankImport::Read (stream);
    if (! result.parsed)
    {
        Log ("woofer-system result for " + GetSerialString() + " cannot be read (" + result.error + "): nothing changed");
        return false;
    }

    // The filter groups are the woofer system's own; the monitor takes the
    // crossover it hands its low end over at, and the ratings.
    BassExtensionXO = result.xoToMain;
    rateFlatness = result.rateFlatness;
    rateCorrelated = result.rateCorrelated;
    return false;
}
