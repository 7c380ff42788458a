/*
 * Shared behaviour of the simulated generation-2 loudspeakers: it takes filter terms and words out
 * of request payloads, builds the status and filter-read replies, and turns stored terms back into
 * figures a person can check. Floats travel low byte first, while integer words and the reported
 * rate travel high byte first, so the two kinds of helper must not be swapped. A biquad holds b0,
 * b1, b2 and then the feedback terms with their signs already flipped, and the maths here relies
 * on that convention. Refusals share one set of integer keys, filled by RefuseRequests and
 * consulted by IsRefused.
 */
#include "VirtualGen2Loudspeaker.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    // Joining the bytes by shifts makes the result independent of the host's byte order, and
    // memcpy reinterprets the bits without breaking the aliasing rules.
    float FloatAt (const KNetRequestFrame& r, size_t from)
    {
        uint32_t bits = 0;
        for (size_t i = 0; i < 4; ++i)
            bits |= (uint32_t) r.PayloadByte (from + i) << (8 * i);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    void AppendFloat (std::vector<uint8_t>& data, float f)
    {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        for (int i = 0; i < 4; ++i)
            data.push_back ((uint8_t) (bits >> (8 * i)));
    }

    // Selector -1, meaning the whole command, takes offset 0 and selectors 0 to 255 take 1 to 256,
    // so a stride of 512 keeps commands apart. Command 2 gives 1024 for any selector and 1025 for
    // selector 0.
    int Key (int command, int selector)
    {
        return command * 512 + selector + 1;
    }
}

// ---- biquad terms -------------------------------------------------------------------

bool VirtualGen2Loudspeaker::Biquad::IsFlat() const noexcept
{
    // The match is exact: terms that merely cancel to unity gain do not count as flat.
    return terms == std::array<float, 5> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

bool VirtualGen2Loudspeaker::Biquad::IsFinite() const noexcept
{
    return std::all_of (terms.begin(), terms.end(), [] (float t) { return std::isfinite (t); });
}

bool VirtualGen2Loudspeaker::Biquad::IsStable() const noexcept
{
    // Denominator 1 + a1 z^-1 + a2 z^-2 with a1 = -terms[3], a2 = -terms[4].
    const double a1 = -terms[3], a2 = -terms[4];
    // Both poles lie inside the unit circle when these two bounds hold. With a1 = -1.8 and a2 =
    // 0.81, 1.8 < 1.81 passes (double pole at 0.9). IsFinite also covers the numerator, which the
    // bounds ignore.
    return IsFinite() && std::fabs (a2) < 1.0 && std::fabs (a1) < 1.0 + a2;
}

std::complex<double> VirtualGen2Loudspeaker::Biquad::Response (double hz, double sampleRate) const
{
    const double w = 2.0 * kPi * hz / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    const auto numerator = (double) terms[0] + (double) terms[1] * z1 + (double) terms[2] * z2;
    // The feedback terms are subtracted because they are stored negated.
    const auto denominator = 1.0 - (double) terms[3] * z1 - (double) terms[4] * z2;
    return numerator / denominator;
}

double VirtualGen2Loudspeaker::Biquad::ResponseDb (double hz, double sampleRate) const
{
    return 20.0 * std::log10 (std::abs (Response (hz, sampleRate)));
}

// ---- the shared requests ---------------------------------------------------------------

VirtualGen2Loudspeaker::VirtualGen2Loudspeaker (Identity id, Acoustics a, double rate, uint8_t switchBit)
    : VirtualLoudspeaker (std::move (id), a), reportedSampleRate ((uint32_t) rate), filterRate (rate), storedSwitchBit (switchBit)
{
}

void VirtualGen2Loudspeaker::RefuseRequests (uint8_t command, int selector)
{
    refused.insert (Key (command, selector));
}

bool VirtualGen2Loudspeaker::IsRefused (const KNetRequestFrame& request) const
{
    // A refusal of the whole command also catches requests with an empty payload; one for a
    // selector needs a first payload byte to compare.
    return refused.count (Key (request.command, -1)) > 0
        || (! request.payload.empty() && refused.count (Key (request.command, request.payload[0])) > 0);
}

std::optional<KNetReplyFrame> VirtualGen2Loudspeaker::HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (request.command == kBroadcast04Command)
        ++broadcast04;
    return VirtualLoudspeaker::HandleBroadcast (request, network);
}

std::optional<KNetReplyFrame> VirtualGen2Loudspeaker::HandleFamilyRequest (const KNetRequestFrame&, bool& handled)
{
    // The flag, not the empty reply, tells the caller that the request was not taken.
    handled = false;
    return std::nullopt;
}

std::array<uint8_t, VirtualGen2Loudspeaker::kStatusBytes> VirtualGen2Loudspeaker::StatusBytes() const
{
    std::array<uint8_t, kStatusBytes> bytes {};
    if (storedSettingsSwitch)
        bytes[kStoredSwitchByte] |= storedSwitchBit;
    return bytes;
}

KNetReplyFrame VirtualGen2Loudspeaker::StatusReply() const
{
    const auto bytes = StatusBytes();
    std::vector<uint8_t> data (bytes.begin(), bytes.end());
    data.insert (data.end(), kStatusUnusedBytes, 0);
    // This value comes last, so its position in the reply depends on both byte counts before it.
    data.push_back (statusValueTenths);
    return Accept (std::move (data));
}

