/*
 * Turns frequency, gain and Q into biquad terms and packs them into the messages that write or
 * read a loudspeaker's filters. The public design functions go through PeakingOf or ShelfOf, which
 * filter out settings that need no filter or cannot run, then through Normalised, which rounds to
 * single precision and checks the rounded result. An Outcome reports whether the settings could be
 * used, so callers must look at it and not only at the returned terms. The message builders send
 * the terms they are given without checking them.
 */
#include "TwowayGen2Filters.h"

#include <cmath>
#include <cstring>

namespace
{
    using TwowayGen2Filters::Biquad;
    using TwowayGen2Filters::Outcome;

    constexpr int kSampleRateIndex = 5;     // reply bytes 5..7, after source, status and three more
    constexpr int kReplyTrailerBytes = 3;   // CRC high, CRC low, end flag

    // Needed beside Stable, which looks only at the two feedback terms and would miss an infinite
    // or NaN numerator.
    bool AllFinite (const Biquad& b) noexcept
    {
        return std::isfinite (b.b0) && std::isfinite (b.b1) && std::isfinite (b.b2)
            && std::isfinite (b.minusA1) && std::isfinite (b.minusA2);
    }

    // Poles strictly inside the unit circle, judged on the terms as sent.
    bool Stable (const Biquad& b) noexcept
    {
        // Undoes the stored sign first. With a1 = -1.5 and a2 = 0.5 one pole lies exactly at 1:
        // 1.5 < 1.5 is false, so the filter is refused. NaN fails these comparisons as well.
        const double a1 = -(double) b.minusA1, a2 = -(double) b.minusA2;
        return std::fabs (a2) < 1.0 && std::fabs (a1) < 1.0 + a2;
    }

    // A filter the processor can run: numbers everywhere and a frequency
    // strictly between 0 and Nyquist. Past Nyquist the sine of the angle
    // turns negative and the filter's poles leave the unit circle.
    bool Runnable (float hz, float gainDb, double q, double sampleRate) noexcept
    {
        // Q must be above zero because alpha divides by it. At 48000 Hz a frequency of 23999 Hz
        // passes and 24000 Hz does not.
        return std::isfinite (hz) && std::isfinite (gainDb) && std::isfinite (q) && q > 0.0
            && std::isfinite (sampleRate) && sampleRate > 0.0
            && hz > 0.0f && (double) hz < sampleRate / 2.0;
    }

    // The processors take the numerators and a0 in single precision and divide there.
    Biquad Normalised (double b0, double b1, double b2, double a0, double a1, double a2, Outcome& outcome) noexcept
    {
        // Rounding before dividing is deliberate: dividing in double and rounding once could give
        // different last bits from the processor's.
        const float a0Single = (float) a0;
        Biquad b;
        b.b0 = (float) b0 / a0Single;
        b.b1 = (float) b1 / a0Single;
        b.b2 = (float) b2 / a0Single;
        // The feedback terms are kept negated, as they are sent, so Stable has to turn the sign
        // back.
        b.minusA1 = -((float) a1 / a0Single);
        b.minusA2 = -((float) a2 / a0Single);
        if (! AllFinite (b) || ! Stable (b))
        {
            // Gains so deep that a0 leaves single precision, or a filter so
            // low that single precision puts its poles on the unit circle:
            // the processor would ramp up a DC offset or oscillate.
            outcome = Outcome::notRunnable;
            return {};
        }
        return b;
    }

    // Radians per sample in single precision: 12000 Hz at 48000 Hz gives about pi/2.
    float AngleOf (float hz, double sampleRate) noexcept
    {
        return hz * TwowayGen2Filters::kTwoPiSingle / (float) sampleRate;
    }

    void AppendFloat (KNetBuffer& buffer, float value) noexcept
    {
        // Copies the bit pattern without converting the value. The low byte goes first, so 1.0f,
        // bits 0x3F800000, is sent as 00 00 80 3F.
        uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        for (int i = 0; i < TwowayGen2Filters::kTermBytes; ++i)
            buffer.AppendByte ((uint8_t) (bits >> (8 * i)));
    }

    // The exponent is the gain divided by 20, passed in by the caller because the two public
    // peaking functions round that division differently.
    Biquad PeakingOf (float hz, float gainDb, float q, double sampleRate, double exponent, Outcome& outcome) noexcept
    {
        outcome = Outcome::asGiven;
        // Tested before Runnable, so a 0 dB filter counts as given even when its frequency or Q
        // could not be used.
        if (gainDb == 0.0f)
            return {};
        if (! Runnable (hz, gainDb, q, sampleRate))
        {
            outcome = Outcome::notRunnable;
            return {};
        }

        const double w0 = AngleOf (hz, sampleRate);
        const double alpha = std::sin (w0) / (2.0 * q);
        // The square root splits the gain between numerator and denominator. 40 dB gives 10^2 =
        // 100 and A = 10, and the gain at the centre frequency is A * A = 100 again.
        const double A = std::sqrt (std::pow (10.0, exponent));
        const double b1 = -2.0 * std::cos (w0);
        // a1 equals b1 for a peaking filter.
        return Normalised (1.0 + alpha * A, b1, 1.0 - alpha * A, 1.0 + alpha / A, b1, 1.0 - alpha / A, outcome);
    }

    enum class Shelf { low, high };

