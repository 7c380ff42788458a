/*
 * Turns a filter's type, frequency, gain, Q and sample rate into biquad coefficients, and those
 * coefficients into a response in dB. Computed fills a record and runs ComputeCoefficients, which
 * writes a full normalised set, falls back to the identity set, or leaves an unknown type's
 * coefficients alone. The response methods read only the coefficients and the sample rate, so a
 * changed frequency, gain or Q shows in the curve only after ComputeCoefficients has run again.
 */
#include "FilterRecord.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The loudspeakers' own filter code forms its angles from these single-
    // precision constants; using them keeps the drawn curves on the devices'.
    constexpr float kTwoPiSingle = 6.2831855f;
    constexpr float kPiSingle = 3.1415927f;

    bool AllFinite (std::initializer_list<double> values)
    {
        return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
    }
}

const juce::String& FilterRecord::DeviceScopeText()
{
    static const juce::String text (kScopeDevice);
    return text;
}

const juce::String& FilterRecord::NotchTypeText()
{
    static const juce::String text (kTypeNotch);
    return text;
}

void FilterRecord::SetIdentity() noexcept
{
    b0 = 1.0;
    b1 = b2 = 0.0;
    a0 = a1 = a2 = 0.0;
}

void FilterRecord::ComputeCoefficients()
{
    // This test comes before the type is looked at, so a low-pass or high-pass needs a gain other
    // than 0 to be computed at all, although its formulas do not use the value.
    if (gain == 0.0)
    {
        SetIdentity();
        return;
    }

    const bool isNotch = type == kTypeNotch;
    const bool isLowShelf = type == kTypeLowShelf;
    const bool isHighShelf = type == kTypeHighShelf;
    const bool isLowPass = type == kTypeLowPass;
    const bool isHighPass = type == kTypeHighPass;

    if (type == kTypeCoefficients)
    {
        SetIdentity();
        return;
    }
    if (! (isNotch || isLowShelf || isHighShelf || isLowPass || isHighPass))
        return;

    // Low-pass and high-pass do not use the gain beyond the 0 dB test above.
    const bool usesGain = isNotch || isLowShelf || isHighShelf;
    // Q and sample rate are divisors below, so both must be above 0. The finite test is needed as
    // well, because a NaN would pass the two comparisons.
    if (! AllFinite ({ frequency, q, sampleRate }) || (usesGain && ! std::isfinite (gain))
        || q <= 0.0 || sampleRate <= 0.0)
    {
        SetIdentity();
        return;
    }

    const double w0 = (double) kTwoPiSingle * frequency / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    // Half the gain in dB as an amplitude. The peaking filter puts A in the numerator and 1/A in
    // the denominator, so its centre gets the full gain: for +6 dB A is 10^(6/40) = 1.413, and A *
    // A = 1.995.
    const double A = std::sqrt (std::pow (10.0, gain / 20.0));

    double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0, na0 = 1.0, na1 = 0.0, na2 = 0.0;

    if (isNotch)
    {
        nb0 = 1.0 + alpha * A;
        nb1 = -2.0 * cosW0;
        nb2 = 1.0 - alpha * A;
        na0 = 1.0 + alpha / A;
        na1 = -2.0 * cosW0;
        na2 = 1.0 - alpha / A;
    }
    else if (isLowShelf)
    {
        const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;
        nb0 = A * ((A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha);
        nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0);
        nb2 = A * ((A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha);
        na0 = (A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha;
        na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosW0);
        na2 = (A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha;
    }
    else if (isHighShelf)
    {
        const double twoSqrtAAlpha = 2.0 * std::sqrt (A) * alpha;
        nb0 = A * ((A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha);
        nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0);
        nb2 = A * ((A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha);
        na0 = (A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha;
        na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cosW0);
        na2 = (A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha;
    }
    else if (isLowPass)
    {
        nb0 = nb2 = (1.0 - cosW0) / 2.0;
        nb1 = 1.0 - cosW0;
        na0 = 1.0 + alpha;
        na1 = -2.0 * cosW0;
        na2 = 1.0 - alpha;
    }
    else
    {
        nb0 = nb2 = (1.0 + cosW0) / 2.0;
        nb1 = -(1.0 + cosW0);
        na0 = 1.0 + alpha;
        na1 = -2.0 * cosW0;
        na2 = 1.0 - alpha;
    }

    // The peaking filter is normalised by a0 as the devices hold it, in
    // single precision, so its stored a0 is within 2^-24 of 1.
    const double divisor = isNotch ? (double) (float) na0 : na0;

    // Extreme gains can overflow the terms. They are tested while still in locals, so the record
    // never keeps half of a broken set.
    if (divisor == 0.0 || ! AllFinite ({ nb0, nb1, nb2, na0, na1, na2, divisor }))
    {
        SetIdentity();
        return;
    }

    b0 = nb0 / divisor;
    b1 = nb1 / divisor;
    b2 = nb2 / divisor;
    a0 = na0 / divisor;
    a1 = na1 / divisor;
    a2 = na2 / divisor;

    // Finite terms can still overflow in the division when the divisor is small, hence a second
    // test on the quotients.
    if (! AllFinite ({ b0, b1, b2, a0, a1, a2 }))
        SetIdentity();
}

double FilterRecord::SineSquaredHalfAngle (float frequencyHz, double sampleRate) noexcept
{
    // The product is rounded to single precision before the division in double; doing it all in
    // double would shift the angle slightly. 1000 Hz at a rate of 96000 gives about 0.00107.
    const float angle = frequencyHz * kPiSingle;
    const double s = std::sin ((double) angle / sampleRate);
    return s * s;
}

float FilterRecord::GetResponseDb (float frequencyHz) const
{
    return (float) GetResponseDbExact (frequencyHz);
}

double FilterRecord::GetResponseDbExact (float frequencyHz) const
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || IsIdentity())
        return 0.0;

    const double phi = SineSquaredHalfAngle (frequencyHz, sampleRate);

    // The squared magnitude is a polynomial in phi, so no complex arithmetic is needed. At phi = 0
    // (0 Hz) the numerator is (b0 + b1 + b2)^2, at phi = 1 (half the sample rate) it is (b0 - b1 +
    // b2)^2.
    const double bSum = b0 + b1 + b2;
    const double aSum = a0 + a1 + a2;
    const double numerator = bSum * bSum - 4.0 * (b0 * b1 + 4.0 * b0 * b2 + b1 * b2) * phi + 16.0 * b0 * b2 * phi * phi;
    const double denominator = aSum * aSum - 4.0 * (a0 * a1 + 4.0 * a0 * a2 + a1 * a2) * phi + 16.0 * a0 * a2 * phi * phi;

    const double db = 10.0 * std::log10 (std::max (numerator, kPowerFloor))
                    - 10.0 * std::log10 (std::max (denominator, kPowerFloor));

    // A frequency that is not finite makes phi NaN, which std::max passes on as its first
    // argument; it becomes 0 dB here.
    return std::isfinite (db) ? db : 0.0;
}

FilterRecord FilterRecord::Computed (int index, const char* type, double frequency, double gain, double q, double sampleRate)
{
    FilterRecord r;
    r.index = index;
    r.type = type;
    r.frequency = frequency;
    r.gain = gain;
    r.q = q;
    r.sampleRate = sampleRate;
    // Must come last, as it reads the fields set above. Scope and enabled keep their defaults.
    r.ComputeCoefficients();
    return r;
}