KNetReplyFrame VirtualGen2Loudspeaker::FilterReadReply (int slot, const Biquad& biquad) const
{
    // Reply bytes from 2: slot, the read selector, 00, the slot's rate (24
    // bits, high byte first, so reply bytes 5 to 7), then the five terms.
    std::vector<uint8_t> data { (uint8_t) slot, kReadFilter, 0x00,
                                (uint8_t) (reportedSampleRate >> 16), (uint8_t) (reportedSampleRate >> 8), (uint8_t) reportedSampleRate };
    // Each term goes out low byte first, unlike the rate before it, where 48000 is sent as 00 BB
    // 80.
    for (float t : biquad.terms)
        AppendFloat (data, t);
    return Accept (std::move (data));
}

bool VirtualGen2Loudspeaker::IsModelIn (const std::string& model, const char* const* models, size_t count)
{
    return std::any_of (models, models + count, [&model] (const char* m) { return model == m; });
}

uint32_t VirtualGen2Loudspeaker::Word24 (const KNetRequestFrame& r, size_t from)
{
    return ((uint32_t) r.PayloadByte (from) << 16) | ((uint32_t) r.PayloadByte (from + 1) << 8) | r.PayloadByte (from + 2);
}

int32_t VirtualGen2Loudspeaker::Word32 (const KNetRequestFrame& r, size_t from)
{
    const uint32_t w = ((uint32_t) r.PayloadByte (from) << 24) | ((uint32_t) r.PayloadByte (from + 1) << 16)
                     | ((uint32_t) r.PayloadByte (from + 2) << 8) | r.PayloadByte (from + 3);
    int32_t v;
    // Copying the bits keeps the two's complement meaning: FF FF FF FF becomes -1.
    std::memcpy (&v, &w, sizeof (v));
    return v;
}

VirtualGen2Loudspeaker::Biquad VirtualGen2Loudspeaker::TermsAt (const KNetRequestFrame& request, size_t from)
{
    Biquad b;
    for (size_t i = 0; i < b.terms.size(); ++i)
        b.terms[i] = FloatAt (request, from + 4 * i);
    return b;
}

// ---- reading the terms back -------------------------------------------------------------

VirtualGen2Loudspeaker::NotchReading VirtualGen2Loudspeaker::ReadNotch (const Biquad& b, double sampleRate)
{
    NotchReading r;
    // Without this early return, flat terms would read as a 0 dB notch with Q 0.5 at a quarter of
    // the sample rate.
    if (b.IsFlat())
        return r;
    r.flat = false;

    // A normalised peaking filter: a0 = 1 + alpha/A before normalising, so
    // 1 + a2 = 2 / a0, cos w0 = -a1 / (1 + a2), b0 - b2 = 2 alpha A / a0.
    const double b0 = b.terms[0], b2 = b.terms[2], a1 = -b.terms[3], a2 = -b.terms[4];
    // Worked example with alpha = 0.1 and A = 2: a2 = 0.95 / 1.05, so a0 = 1.05 and alpha/A =
    // 0.05. Then b0 - b2 = 0.4 / 1.05 gives alpha A = 0.2. The product's root returns alpha = 0.1,
    // and the ratio 4 is the linear gain, 12.04 dB.
    const double a0 = 2.0 / (1.0 + a2);
    const double alphaOverA = a0 - 1.0;
    const double alphaTimesA = (b0 - b2) * a0 / 2.0;
    // Rounding in the float terms can push the cosine just past 1, where acos would return NaN.
    const double w0 = std::acos (std::clamp (-a1 / (1.0 + a2), -1.0, 1.0));
    const double alpha = std::sqrt (alphaTimesA * alphaOverA);
    r.gainDb = 20.0 * std::log10 (alphaTimesA / alphaOverA);
    r.frequency = w0 * sampleRate / (2.0 * kPi);
    r.q = std::sin (w0) / (2.0 * alpha);
    return r;
}

double VirtualGen2Loudspeaker::LowShelfGainOf (const Biquad& b)
{
    const auto& t = b.terms;
    // At 0 Hz z^-1 is 1, so the response reduces to plain sums of the terms.
    return 20.0 * std::log10 (std::fabs ((t[0] + t[1] + t[2]) / (1.0 - t[3] - t[4])));
}

double VirtualGen2Loudspeaker::HighShelfGainOf (const Biquad& b)
{
    const auto& t = b.terms;
    // At half the sample rate z^-1 is -1, which flips the sign of the two first-order terms.
    return 20.0 * std::log10 (std::fabs ((t[0] - t[1] + t[2]) / (1.0 + t[3] - t[4])));
}

double VirtualGen2Loudspeaker::LevelDbOf (uint32_t levelWord)
{
    if (levelWord == 0)
        return -HUGE_VAL;
    return 20.0 * std::log10 (levelWord / (double) kFullScaleGain);
}

void VirtualGen2Loudspeaker::DelaySignal (std::vector<float>& signal, uint32_t delaySamples, double sampleRate)
{
    // The delay is counted at kDelayRate, so it is rescaled to the signal's rate and rounded to a
    // whole sample: 10 becomes 20 for a signal at twice that rate.
    const auto shift = (size_t) std::llround (delaySamples * sampleRate / kDelayRate);
    if (shift == 0)
        return;
    // A delay as long as the signal leaves only silence, and the move below needs a shift shorter
    // than the signal.
    if (shift >= signal.size())
    {
        std::fill (signal.begin(), signal.end(), 0.0f);
        return;
    }
    // The ranges overlap, so copying runs from the end to avoid overwriting samples not yet moved.
    // The length stays fixed and the tail drops off: 1 2 3 4 shifted by one becomes 0 1 2 3.
    std::move_backward (signal.begin(), signal.end() - (long) shift, signal.end());
    std::fill (signal.begin(), signal.begin() + (long) shift, 0.0f);
}
