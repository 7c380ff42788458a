// The stand-in room optimiser's engine: reads the program's recordings of one
// loudspeaker and finds its time of flight, level, the notches for the room's
// strongest low-frequency peaks and two shelves. Used by the local optimiser
// stand-in "zelbor" and by the cloud stand-in's calibration service, so both
// roads compute the same result from the same recordings.
//
// A recording is laid out as the program writes it: silence, a marker, and
// from a fixed distance after the marker what the microphone heard from the
// capture request on (the program drops the last few values of every
// capture). The loudspeaker played the simulation's sweep
// (SimulatedTestSignal.h), whose length follows from the capture's. The
// onset is the peak of the recording's correlation with that sweep, in the
// band where the room's modes and the loudspeaker's band edges do not shift
// it; the response is the recording's spectrum over the sweep's, in bands of
// 1/48 octave. The level is read in the band the loudspeaker's family plays
// in, as the median, so that a room mode neither raises nor lowers it.
#include "ZelborEngine.h"

#include "../../SimulatedFft.h"
#include "../../SimulatedTestSignal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ZelborEngine
{
namespace
{

// The program's recording file: the marker's value and length, how many
// values (both channels counted) after the marker's first the capture
// starts, and how many values of the capture's end are dropped.
constexpr int16_t kMarkerValue = 0x6FFF;
constexpr int kMarkerRunToFind = 8;
constexpr int kMarkerToCaptureValues = 50;
constexpr int kDroppedTailValues = 128;

// The onset is looked for up to this long after the capture request.
constexpr double kLatestOnsetSeconds = 0.5;
// The correlation's band: below it the room's and the loudspeaker's band
// edges delay the sound by an amount of their own, which would pass for
// distance.
constexpr double kMatchLowHz = 300.0, kMatchHighHz = 3000.0;

// A monitor's level is read in the matching band, a low-band loudspeaker's
// between its band's edges and the room's first modes; a loudspeaker whose
// mid band lies this far below its low band is a low-band one.
constexpr double kLowBandLowHz = 35.0, kLowBandHighHz = 85.0;
constexpr double kMidBandLowHz = 500.0, kMidBandHighHz = 5000.0;
constexpr double kLowFamilyMarginDb = 15.0;
// Notches go where the room has a peak this far above the level.
constexpr double kNotchLowHz = 25.0, kMonitorNotchHighHz = 300.0, kLowFamilyNotchHighHz = 150.0;
constexpr double kSmallestPeakDb = 3.0;
constexpr int kLevelPasses = 3;

struct Recording
{
    int sampleRate = 48000;
    std::vector<double> x;     // the capture alone, from the request on
    int captureSamples = 0;    // as long as the loudspeaker was asked to play
};

bool ReadWav (const std::string& path, Recording& r)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    auto u32 = [&] (size_t at) { uint32_t v = 0; std::memcpy (&v, bytes.data() + at, 4); return v; };
    auto u16 = [&] (size_t at) { uint16_t v = 0; std::memcpy (&v, bytes.data() + at, 2); return v; };
    int channels = 1;
    size_t at = 12;
    std::vector<int16_t> first;
    while (at + 8 <= bytes.size())
    {
        const uint32_t size = u32 (at + 4);
        if (std::memcmp (bytes.data() + at, "fmt ", 4) == 0 && at + 24 <= bytes.size())
        {
            channels = std::max<int> (1, u16 (at + 10));
            r.sampleRate = (int) u32 (at + 12);
        }
        else if (std::memcmp (bytes.data() + at, "data", 4) == 0)
        {
            const size_t end = std::min (bytes.size(), at + 8 + (size_t) size);
            for (size_t p = at + 8; p + 2 * (size_t) channels <= end; p += 2 * (size_t) channels)
                first.push_back ((int16_t) u16 (p));
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (r.sampleRate <= 0 || first.empty())
        return false;

    // The capture starts a fixed number of values after the marker; a file
    // without one is taken as the capture alone.
    int start = 0, dropped = 0;
    for (size_t i = 0; i + kMarkerRunToFind <= first.size(); ++i)
    {
        if (std::all_of (first.begin() + (long) i, first.begin() + (long) i + kMarkerRunToFind,
                         [] (int16_t v) { return v == kMarkerValue; }))
        {
            start = (int) i + kMarkerToCaptureValues / channels;
            dropped = kDroppedTailValues / channels;
            break;
        }
    }
    if (start >= (int) first.size())
        return false;
    r.x.reserve (first.size() - (size_t) start);
    for (size_t i = (size_t) start; i < first.size(); ++i)
        r.x.push_back (first[i] / 32768.0);
    r.captureSamples = (int) r.x.size() + dropped;
    return true;
}

using Spectrum = std::vector<std::complex<double>>;

template <typename T>
Spectrum SpectrumOf (const std::vector<T>& x, size_t n)
{
    Spectrum s (n);
    for (size_t i = 0; i < x.size() && i < n; ++i)
        s[i] = (double) x[i];
    SimulatedFft (s, false);
    return s;
}

// One recording's analysis: the onset (seconds after the capture request)
// and the response (dB re the sweep) at each grid frequency.
struct Heard
{
    double onsetSeconds = 0.0;
    std::vector<double> response;
};

size_t PowerOfTwoAtLeast (size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The 544 frequencies of the curve files: 48 per octave from 9.15527 Hz up
// to 500 Hz, from 500.977 Hz up to 23999.6 Hz.
std::vector<double> Grid()
{
    std::vector<double> f;
    for (int i = 0; i < 276; ++i)
        f.push_back (9.1552734375 * std::pow (2.0, i / 48.0));
    for (int i = 0; i < 267; ++i)
        f.push_back (500.9765625 * std::pow (2.0, i / 48.0));
    f.push_back (23999.6);
    return f;
}

double Mean (const std::vector<double>& f, const std::vector<double>& db, double lo, double hi)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i] >= lo && f[i] <= hi)
        {
            sum += db[i];
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}


// The median of the curve between lo and hi: a room mode's peak or dip
// moves it far less than it moves the mean.
double Median (const std::vector<double>& f, const std::vector<double>& db, double lo, double hi)
{
    std::vector<double> in;
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i] >= lo && f[i] <= hi)
            in.push_back (db[i]);
    if (in.empty())
        return 0.0;
    std::sort (in.begin(), in.end());
    const size_t m = in.size() / 2;
    return in.size() % 2 == 1 ? in[m] : 0.5 * (in[m - 1] + in[m]);
}

