// The stand-in room optimiser's engine: reads the simulation's sweep
// recordings of one loudspeaker and finds its time of flight, level, the
// notches for its strongest low-frequency peaks and two shelves. Used by the
// local optimiser stand-in "zelbor" and by the cloud stand-in's calibration
// service, so both roads compute the same result from the same recordings.
//
// The recordings are the simulation's exponential sweeps (20 Hz to 20 kHz,
// starting 10 ms after the recording does, ending 100 ms before it). The
// onset is found by cross-correlating with that sweep; the response is the
// sweep's envelope read at the moment it passes each frequency.
#include "ZelborEngine.h"

#include <algorithm>
#include <cmath>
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
constexpr double kPi = 3.14159265358979323846;
constexpr double kSweepStartHz = 20.0, kSweepEndHz = 20000.0;
constexpr double kTailSeconds = 0.100;

struct Recording
{
    int sampleRate = 48000;
    std::vector<double> x;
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
                r.x.push_back ((int16_t) u16 (p) / 32768.0);
            return r.sampleRate > 0 && ! r.x.empty();
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

std::vector<double> Sweep (int samples, double rate)
{
    std::vector<double> s ((size_t) std::max (samples, 0));
    const double duration = samples / rate, k = std::log (kSweepEndHz / kSweepStartHz);
    for (int i = 0; i < samples; ++i)
        s[(size_t) i] = std::sin (2.0 * kPi * kSweepStartHz * duration / k * (std::exp (i / rate / duration * k) - 1.0));
    return s;
}

struct Match
{
    int lag = 0;
    double value = -1.0e300;
};

// The correlation uses the part of the sweep between 300 Hz and 3 kHz: below
// it the room's and the loudspeaker's band edges delay the sound by an amount
// of their own, which would pass for distance.
constexpr double kMatchLowHz = 300.0, kMatchHighHz = 3000.0;

Match BestLag (const Recording& r, const std::vector<double>& reference, int from, int to)
{
    const int n = (int) r.x.size();
    const double k = std::log (kSweepEndHz / kSweepStartHz);
    const double samplesPerLog = (double) reference.size() / k;
    const int first = (int) (samplesPerLog * std::log (kMatchLowHz / kSweepStartHz));
    const int last = std::min ((int) reference.size(), (int) (samplesPerLog * std::log (kMatchHighHz / kSweepStartHz)));
    Match best;
    best.lag = std::max (0, from);
    for (int lag = std::max (0, from); lag < std::min (to, n); ++lag)
    {
        double sum = 0.0;
        for (int i = first; i < last && lag + i < n; ++i)
            sum += reference[(size_t) i] * r.x[(size_t) (lag + i)];
        if (sum > best.value)
            best = { lag, sum };
    }
    return best;
}

// The lag (samples) at which the sweep starts in the recording, and its
// length. The sweep's rate depends on its length, which the loudspeaker's own
// delay and the distance shorten by an amount not known here: the length is
// searched along with the lag, coarsely and then finely.
int FindOnset (const Recording& r, int& sweepLength)
{
    const int n = (int) r.x.size();
    const int tail = (int) (kTailSeconds * r.sampleRate);
    const int maxLag = std::min (n / 2, (int) (0.5 * r.sampleRate));
    sweepLength = n - tail - (int) (kPlaybackLatencySeconds * r.sampleRate);
    Match best = BestLag (r, Sweep (sweepLength, r.sampleRate), 0, maxLag);
    const int span = 96;
    for (int step : { (int) (0.005 * r.sampleRate), (int) (0.0005 * r.sampleRate), 4 })
    {
        const int centre = sweepLength;
        for (int k = -10; k <= 10; ++k)
        {
            const int length = centre + k * step;
            if (length <= 0 || length > n - tail)
                continue;
            const auto m = BestLag (r, Sweep (length, r.sampleRate), best.lag - span, best.lag + span + 1);
            if (m.value > best.value)
            {
                best = m;
                sweepLength = length;
            }
        }
    }
    return best.lag;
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

// The response (dB re the sweep's amplitude) where the sweep passes f.
double ResponseAt (const Recording& r, int onset, int length, double f)
{
    const int n = (int) r.x.size();
    if (length <= 0 || f < kSweepStartHz || f > kSweepEndHz)
        return -60.0;
    const double duration = (double) length / r.sampleRate;
    const double t = duration / std::log (kSweepEndHz / kSweepStartHz) * std::log (f / kSweepStartHz);
    const int centre = onset + (int) (t * r.sampleRate);
    const int half = std::max (2, (int) (r.sampleRate / f));   // a period each side
    double peak = 0.0;
    for (int i = std::max (0, centre - half); i < std::min (n, centre + half); ++i)
        peak = std::max (peak, std::abs (r.x[(size_t) i]));
    return 20.0 * std::log10 (std::max (peak, 1e-6));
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
        int length = 0;
        const int onset = FindOnset (r, length);
        onsetSeconds += (double) onset / r.sampleRate;
        for (size_t i = 0; i < grid.size(); ++i)
            response[i] += ResponseAt (r, onset, length, grid[i]);
        ++used;
    }
    if (used == 0)
        return false;
    for (auto& v : response)
        v /= used;
    onsetSeconds /= used;

    const double level = Mean (grid, response, 200.0, 2000.0);
    std::vector<double> measured (response);
    for (auto& v : measured)
        v -= level;

    // Notches at the largest peaks below 300 Hz, the strongest first.
    std::vector<Notch> notches;
    std::vector<double> rest (measured);
    for (int k = 0; k < 3; ++k)
    {
        size_t top = 0;
        for (size_t i = 0; i < grid.size(); ++i)
            if (grid[i] >= 25.0 && grid[i] <= 300.0 && (top == 0 || rest[i] > rest[top]))
                top = i;
        if (top == 0 || rest[top] < 3.0)
            break;
        const Notch n { grid[top], -std::min (rest[top], 12.0), 5.0 };
        notches.push_back (n);
        for (size_t i = 0; i < grid.size(); ++i)
            rest[i] += PeakingDb (grid[i], n.frequency, n.gain, n.q);
    }
    // Shelves from the tilt of what is left.
    const double mid = Mean (grid, rest, 300.0, 3000.0);
    out.lowShelfDb = std::clamp (mid - Mean (grid, rest, 40.0, 150.0), -6.0, 6.0) * 0.5;
    out.highShelfDb = std::clamp (mid - Mean (grid, rest, 5000.0, 15000.0), -6.0, 6.0) * 0.5;
    out.timeOfFlightSeconds = onsetSeconds - kPlaybackLatencySeconds;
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
    for (size_t k = 0; k < r.notches.size(); ++k)
    {
        const auto key = "[Notch_" + std::to_string (k + 1) + "_";
        result << key << "Frequency_Hz] " << Fixed (r.notches[k].frequency, 1) << "\n";
        result << key << "Gain_dB] " << Fixed (r.notches[k].gain, 2) << "\n";
        result << key << "Q] " << Fixed (r.notches[k].q, 2) << "\n";
    }
    result << "[Shelf_1_Frequency_Hz] " << (int) kLowShelfHz << "\n[Shelf_1_Gain_dB] " << Fixed (r.lowShelfDb, 2) << "\n";
    result << "[Shelf_2_Frequency_Hz] " << (int) kHighShelfHz << "\n[Shelf_2_Gain_dB] " << Fixed (r.highShelfDb, 2) << "\n";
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
