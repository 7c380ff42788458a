/*
 * Converts between slider levels in dB and what the page shows or the user types, and picks the
 * status texts. Reference::ShowsSpl decides in TypedLevel, ReadoutText and PresetText alike
 * whether a number is a sound pressure level, so the three must use the same formula. The
 * functions keep no state, and the status texts come back untranslated.
 */
#include "MainPageLevels.h"
#include "shell/NumberText.h"

#include "shell/TypedNumber.h"

#include <algorithm>
#include <cmath>

namespace MainPageLevels
{
float LimitToMaximum (float level, float maxLimit) noexcept
{
    return std::min (maxLimit, level);
}

bool IsAtMaximum (double level, float maxLimit) noexcept
{
    // A limit of 0 means no restriction, so a slider standing at 0 dB is not reported as held
    // back.
    return maxLimit != 0.0f && level >= (double) maxLimit;
}

std::optional<double> TypedNumber (const juce::String& text)
{
    // The readout shows its unit; a user who edits the number leaves it there.
    return TypedNumber::Parse (text, { "dBSPL", "dB" });
}

double TypedLevel (double typedNumber, const Reference& reference) noexcept
{
    // The inverse of ReadoutText: with target 85 and calibrated level -20, a typed 80 gives 80 -
    // 85 - 20 = -25, which reads as 80.0 again. The result is not limited to the slider's range
    // here.
    if (reference.ShowsSpl())
        return typedNumber - reference.targetLevel + (double) reference.calibratedLevel;
    return typedNumber > 0.0 ? -typedNumber : typedNumber;
}

juce::String NumberText (double value)
{
    // The bound keeps the cast to a 64-bit integer within range; larger values, infinities and NaN
    // take the other path.
    if (value == std::floor (value) && std::abs (value) < 1.0e9)
        return juce::String ((juce::int64) value);
    return ::NumberText::WithMark (juce::String (value));
}

juce::String ReadoutText (double sliderLevel, const Reference& reference)
{
    if (reference.ShowsSpl())
        return ::NumberText::Decimal (sliderLevel - (double) reference.calibratedLevel + reference.targetLevel, 1) + " dBSPL";
    return ::NumberText::Decimal (sliderLevel, 1) + " dB";
}

juce::String PresetText (float preset, const Reference& reference)
{
    // With target 85, calibrated level -20 and preset -35 this is 85 - (-20 + 35) = 70.
    if (reference.ShowsSpl())
        return NumberText ((double) reference.targetLevel - ((double) reference.calibratedLevel - (double) preset)) + " dBSPL";
    return ::NumberText::Decimal ((double) preset, 1) + " dB";
}

juce::String MicrophoneText (bool present, int rmsDb, double correctionDb)
{
    if (! present)
        return {};
    // The cast drops the fraction towards zero: -30 with a correction of -1.7 gives -30 - 1 + 114
    // = 83.
    return NumberText (rmsDb + (int) correctionDb + kMicrophoneSplOffset) + " dBSPL";
}

double WheelStep (float deltaY, bool ctrlDown) noexcept
{
    if (deltaY == 0.0f)
        return 0.0;
    // Half a decibel, or 2 dB with Ctrl, however large the delta is.
    const double step = kSliderIntervalDb * (ctrlDown ? kCtrlWheelIntervals : 1);
    return deltaY < 0.0f ? -step : step;
}

juce::String StatusText (bool adapterOnline, bool loudspeakerOffline, bool deviceFault, LinkPace pace)
{
    // Replies later than every wait make the adapter look gone: the link is the cause to name.
    if (pace == LinkPace::tooSlow)
        return NEEDS_TRANS ("Status: Link Too Slow");
    if (! adapterOnline)
        return NEEDS_TRANS ("Status: Adapter Offline");
    if (loudspeakerOffline)
        return NEEDS_TRANS ("Status: LS Offline");
    if (deviceFault)
        return NEEDS_TRANS ("Status: Faulty Device on Bus");
    return pace == LinkPace::slow ? NEEDS_TRANS ("Status: Slow Link") : NEEDS_TRANS ("Status: OK");
}

juce::String StatusTooltip (const juce::String& deviceFault, LinkPace pace)
{
    if (pace == LinkPace::tooSlow)
        return kLinkTooSlowTooltip;
    if (deviceFault.isNotEmpty())
        return deviceFault;
    return pace == LinkPace::slow ? juce::String (kSlowLinkTooltip) : juce::String();
}

juce::String LevelWaitsForMeasurementText()
{
    return NEEDS_TRANS ("Status: Level is set when the measurement ends");
}

juce::String ApplyingGroupText()
{
    return NEEDS_TRANS ("Status: Applying the group settings...");
}
}
