#include "MainPageLevels.h"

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
    return maxLimit != 0.0f && level >= (double) maxLimit;
}

std::optional<double> TypedNumber (const juce::String& text)
{
    // Typed with a keyboard layout or pasted from a document, a minus may
    // come as the typographic one.
    constexpr juce::juce_wchar kUnicodeMinus = 0x2212;
    const auto typed = text.trim();
    juce::String number;
    int i = 0;
    if (i < typed.length() && (typed[i] == '-' || typed[i] == '+' || typed[i] == kUnicodeMinus))
        number << (typed[i++] == '+' ? "+" : "-");

    bool digits = false, point = false;
    for (; i < typed.length(); ++i)
    {
        const auto c = typed[i];
        if (c >= '0' && c <= '9')
        {
            number << juce::String::charToString (c);
            digits = true;
        }
        else if ((c == '.' || c == ',') && ! point)
        {
            number << ".";
            point = true;
        }
        else
        {
            break;
        }
    }
    // A stray Enter or a word must not play the system at 0 dB.
    if (! digits)
        return std::nullopt;

    // "1e9" is a billion, never the 1 in front of the exponent: an exponent
    // is read whole, or the text asks for nothing.
    if (i < typed.length() && (typed[i] == 'e' || typed[i] == 'E'))
    {
        juce::String exponent;
        int j = i + 1;
        if (j < typed.length() && (typed[j] == '-' || typed[j] == '+' || typed[j] == kUnicodeMinus))
            exponent << (typed[j++] == '+' ? "+" : "-");
        bool exponentDigits = false;
        for (; j < typed.length() && typed[j] >= '0' && typed[j] <= '9'; ++j)
        {
            exponent << juce::String::charToString (typed[j]);
            exponentDigits = true;
        }
        if (! exponentDigits)
            return std::nullopt;
        number << "e" << exponent;
    }

    const double value = number.getDoubleValue();
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

double TypedLevel (double typedNumber, const Reference& reference) noexcept
{
    if (reference.ShowsSpl())
        return typedNumber - reference.targetLevel + (double) reference.calibratedLevel;
    return typedNumber > 0.0 ? -typedNumber : typedNumber;
}

juce::String NumberText (double value)
{
    if (value == std::floor (value) && std::abs (value) < 1.0e9)
        return juce::String ((juce::int64) value);
    return juce::String (value);
}

juce::String ReadoutText (double sliderLevel, const Reference& reference)
{
    if (reference.ShowsSpl())
        return juce::String::formatted ("%.1f dBSPL", sliderLevel - (double) reference.calibratedLevel + reference.targetLevel);
    return juce::String::formatted ("%.1f dB", sliderLevel);
}

juce::String PresetText (float preset, const Reference& reference)
{
    if (reference.ShowsSpl())
        return NumberText ((double) reference.targetLevel - ((double) reference.calibratedLevel - (double) preset)) + " dBSPL";
    return juce::String::formatted ("%.1f dB", (double) preset);
}

juce::String MicrophoneText (bool present, int rmsDb, double correctionDb)
{
    if (! present)
        return {};
    return NumberText (rmsDb + (int) correctionDb + kMicrophoneSplOffset) + " dBSPL";
}

double WheelStep (float deltaY, bool ctrlDown) noexcept
{
    if (deltaY == 0.0f)
        return 0.0;
    const double step = kSliderIntervalDb * (ctrlDown ? kCtrlWheelIntervals : 1);
    return deltaY < 0.0f ? -step : step;
}

juce::String StatusText (bool adapterOnline, bool loudspeakerOffline, bool deviceFault)
{
    if (! adapterOnline)
        return NEEDS_TRANS ("Status: Adapter Offline");
    if (loudspeakerOffline)
        return NEEDS_TRANS ("Status: LS Offline");
    return deviceFault ? NEEDS_TRANS ("Status: Faulty Device on Bus") : NEEDS_TRANS ("Status: OK");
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
