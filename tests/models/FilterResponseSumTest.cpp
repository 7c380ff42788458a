/*
 * Compares the curve that FilterResponseSum computes for a set of records over many frequencies
 * with the responses the records give one at a time. EveryKindOfFilter supplies the records and
 * ProbeFrequencies the points, first one record per sum, so that a mismatch names its filter, then
 * all of them in one sum. Further tests hold the curve to known filter shapes, to an exact flat
 * line where no record has an effect, and to the records last handed over, which stay in force
 * until SetRecords is called.
 */
#include "models/FilterResponseSum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    // One bound serves a single record and the sum of all 1357 from EveryKindOfFilter, so rounding
    // must not build up over the list.
    constexpr double kToleranceDb = 1.0e-6;

    FilterRecord MakeFilter (const char* type, double frequency, double gain, double q, double sampleRate)
    {
        return FilterRecord::Computed (1, type, frequency, gain, q, sampleRate);
    }

    // Filters of every type across their range, at three sample rates, with
    // the records that draw nothing (pass-through, no usable sample rate) and
    // records whose coefficients no filter computation gives (set by hand,
    // not finite, too large for a running product).
    std::vector<FilterRecord> EveryKindOfFilter()
    {
        std::vector<FilterRecord> filters;
        // 6 types, 3 rates, 5 frequencies, 5 gains and 3 Qs give 1350 records. 23999 Hz is below
        // half the rate at 48000 but above it at 44100.
        for (auto* type : { FilterRecord::kTypeNotch, FilterRecord::kTypeLowShelf, FilterRecord::kTypeHighShelf,
                            FilterRecord::kTypeLowPass, FilterRecord::kTypeHighPass, FilterRecord::kTypeCoefficients })
            for (double sampleRate : { 48000.0, 96000.0, 44100.0 })
                for (double f0 : { 0.0, 20.0, 1000.0, 23999.0, 30000.0 })
                    for (double gain : { -40.0, -0.5, 0.0, 12.0, 300.0 })
                        for (double q : { 0.05, 0.7071, 30.0 })
                            filters.push_back (MakeFilter (type, f0, gain, q, sampleRate));

        // Gains this large give coefficients beyond the product's range.
        filters.push_back (MakeFilter (FilterRecord::kTypeLowShelf, 100, 1500, 0.7, 48000));
        filters.push_back (MakeFilter (FilterRecord::kTypeHighShelf, 8000, -1500, 0.7, 48000));

        FilterRecord byHand;
        byHand.type = "BANDPASS";   // an unknown type keeps what it holds
        // With b0 + b2 = 0 and b1 = 0 the numerator vanishes at 0 Hz and at 24000 Hz, both of
        // which are probed, so the logarithm of zero has to be dealt with.
        byHand.b0 = 0.2; byHand.b1 = 0.0; byHand.b2 = -0.2;
        byHand.a0 = 1.0; byHand.a1 = -1.5; byHand.a2 = 0.6;
        byHand.sampleRate = 48000;
        filters.push_back (byHand);

        auto notANumber = byHand;
        notANumber.b1 = std::numeric_limits<double>::quiet_NaN();
        filters.push_back (notANumber);

        auto huge = byHand;
        // The square of 1.0e200 is beyond the range of a double (about 1.8e308), although its
        // level, 4000 dB, is an ordinary number.
        huge.b0 = 1.0e200;
        filters.push_back (huge);

        auto noRate = MakeFilter (FilterRecord::kTypeNotch, 1000, 6, 1, 48000);
        // The rate is spoilt after the coefficients were computed, so these records hold a real 6
        // dB peak but no rate to place it by.
        noRate.sampleRate = 0.0;
        filters.push_back (noRate);
        noRate.sampleRate = std::numeric_limits<double>::quiet_NaN();
        filters.push_back (noRate);
        return filters;
    }

    std::vector<float> ProbeFrequencies()
    {
        // 22050, 24000 and 48000 Hz are half of the three sample rates used above. The list ends
        // with frequencies that no filter can be asked about sensibly.
        std::vector<float> f { 0.0f, 1.0f, 20.0f, 997.0f, 1000.0f, 22050.0f, 23999.0f, 24000.0f, 30000.0f,
                               48000.0f, 96000.0f, -1000.0f, 3.0e38f,
                               std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
        // Evenly spaced on a logarithmic axis: i = 0 gives 10 Hz and i = 599 gives 10 * 2400 =
        // 24000 Hz.
        for (int i = 0; i < 600; ++i)   // more than one block of points
            f.push_back ((float) (10.0 * std::pow (2400.0, i / 599.0)));
        return f;
    }

    double RecordByRecord (const std::vector<FilterRecord>& filters, float frequency)
    {
        double sum = 0.0;
        for (auto& r : filters)
            sum += r.GetResponseDbExact (frequency);
        return sum;
    }
}