Heard Hear (const Recording& r, const std::vector<double>& grid)
{
    Heard heard;
    const auto sweep = SimulatedTestSignal::Sweep (SimulatedTestSignal::SweepSamples (r.captureSamples, r.sampleRate),
                                                   r.sampleRate);
    const size_t n = PowerOfTwoAtLeast (r.x.size() + sweep.size());
    const auto x = SpectrumOf (r.x, n);
    const auto s = SpectrumOf (sweep, n);
    const double binHz = r.sampleRate / (double) n;

    // The correlation in the matching band; its largest value, refined
    // between samples by a parabola through its neighbours.
    Spectrum c (n);
    for (size_t k = 1; k < n / 2; ++k)
    {
        const double f = (double) k * binHz;
        if (f < kMatchLowHz || f > kMatchHighHz)
            continue;
        c[k] = x[k] * std::conj (s[k]);
        c[n - k] = std::conj (c[k]);
    }
    SimulatedFft (c, true);
    const int latest = std::min ((int) (kLatestOnsetSeconds * r.sampleRate), (int) r.x.size() - 2);
    int best = 0;
    for (int lag = 1; lag <= latest; ++lag)
        if (c[(size_t) lag].real() > c[(size_t) best].real())
            best = lag;
    double offset = 0.0;
    if (best > 0)
    {
        const double before = c[(size_t) best - 1].real(), at = c[(size_t) best].real(), after = c[(size_t) best + 1].real();
        const double curvature = before - 2.0 * at + after;
        if (curvature < 0.0)
            offset = std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5);
    }
    heard.onsetSeconds = (best + offset) / r.sampleRate;

    // The response: the recording's power over the sweep's in 1/48 octave
    // around each frequency; outside the sweep, nothing was measured.
    const double halfBand = std::pow (2.0, 1.0 / 96.0);
    for (auto f : grid)
    {
        if (f < SimulatedTestSignal::kStartHz || f > SimulatedTestSignal::kEndHz)
        {
            heard.response.push_back (-60.0);
            continue;
        }
        auto first = (size_t) std::ceil (f / halfBand / binHz), last = (size_t) std::floor (f * halfBand / binHz);
        if (last < first)
            first = last = (size_t) std::lround (f / binHz);
        double heardPower = 0.0, sweepPower = 0.0;
        for (size_t k = first; k <= last && k < n / 2; ++k)
        {
            heardPower += std::norm (x[k]);
            sweepPower += std::norm (s[k]);
        }
        heard.response.push_back (sweepPower > 0.0 && heardPower > 0.0
                                      ? std::max (-60.0, 10.0 * std::log10 (heardPower / sweepPower)) : -60.0);
    }
    return heard;
}

