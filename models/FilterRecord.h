#pragma once

#include <juce_core/juce_core.h>

// One biquad filter as the models, the editor and the response graph share it.
// The coefficients follow the Audio EQ Cookbook; after a computation they are
// normalised so that a0 holds 1, and the difference equation is
// y = b0 x0 + b1 x1 + b2 x2 - a1 y1 - a2 y2.
// The identity set (b0 = 1, everything else 0) has a0 = 0, which marks the
// record as a pass-through for the response.
class FilterRecord
{
public:
    static constexpr const char* kScopeDevice = "DEVICE";

    static constexpr const char* kTypeNotch = "NOTCH";         // peaking EQ
    static constexpr const char* kTypeLowShelf = "LOWSHELF";
    static constexpr const char* kTypeHighShelf = "HISHELF";
    static constexpr const char* kTypeLowPass = "LOWPASS";
    static constexpr const char* kTypeHighPass = "HIPASS";
    static constexpr const char* kTypeCoefficients = "COEFF";  // always the identity set

    static constexpr double kDefaultSampleRate = 96000.0;

    FilterRecord() = default;

    // A record of the given filter with its coefficients computed (scope: the device).
    static FilterRecord Computed (int index, const char* type, double frequency, double gain, double q, double sampleRate);

    // Recomputes a0..b2 from type, frequency, gain, Q and sample rate. A gain of
    // exactly 0 dB gives the identity set whatever the type; so does a record
    // that cannot describe a filter (Q or sample rate not above 0, values that
    // are not finite). Type names are compared exactly; an unknown type keeps
    // the coefficients it had.
    void ComputeCoefficients();

    // Magnitude of the biquad in dB at the given frequency. Always finite:
    // the identity set and a record without a usable sample rate give 0 dB, a
    // zero of the filter on the unit circle gives a deep but finite floor.
    float GetResponseDb (float frequencyHz) const;

    // The same before its rounding to single precision.
    double GetResponseDbExact (float frequencyHz) const;

    // The response's variable: sin^2 of half the angle of the frequency, the
    // angle formed in single precision as the devices form it.
    static double SineSquaredHalfAngle (float frequencyHz, double sampleRate) noexcept;

    // Power terms below this are treated as this (-300 dB): a zero of the
    // filter on the unit circle (a low-pass at Nyquist) must not become -inf
    // or, through rounding to a tiny negative number, NaN.
    static constexpr double kPowerFloor = 1.0e-30;

    void SetIdentity() noexcept;
    bool IsIdentity() const noexcept { return a0 + a1 + a2 == 0.0; }

private:
    // The default texts are shared, not made anew for every record: a model
    // holds dozens of records and a large setup more than a thousand models.
    static const juce::String& DeviceScopeText();
    static const juce::String& NotchTypeText();

public:
    int index = 1;
    juce::String scope { DeviceScopeText() };
    juce::String type { NotchTypeText() };
    double frequency = 10.0;
    double gain = 0.0;
    double q = 1.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double sampleRate = kDefaultSampleRate;
    bool enabled = true;
};