    Biquad ShelfOf (Shelf kind, float hz, float gainDb, double shelfQ, double sampleRate, Outcome& outcome) noexcept
    {
        outcome = Outcome::asGiven;
        // A shelf at or below the lowest frequency is treated as switched off, not as an error,
        // and this includes zero and negative values. A NaN frequency fails this comparison and is
        // caught by Runnable.
        if (gainDb == 0.0f || hz <= TwowayGen2Filters::kLowestShelfHz)
            return {};
        if (! Runnable (hz, gainDb, shelfQ, sampleRate))
        {
            outcome = Outcome::notRunnable;
            return {};
        }

        const double w0 = AngleOf (hz, sampleRate);
        const double cosW0 = std::cos (w0);
        const double alpha = std::sin (w0) / (2.0 * shelfQ);
        const double A = std::sqrt (std::pow (10.0, gainDb / 20.0));
        // The term that sets the steepness: a larger shelfQ makes alpha, and with it this value,
        // smaller.
        const double slope = 2.0 * std::sqrt (A) * alpha;

        // The low shelf reaches A * A, the full gain, at 0 Hz and falls to 1 at Nyquist.
        if (kind == Shelf::low)
            return Normalised (A * ((A + 1.0) - (A - 1.0) * cosW0 + slope),
                               2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0),
                               A * ((A + 1.0) - (A - 1.0) * cosW0 - slope),
                               (A + 1.0) + (A - 1.0) * cosW0 + slope,
                               -2.0 * ((A - 1.0) + (A + 1.0) * cosW0),
                               (A + 1.0) + (A - 1.0) * cosW0 - slope,
                               outcome);

        // The mirror image of the low shelf, with the signs of the cosine terms swapped: gain 1 at
        // 0 Hz and A * A at Nyquist.
        return Normalised (A * ((A + 1.0) + (A - 1.0) * cosW0 + slope),
                           -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0),
                           A * ((A + 1.0) + (A - 1.0) * cosW0 - slope),
                           (A + 1.0) - (A - 1.0) * cosW0 + slope,
                           2.0 * ((A - 1.0) - (A + 1.0) * cosW0),
                           (A + 1.0) - (A - 1.0) * cosW0 - slope,
                           outcome);
    }
}

namespace TwowayGen2Filters
{
    Biquad Peaking (float hz, float gainDb, float q, double sampleRate, Outcome& outcome) noexcept
    {
        return PeakingOf (hz, gainDb, q, sampleRate, gainDb / 20.0, outcome);
    }

    Biquad PeakingSingleExponent (float hz, float gainDb, float q, double sampleRate, Outcome& outcome) noexcept
    {
        // Divides in float before widening. For 1 dB the exponent is about 0.0500000007, where
        // Peaking has 0.05 to double precision, so the last bits of the terms can differ.
        return PeakingOf (hz, gainDb, q, sampleRate, (double) (gainDb / 20.0f), outcome);
    }

    Biquad LowShelf (float hz, float gainDb, double shelfQ, double sampleRate, Outcome& outcome) noexcept
    {
        return ShelfOf (Shelf::low, hz, gainDb, shelfQ, sampleRate, outcome);
    }

    Biquad HighShelf (float hz, float gainDb, double shelfQ, double sampleRate, Outcome& outcome) noexcept
    {
        return ShelfOf (Shelf::high, hz, gainDb, shelfQ, sampleRate, outcome);
    }

    // The terms must keep this order, numerators first and then the negated feedback terms,
    // followed by one zero byte.
    void BuildWrite (KNetMessage& message, uint8_t address, uint8_t slot, const Biquad& biquad) noexcept
    {
        message.BeginRequest (address, kSettingsCommand);
        message.request.AppendByte (kWriteFilter);
        message.request.AppendByte (slot);
        AppendFloat (message.request, biquad.b0);
        AppendFloat (message.request, biquad.b1);
        AppendFloat (message.request, biquad.b2);
        AppendFloat (message.request, biquad.minusA1);
        AppendFloat (message.request, biquad.minusA2);
        message.request.AppendByte (0x00);
        message.EndRequest();
    }

    // Differs from BuildWrite in two ways: the bank number stands where the write code would be,
    // and no zero byte follows the terms.
    void BuildBankWrite (KNetMessage& message, uint8_t address, uint8_t bank, uint8_t index, const Biquad& biquad) noexcept
    {
        message.BeginRequest (address, kSettingsCommand);
        message.request.AppendByte (bank);
        message.request.AppendByte (index);
        AppendFloat (message.request, biquad.b0);
        AppendFloat (message.request, biquad.b1);
        AppendFloat (message.request, biquad.b2);
        AppendFloat (message.request, biquad.minusA1);
        AppendFloat (message.request, biquad.minusA2);
        message.EndRequest();
    }

    // Applies the same test as Normalised to terms that were not designed here.
    bool IsPlayable (const Biquad& biquad) noexcept
    {
        return AllFinite (biquad) && Stable (biquad);
    }

    // Only asks for the slot; ReadSampleRate takes the rate out of the reply.
    void BuildRead (KNetMessage& message, uint8_t address, uint8_t slot) noexcept
    {
        message.BeginRequest (address, kSettingsCommand);
        message.request.AppendByte (kReadFilter);
        message.request.AppendByte (slot);
        message.EndRequest();
    }

    bool ReadSampleRate (const KNetMessage& message, int& rate) noexcept
    {
        const auto& r = message.response;
        // The trailer is not counted as data, so at least 5 + 3 + 3 = 11 bytes are needed. On
        // failure rate keeps its old value.
        if (! message.IsAccepted() || r.length - kReplyTrailerBytes < kSampleRateIndex + 3)
            return false;
        // High byte first, unlike the filter terms: 00 BB 80 gives 48000. A reported 0 still
        // returns true, so the caller has to handle it.
        rate = ((int) r.data[kSampleRateIndex] << 16) | ((int) r.data[kSampleRateIndex + 1] << 8)
             | (int) r.data[kSampleRateIndex + 2];
        return true;
    }
}