double PeakingDb (double f, double f0, double gainDb, double q)
{
    // Magnitude of a peaking filter, evaluated in the analogue domain.
    const double a = std::pow (10.0, gainDb / 40.0), w = f / f0;
    const double re = 1.0 - w * w, num = w * a / q, den = w / (a * q);
    return 10.0 * std::log10 ((re * re + num * num) / (re * re + den * den));
}

std::string Fixed (double v, int digits = 4)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", digits, v);
    return text;
}

}

std::vector<double> Frequencies()
{
    return Grid();
}

double PeakingFilterDb (double f, double f0, double gainDb, double q)
{
    return PeakingDb (f, f0, gainDb, q);
}

bool Analyse (const std::vector<std::string>& wavPaths, Result& out)
{
    const auto grid = Grid();
    std::vector<double> response (grid.size(), 0.0);
    double onsetSeconds = 0.0;
    int used = 0;
    for (const auto& wav : wavPaths)
    {
        Recording r;
        if (! ReadWav (wav, r))
            continue;
        const auto heard = Hear (r, grid);
        onsetSeconds += heard.onsetSeconds;
        for (size_t i = 0; i < grid.size(); ++i)
            response[i] += heard.response[i];
        ++used;
    }
    if (used == 0)
        return false;
    for (auto& v : response)
        v /= used;
    onsetSeconds /= used;

    // A loudspeaker that plays nothing of the mid band is a subwoofer (or a
    // woofer system): its level is read in its own low band, and its notches
    // are looked for where it plays.
    const bool lowBand = Median (grid, response, kMidBandLowHz, kMidBandHighHz)
                         < Median (grid, response, kLowBandLowHz, kLowBandHighHz) - kLowFamilyMarginDb;
    const double levelLow = lowBand ? kLowBandLowHz : kMatchLowHz, levelHigh = lowBand ? kLowBandHighHz : kMatchHighHz;
    const double notchHigh = lowBand ? kLowFamilyNotchHighHz : kMonitorNotchHighHz;
    // Notches at the largest peaks the room adds, the strongest first.
    const auto fitNotches = [&] (double level, std::vector<double>& rest)
    {
        std::vector<Notch> found;
        rest = response;
        for (auto& v : rest)
            v -= level;
        for (int k = 0; k < 3; ++k)
        {
            size_t top = 0;
            for (size_t i = 0; i < grid.size(); ++i)
                if (grid[i] >= kNotchLowHz && grid[i] <= notchHigh && (top == 0 || rest[i] > rest[top]))
                    top = i;
            if (top == 0 || rest[top] < kSmallestPeakDb)
                break;
            const Notch n { grid[top], -std::min (rest[top], 12.0), 5.0 };
            found.push_back (n);
            for (size_t i = 0; i < grid.size(); ++i)
                rest[i] += PeakingDb (grid[i], n.frequency, n.gain, n.q);
        }
        return found;
    };

    // The level is the median of the band with the room's peaks notched
    // out; the peaks are found against the level, so the two are refined
    // in turn.
    double level = Median (grid, response, levelLow, levelHigh);
    std::vector<double> rest;
    std::vector<Notch> notches;
    for (int pass = 0; pass < kLevelPasses; ++pass)
    {
        notches = fitNotches (level, rest);
        level += Median (grid, rest, levelLow, levelHigh);
    }
    notches = fitNotches (level, rest);
    std::vector<double> measured (response);
    for (auto& v : measured)
        v -= level;
    // Shelves from the tilt of what is left.
    const double mid = Mean (grid, rest, 300.0, 3000.0);
    const auto shelf = [&] (double lo, double hi)
    {
        return lowBand ? 0.0 : std::min (kSecondShelfMostDb, std::clamp (mid - Mean (grid, rest, lo, hi), -6.0, 6.0) * 0.5);
    };
    out.lowShelfDb = shelf (40.0, 150.0);
    out.highShelfDb = shelf (5000.0, 15000.0);
    out.lowBand = lowBand;
    out.timeOfFlightSeconds = onsetSeconds;
    out.levelDb = level;
    out.notches = notches;
    out.frequencies = grid;
    out.measured = measured;
    out.filters.assign (grid.size(), 0.0);
    for (size_t i = 0; i < grid.size(); ++i)
        for (auto& n : notches)
            out.filters[i] += PeakingDb (grid[i], n.frequency, n.gain, n.q);
    return true;
}