TEST (FilterResponseSum, AgreesWithEachRecordOfEveryType)
{
    const auto frequencies = ProbeFrequencies();
    for (const auto& filter : EveryKindOfFilter())
    {
        const auto curve = FilterResponseSum ({ filter }).Compute (frequencies);
        for (size_t i = 0; i < frequencies.size(); ++i)
            ASSERT_NEAR (curve[i], filter.GetResponseDbExact (frequencies[i]), kToleranceDb)
                << filter.type << " " << filter.frequency << " Hz " << filter.gain << " dB Q " << filter.q
                << " at " << filter.sampleRate << ", probed at " << frequencies[i] << " Hz";
    }
}

TEST (FilterResponseSum, AgreesWithTheSumOfAllRecords)
{
    const auto filters = EveryKindOfFilter();
    const auto frequencies = ProbeFrequencies();
    const auto curve = FilterResponseSum (filters).Compute (frequencies);
    ASSERT_EQ (curve.size(), frequencies.size());
    for (size_t i = 0; i < frequencies.size(); ++i)
        EXPECT_NEAR (curve[i], RecordByRecord (filters, frequencies[i]), kToleranceDb) << "at " << frequencies[i] << " Hz";
}

TEST (FilterResponseSum, AgreesWithTheSingleValuesTheGraphsSummedUntilNow)
{
    // The record-by-record curve summed each record's single-precision value.
    const std::vector<FilterRecord> monitor { MakeFilter ("LOWSHELF", 80, -3, 0.5, 48000), MakeFilter ("HISHELF", 8000, 1.5, 0.5, 48000),
                                              MakeFilter ("NOTCH", 120, -6, 4, 48000), MakeFilter ("NOTCH", 2500, 2, 4, 48000) };
    const auto frequencies = ProbeFrequencies();
    std::vector<float> curve (frequencies.size());
    // This form of Compute writes floats into the caller's array, which is therefore sized
    // beforehand.
    FilterResponseSum (monitor).Compute (frequencies.data(), curve.data(), curve.size());
    for (size_t i = 0; i < frequencies.size(); ++i)
    {
        float sum = 0.0f;
        for (auto& r : monitor)
            sum += r.GetResponseDb (frequencies[i]);
        EXPECT_NEAR (curve[i], sum, 1.0e-5f) << "at " << frequencies[i] << " Hz";
    }
}

TEST (FilterResponseSum, MeetsTheFilterShapesAtTheirCorners)
{
    // A peaking filter and a low shelf far apart: each shows its own shape.
    const std::vector<FilterRecord> pair { MakeFilter ("NOTCH", 8000, -20, 4, 48000), MakeFilter ("LOWSHELF", 50, -6, 0.5, 48000) };
    const std::vector<float> probes { 1.0f, 50.0f, 8000.0f, 1000.0f };
    const auto curve = FilterResponseSum (pair).Compute (probes);
    // In probe order: the shelf's plateau, half its gain at its corner, and the full cut at the
    // notch's centre. The bounds leave room for the other filter's skirt.
    EXPECT_NEAR (curve[0], -6.0, 0.02);
    EXPECT_NEAR (curve[1], -3.0, 0.02);
    EXPECT_NEAR (curve[2], -20.0, 0.01);
    EXPECT_NEAR (curve[3], 0.0, 0.1) << "between them, only the skirts of both";
}

TEST (FilterResponseSum, NoRecordsOrOnlyPassThroughDrawsAFlatLine)
{
    const auto frequencies = ProbeFrequencies();
    for (const auto& records : { std::vector<FilterRecord> {}, std::vector<FilterRecord> { FilterRecord(), MakeFilter ("NOTCH", 1000, 0, 1, 48000) } })
        for (double db : FilterResponseSum (records).Compute (frequencies))
            ASSERT_EQ (db, 0.0);
}

TEST (FilterResponseSum, TakesTheRecordsAnewOnlyWhenAsked)
{
    std::vector<FilterRecord> filters { MakeFilter ("NOTCH", 1000, -10, 2, 48000) };
    FilterResponseSum sum (filters);
    filters[0].gain = 6;
    filters[0].ComputeCoefficients();
    const std::vector<float> centre { 1000.0f };
    // The sum still answers with the -10 dB it was built from, although the caller's vector now
    // holds +6 dB.
    EXPECT_NEAR (sum.Compute (centre)[0], -10.0, 0.001);
    sum.SetRecords (filters);
    EXPECT_NEAR (sum.Compute (centre)[0], 6.0, 0.001);
}
