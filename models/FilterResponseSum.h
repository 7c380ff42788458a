#pragma once

#include "FilterRecord.h"

#include <cstdint>
#include <vector>

// The summed magnitude response in dB of a set of filter records at many
// frequencies: what a response graph draws for a loudspeaker's filters, and
// what filter sums at measured frequencies and profile grids are made of.
//
// The result is the sum of the records' own responses (FilterRecord::
// GetResponseDbExact) to within 1e-6 dB, with the same single-precision
// angles, the same floor for zeros on the unit circle and the same 0 dB for
// pass-through records and records without a usable sample rate. It is
// computed in far fewer operations: each record's power polynomials are
// taken once, the sine of each frequency once per sample rate, and the
// records' powers are multiplied together so that each frequency needs one
// logarithm instead of two per record.
class FilterResponseSum
{
public:
    FilterResponseSum() = default;
    explicit FilterResponseSum (const std::vector<FilterRecord>& records);

    // Takes the records' current coefficients; a later change of a record
    // needs another call.
    void SetRecords (const std::vector<FilterRecord>& records);
    void SetRecords (const FilterRecord* records, size_t count);

    // out[i] = the summed response at frequencies[i] (Hz), for count points.
    // A frequency that is not finite gives the sum of the records' 0 dB.
    void Compute (const float* frequencies, double* out, size_t count) const;
    void Compute (const float* frequencies, float* out, size_t count) const;

    std::vector<double> Compute (const std::vector<float>& frequencies) const;

private:
    // num(phi) = n0 - n1 phi + (n2 phi) phi and the same for the denominator,
    // with phi = sin^2 (w / 2): the terms are those of FilterRecord's own
    // response, computed in the same order.
    struct Terms
    {
        double n0, n1, n2;
        double d0, d1, d2;
    };

    struct RateGroup
    {
        double sampleRate = 0.0;
        std::vector<Terms> terms;
    };

    std::vector<RateGroup> groups;
    // Records whose coefficients are too large (or not finite) for the
    // product: they are evaluated one by one, as FilterRecord does.
    std::vector<FilterRecord> oneByOne;

    void AddGroupSum (const RateGroup& group, const float* frequencies, double* out, size_t count) const;

    JUCE_LEAK_DETECTOR (FilterResponseSum)
};