std::string TextResult (const Result& r)
{
    std::ostringstream result;
    result << "[Time_of_Flight_s] " << Fixed (r.timeOfFlightSeconds, 7) << "\n";
    result << "[Level_dB] " << Fixed (r.levelDb, 2) << "\n";
    for (size_t k = 0; k < (size_t) kTextResultNotches; ++k)
    {
        const auto key = "[Notch_" + std::to_string (k + 1) + "_";
        if (k >= r.notches.size())
        {
            result << key << "Gain_dB] 0.00\n";
            continue;
        }
        result << key << "Frequency_Hz] " << Fixed (r.notches[k].frequency, 1) << "\n";
        result << key << "Gain_dB] " << Fixed (r.notches[k].gain, 2) << "\n";
        result << key << "Q] " << Fixed (r.notches[k].q, 2) << "\n";
    }
    if (r.lowBand)
        return result.str();
    // Shelves 1 and 2 are the high shelves, 3 and 4 the low ones; the first
    // of each kind is cleared, as the cloud result clears it.
    result << "[Shelf_1_Gain_dB] 0.00\n";
    result << "[Shelf_2_Frequency_Hz] " << (int) kHighShelfHz << "\n[Shelf_2_Gain_dB] " << Fixed (r.highShelfDb, 2) << "\n";
    result << "[Shelf_3_Gain_dB] 0.00\n";
    result << "[Shelf_4_Frequency_Hz] " << (int) kLowShelfHz << "\n[Shelf_4_Gain_dB] " << Fixed (r.lowShelfDb, 2) << "\n";
    return result.str();
}

std::string CurveText (const std::string& uid, const Result& r)
{
    std::ostringstream curve;
    curve << uid << ".gtd\n";
    for (size_t i = 0; i < r.frequencies.size(); ++i)
        curve << Fixed (r.frequencies[i], 3) << '\t' << Fixed (r.measured[i], 2) << '\t' << Fixed (r.filters[i], 2) << '\t'
              << Fixed (r.measured[i] + r.filters[i], 2) << '\n';
    return curve.str();
}

std::string FormatFixed (double v, int digits)
{
    return Fixed (v, digits);
}
}
