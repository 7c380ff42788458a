#include "FilterResponseSum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
    // A record whose power terms add up to no more than this has powers
    // between the floor (above 2^-100) and 2^100 at every frequency, so the
    // running products below can take kFactorsPerRescale of them before the
    // exponent has to be taken out (2^+-800 stays well inside double range).
    constexpr double kLargestTermSum = 1.2676506002282294e30;   // 2^100
    constexpr int kFactorsPerRescale = 8;

    constexpr uint64_t kMantissaBits = 0x000FFFFFFFFFFFFFull;
    constexpr uint64_t kExponentOfOne = 0x3FF0000000000000ull;

    // Frequencies are taken in blocks that stay in the first-level cache; a
    // fixed length lets the compiler vectorise the loops over a block.
    constexpr size_t kBlock = 256;

    const double kDbPerOctave = 10.0 * std::log10 (2.0);

    // Moves the product's binary exponent into the running exponent count;
    // the product is positive and normal. Counting the biased exponents of
    // numerator and denominator alike lets their biases cancel.
    inline void TakeExponent (double& product, int64_t& exponents, int64_t sign) noexcept
    {
        uint64_t bits;
        std::memcpy (&bits, &product, sizeof (bits));
        exponents += sign * (int64_t) (bits >> 52);
        bits = (bits & kMantissaBits) | kExponentOfOne;
        std::memcpy (&product, &bits, sizeof (bits));
    }

    bool IsSilent (const FilterRecord& r) noexcept
    {
        return ! std::isfinite (r.sampleRate) || r.sampleRate <= 0.0 || r.IsIdentity();
    }
}

FilterResponseSum::FilterResponseSum (const std::vector<FilterRecord>& records)
{
    SetRecords (records);
}

void FilterResponseSum::SetRecords (const std::vector<FilterRecord>& records)
{
    SetRecords (records.data(), records.size());
}

void FilterResponseSum::SetRecords (const FilterRecord* records, size_t count)
{
    groups.clear();
    oneByOne.clear();

    for (size_t k = 0; k < count; ++k)
    {
        const auto& r = records[k];
        if (IsSilent (r))
            continue;

        // The same expressions, in the same order, as the record's own response.
        const double bSum = r.b0 + r.b1 + r.b2;
        const double aSum = r.a0 + r.a1 + r.a2;
        Terms t;
        t.n0 = bSum * bSum;
        t.n1 = 4.0 * (r.b0 * r.b1 + 4.0 * r.b0 * r.b2 + r.b1 * r.b2);
        t.n2 = 16.0 * r.b0 * r.b2;
        t.d0 = aSum * aSum;
        t.d1 = 4.0 * (r.a0 * r.a1 + 4.0 * r.a0 * r.a2 + r.a1 * r.a2);
        t.d2 = 16.0 * r.a0 * r.a2;

        const double numeratorBound = std::fabs (t.n0) + std::fabs (t.n1) + std::fabs (t.n2);
        const double denominatorBound = std::fabs (t.d0) + std::fabs (t.d1) + std::fabs (t.d2);
        if (! (numeratorBound <= kLargestTermSum && denominatorBound <= kLargestTermSum))   // also catches NaN
        {
            oneByOne.push_back (r);
            continue;
        }

        auto group = std::find_if (groups.begin(), groups.end(), [&r] (const RateGroup& g) { return g.sampleRate == r.sampleRate; });
        if (group == groups.end())
        {
            groups.push_back ({ r.sampleRate, {} });
            group = groups.end() - 1;
        }
        group->terms.push_back (t);
    }
}

void FilterResponseSum::AddGroupSum (const RateGroup& group, const float* frequencies, double* out, size_t count) const
{
    std::array<double, kBlock> phi, numerator, denominator;
    std::array<int64_t, kBlock> exponents;
    const double floor = FilterRecord::kPowerFloor;

    for (size_t start = 0; start < count; start += kBlock)
    {
        const size_t n = std::min (kBlock, count - start);
        for (size_t i = 0; i < kBlock; ++i)
        {
            phi[i] = i < n ? FilterRecord::SineSquaredHalfAngle (frequencies[start + i], group.sampleRate) : 0.0;
            numerator[i] = denominator[i] = 1.0;
            exponents[i] = 0;
        }

        int factors = 0;
        for (const auto& t : group.terms)
        {
            for (size_t i = 0; i < kBlock; ++i)
            {
                const double p = phi[i];
                const double num = t.n0 - t.n1 * p + t.n2 * p * p;
                const double den = t.d0 - t.d1 * p + t.d2 * p * p;
                numerator[i] *= num < floor ? floor : num;
                denominator[i] *= den < floor ? floor : den;
            }

            if (++factors == kFactorsPerRescale)
            {
                factors = 0;
                for (size_t i = 0; i < kBlock; ++i)
                {
                    TakeExponent (numerator[i], exponents[i], 1);
                    TakeExponent (denominator[i], exponents[i], -1);
                }
            }
        }

        for (size_t i = 0; i < n; ++i)
        {
            TakeExponent (numerator[i], exponents[i], 1);
            TakeExponent (denominator[i], exponents[i], -1);
            // A frequency without a finite angle gives every record 0 dB.
            if (std::isfinite (phi[i]))
                out[start + i] += 10.0 * std::log10 (numerator[i] / denominator[i]) + kDbPerOctave * (double) exponents[i];
        }
    }
}

void FilterResponseSum::Compute (const float* frequencies, double* out, size_t count) const
{
    std::fill (out, out + count, 0.0);
    for (const auto& group : groups)
        AddGroupSum (group, frequencies, out, count);

    for (const auto& r : oneByOne)
        for (size_t i = 0; i < count; ++i)
            out[i] += r.GetResponseDbExact (frequencies[i]);
}

void FilterResponseSum::Compute (const float* frequencies, float* out, size_t count) const
{
    std::array<double, kBlock> sums;
    for (size_t start = 0; start < count; start += kBlock)
    {
        const size_t n = std::min (kBlock, count - start);
        Compute (frequencies + start, sums.data(), n);
        for (size_t i = 0; i < n; ++i)
            out[start + i] = (float) sums[i];
    }
}

std::vector<double> FilterResponseSum::Compute (const std::vector<float>& frequencies) const
{
    std::vector<double> out (frequencies.size());
    Compute (frequencies.data(), out.data(), frequencies.size());
    return out;
}
