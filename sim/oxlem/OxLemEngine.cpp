/*
 * Turns a folder of WAV recordings into a crossover frequency and sets of cut filters for woofer
 * and main loudspeaker pairs. Run drives it: it reads the pairs from the JSON configuration, turns
 * their recordings into level curves, picks the crossover from two curves and fits cuts on either
 * side of it. The curves of a run are taken at one shared list of frequencies, so an index means
 * the same frequency in each of them. The crossover has to be known before the cuts, because it
 * bounds both bands. Progress, results and failures are left as text files in the same folder, and
 * the returned Outcome tells the caller how the run ended.
 */
#include "OxLemEngine.h"

#include "sim/SimulatedFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace OxLemEngine
{
namespace
{
    constexpr double kPi = 3.14159265358979323846;

    // Linear in dB over the logarithm of frequency: halfway between points at 100 and 200 Hz is
    // 141.4 Hz, where t is 0.5. Outside the list the end values hold. The frequencies must rise
    // and neither list may be empty.
    double Interpolated (const std::vector<double>& frequencies, const std::vector<double>& values, double f)
    {
        if (f <= frequencies.front())
            return values.front();
        for (size_t i = 1; i < frequencies.size(); ++i)
        {
            if (f > frequencies[i])
                continue;
            const double t = std::log (f / frequencies[i - 1]) / std::log (frequencies[i] / frequencies[i - 1]);
            return values[i - 1] + t * (values[i] - values[i - 1]);
        }
        return values.back();
    }

    // Twelve points per octave, each computed from the one before: 80 values from 20 Hz to about
    // 1918 Hz, as the next step would pass 2000.
    std::vector<double> AnalysisFrequencies()
    {
        std::vector<double> f;
        for (double x = 20.0; x <= 2000.0; x *= std::pow (2.0, 1.0 / 12.0))
            f.push_back (x);
        return f;
    }

    struct Pair
    {
        juce::String woofer, wooferName, main, mainName;
    };

    // The step is counted when it begins, so one pair shows 33, 66 and 100 percent, the last while
    // its work is still to be done.
    void WriteProgress (const juce::File& folder, int step, int steps, const juce::String& text)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("CurrentStep", step);
        o->setProperty ("TotalSteps", steps);
        o->setProperty ("StepString", text);
        o->setProperty ("StepPercent", steps > 0 ? (100 * step) / steps : 0);
        folder.getChildFile ("ox_lem_progress.txt").replaceWithText (juce::JSON::toString (juce::var (o), true));
    }

    // Numbers the filters upwards from firstIndex in the order of the cuts: three cuts with
    // firstIndex 4 become 4, 5 and 6.
    juce::var FilterGroup (const char* name, const std::vector<Cut>& cuts, int firstIndex)
    {
        juce::Array<juce::var> filters;
        int ndx = firstIndex;
        for (const auto& c : cuts)
        {
            const auto t = Peaking (c.frequencyHz, c.gainDb, c.q, kSampleRate);
            auto* f = new juce::DynamicObject();
            f->setProperty ("fx", std::round (c.frequencyHz * 10.0) / 10.0);
            f->setProperty ("db", std::round (c.gainDb * 100.0) / 100.0);
            f->setProperty ("q", std::round (c.q * 100.0) / 100.0);
            f->setProperty ("ndx", ndx++);
            f->setProperty ("coeffs", juce::Array<juce::var> { t[0], t[1], t[2], t[3], t[4] });
            filters.add (juce::var (f));
        }
        auto* g = new juce::DynamicObject();
        g->setProperty ("name", name);
        g->setProperty ("filters", filters);
        return juce::var (g);
    }

    juce::String ResultText (const juce::String& uid, int mode, int crossover, double flatness, double correlated,
                             const juce::var& group)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("targetuid", uid);
        o->setProperty ("cal_mode", mode);
        o->setProperty ("XO_to_main", crossover);
        o->setProperty ("RateFlatness", std::round (flatness * 10.0) / 10.0);
        o->setProperty ("RateCorrelated", std::round (correlated * 10.0) / 10.0);
        o->setProperty ("filtergroups", juce::Array<juce::var> { group });
        return juce::JSON::toString (juce::var (o), false, 2);
    }

    // Hands the same reason to the caller and to error.txt, so a reader of the folder sees what
    // the caller sees.
    Outcome Fail (const juce::File& folder, const juce::String& why)
    {
        Outcome o;
        o.error = why;
        folder.getChildFile ("error.txt").replaceWithText (why);
        return o;
    }

    // The power sum of several recordings of one unit (its two woofers).
    std::vector<double> Combined (const std::vector<std::vector<double>>& curves)
    {
        // Levels are added as powers, so two equal curves of 60 dB give about 63 dB. The curves
        // must be of equal length; the small floor keeps the logarithm finite.
        std::vector<double> sum (curves.front().size(), 0.0);
        for (auto& c : curves)
            for (size_t i = 0; i < c.size(); ++i)
                sum[i] += std::pow (10.0, c[i] / 10.0);
        for (auto& s : sum)
            s = 10.0 * std::log10 (std::max (s, 1.0e-30));
        return sum;
    }
}

// The usual peaking biquad, normalised by a0. The order is b0, b1, b2, -a1, -a2: the feedback
// terms carry their sign already, so a filter adds all five products. The amplitude at f is a
// squared, hence the division by 40: -6 dB gives a = 0.708 and a centre amplitude of 0.501.
Terms Peaking (double f, double gainDb, double q, double rate)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * f / rate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double cw = std::cos (w0);
    const double a0 = 1.0 + alpha / a;
    return { (1.0 + alpha * a) / a0, (-2.0 * cw) / a0, (1.0 - alpha * a) / a0, (2.0 * cw) / a0, -(1.0 - alpha / a) / a0 };
}

bool IsStable (const Terms& t)
{
    // Denominator 1 + a1 z^-1 + a2 z^-2 with a1 = -t[3], a2 = -t[4].
    const double a1 = -t[3], a2 = -t[4];
    // Both poles lie inside the unit circle exactly when these two conditions hold; the strict
    // comparisons also reject a pole on the circle itself.
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

// Gives the mean power per bin around each frequency, in dB. Taking the mean instead of the sum
// keeps the higher bands, which hold more bins, from reading louder for that alone.
std::vector<double> BandLevelsDb (const std::vector<float>& samples, double rate, const std::vector<double>& frequencies)
{
    // The transform length is the next power of two; the samples beyond the recording stay zero.
    size_t n = 1;
    while (n < samples.size())
        n <<= 1;
    std::vector<std::complex<double>> a (n);
    for (size_t i = 0; i < samples.size(); ++i)
        a[i] = samples[i];
    SimulatedFft (a);

    std::vector<double> levels;
    // The band reaches a twelfth of an octave to each side. With 65536 points at 48 kHz a bin is
    // 0.73 Hz wide, and 100 Hz takes bins 128 to 145.
    const double binHz = rate / (double) n, halfBand = std::pow (2.0, 1.0 / 12.0);
    for (double f : frequencies)
    {
        // Starting at bin 1 at the lowest keeps a constant offset of the recording out of the
        // level.
        const auto first = (size_t) std::max (1.0, std::floor (f / halfBand / binHz));
        const auto last = std::min (n / 2, (size_t) std::ceil (f * halfBand / binHz));
        double power = 0.0;
        size_t count = 0;
        for (size_t k = first; k <= last; ++k, ++count)
            power += std::norm (a[k]);
        // A band wholly above half the sample rate has no bins and reads -300 dB, as does silence.
        levels.push_back (10.0 * std::log10 (std::max (count > 0 ? power / (double) count : 0.0, 1.0e-30)));
    }
    return levels;
}

// Tries every 5 Hz from lowerHz up and keeps the frequency where the two curves are closest in
// level. From 150 to 250 Hz that makes 21 candidates.
int Crossover (const std::vector<double>& frequencies, const std::vector<double>& wooferDb, const std::vector<double>& mainDb,
               int lowerHz, int upperHz)
{
    int best = lowerHz;
    double bestGap = 1.0e300;
    for (int f = lowerHz; f <= upperHz; f += 5)
    {
        const double gap = std::abs (Interpolated (frequencies, wooferDb, f) - Interpolated (frequencies, mainDb, f));
        // The small margin lets the lowest frequency win a tie, whatever the rounding of the
        // interpolated levels.
        if (gap < bestGap - 1.0e-9)
        {
            bestGap = gap;
            best = f;
        }
    }
    return best;
}

std::vector<Cut> CutsFor (const std::vector<double>& frequencies, const std::vector<double>& levels, double fromHz, double toHz)
{
    std::vector<size_t> band;
    for (size_t i = 0; i < frequencies.size(); ++i)
        if (frequencies[i] >= fromHz && frequencies[i] <= toHz)
            band.push_back (i);
    // The result holds a cut even when no point falls in the band. From 30 to 25 Hz, for instance,
    // it is a 0.5 dB cut at 27.4 Hz.
    if (band.empty())
        return { { std::sqrt (fromHz * toHz), -0.5, 2.0 } };

    double mean = 0.0;
    for (auto i : band)
        mean += levels[i];
    mean /= (double) band.size();

    struct Peak { size_t at; double excess; };
    std::vector<Peak> peaks;
    for (size_t k = 0; k < band.size(); ++k)
    {
        const auto i = band[k];
        // Equality counts on the left only, so a plateau gives one peak, at its last point: of 3,
        // 5, 5, 2 the second 5 is taken. A point at the band's edge is compared with its one
        // neighbour inside the band.
        const bool left = k == 0 || levels[i] >= levels[band[k - 1]];
        const bool right = k + 1 == band.size() || levels[i] > levels[band[k + 1]];
        if (left && right)
            peaks.push_back ({ i, levels[i] - mean });
    }
    std::sort (peaks.begin(), peaks.end(), [] (const Peak& a, const Peak& b) { return a.excess > b.excess; });

    std::vector<Cut> cuts;
    for (const auto& p : peaks)
    {
        // The peaks come largest first, so the first one under 1 dB ends the search. The very
        // first is taken however small it is.
        if ((int) cuts.size() >= kMaxCuts || (p.excess < 1.0 && ! cuts.empty()))
            break;
        // The width follows the peak: where it falls half-way back to the mean.
        const double half = levels[p.at] - p.excess / 2.0;
        // The walk may leave the band, since a peak at its edge can have its slope outside.
        size_t lo = p.at, hi = p.at;
        while (lo > 0 && levels[lo - 1] > half)
            --lo;
        while (hi + 1 < levels.size() && levels[hi + 1] > half)
            ++hi;
        // The added twelfth stands for the width of a point: 11 steps between lo and hi count as
        // one octave, which gives a Q of 1.41. A single point would give 17.3 and is held at 8.
        const double octaves = std::max (1.0 / 12.0, std::log2 (frequencies[hi] / frequencies[lo]) + 1.0 / 12.0);
        const double q = std::clamp (std::sqrt (std::pow (2.0, octaves)) / (std::pow (2.0, octaves) - 1.0), 0.7, 8.0);
        // A peak only 0.3 dB above the mean still gets a cut of 0.5 dB.
        cuts.push_back ({ frequencies[p.at], -std::clamp (p.excess, 0.5, kMaxCutDb), q });
    }
    if (cuts.empty())
        cuts.push_back ({ frequencies[band.front()], -0.5, 2.0 });
    // Back from size order to rising frequency, the order in which FilterGroup numbers them.
    std::sort (cuts.begin(), cuts.end(), [] (const Cut& a, const Cut& b) { return a.frequencyHz < b.frequencyHz; });
    return cuts;
}

// Returns the first channel of a 16-bit file, scaled to -1..1, or nothing when it can't be read.
// sampleRate is changed only by a "fmt " chunk, so the caller's value stands if none comes before
// the data.
std::vector<float> ReadWav (const juce::File& file, double& sampleRate)
{
    juce::MemoryBlock bytes;
    std::vector<float> x;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 44)
        return x;
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    const size_t size = bytes.getSize();
    if (std::memcmp (b, "RIFF", 4) != 0 || std::memcmp (b + 8, "WAVE", 4) != 0)
        return x;
    auto u32 = [b] (size_t at) { return (uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16) | ((uint32_t) b[at + 3] << 24); };
    auto u16 = [b] (size_t at) { return (uint16_t) (b[at] | (b[at + 1] << 8)); };
    int channels = 1, bits = 16;
    size_t at = 12;
    while (at + 8 <= size)
    {
        const uint32_t chunk = u32 (at + 4);
        if (std::memcmp (b + at, "fmt ", 4) == 0 && at + 24 <= size)
        {
            channels = std::max<int> (1, u16 (at + 10));
            sampleRate = (double) u32 (at + 12);
            bits = u16 (at + 22);
        }
        else if (std::memcmp (b + at, "data", 4) == 0)
        {
            if (bits != 16 || sampleRate <= 0.0)
                return {};
            // A data chunk that claims more than the file holds is read up to the file's end.
            const size_t end = std::min (size, at + 8 + (size_t) chunk);
            for (size_t p = at + 8; p + 2 * (size_t) channels <= end; p += 2 * (size_t) channels)
                x.push_back ((float) (int16_t) u16 (p) / 32768.0f);
            return x;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14 bytes, header included.
        at += 8 + (size_t) chunk + (chunk & 1);
    }
    return {};
}

// Has three endings: ok after the last pair, an error through Fail, or, when stopped, an Outcome
// with neither set here that lists the results written so far.
Outcome Run (const juce::File& folder, const Options& options)
{
    const auto stopped = [&options] { return options.shouldStop != nullptr && options.shouldStop(); };
    const auto pause = [&options, &stopped]
    {
        // Sleeps in slices of at most 20 ms so that a stop is noticed soon; 50 ms become 20, 20
        // and 10.
        for (int waited = 0; waited < options.stepMs && ! stopped(); waited += 20)
            juce::Thread::sleep (std::min (20, options.stepMs - waited));
    };

    juce::var config;
    const auto configFile = folder.getChildFile ("ox_lem_config.txt");
    if (! configFile.existsAsFile() || ! juce::JSON::parse (configFile.loadFileAsString(), config).wasOk())
        return Fail (folder, "Quorvel failed: no readable woofer-system configuration (ox_lem_config.txt) was found.");
    const auto a = config.getProperty ("Measurement", {})[0];
    const int mode = a.getProperty ("Cal_mode", 0);
    const int lower = a.getProperty ("BassExtensionXOMIN", 150), upper = a.getProperty ("BassExtensionXOMAX", 250);

    std::vector<Pair> pairs;
    if (auto* list = a.getProperty ("Pairs", {}).getArray())
    {
        for (auto& p : *list)
        {
            const auto woofer = p.getProperty ("WE_UID", 0).toString();
            const auto main = p.getProperty ("Main_UID", 0).toString();
            // A missing UID takes the default 0 and reads as "0", so it is skipped like a UID that
            // is given as 0.
            if (woofer == "0" || main == "0")
                continue;
            // The first pair of a woofer stands. The result file is named after the woofer's UID,
            // so a second pair would overwrite it.
            if (std::any_of (pairs.begin(), pairs.end(), [&] (const Pair& q) { return q.woofer == woofer; }))
                continue;
            pairs.push_back ({ woofer, p.getProperty ("WE_description", {}).toString(), main,
                               p.getProperty ("Main_description", {}).toString() });
        }
    }
    if (pairs.empty())
        return Fail (folder, "Quorvel failed: the configuration names no woofer extension with its monitor.");
    // Comes after the configuration checks, so an unusable configuration is still reported with
    // its own reason.
    if (options.failure == "error")
        return Fail (folder, "Quorvel failed: the woofer system could not be optimised (stand-in failure).");
    if (lower < 20 || upper <= lower)
        return Fail (folder, "Quorvel failed: the crossover window " + juce::String (lower) + "-" + juce::String (upper) + " Hz is not one.");

    const auto frequencies = AnalysisFrequencies();
    const int steps = 3 * (int) pairs.size();
    int step = 0;
    Outcome outcome;
    for (const auto& pair : pairs)
    {
        WriteProgress (folder, ++step, steps, "Reading the measurements of " + pair.wooferName);
        juce::StringArray wooferFiles;
        // Mode 0 has two recordings of the woofer unit, which Combined adds up; another mode has
        // one with the mode in its name, such as "_2W0.wav" for mode 2.
        if (mode == 0)
            wooferFiles = { pair.woofer + "_0F0.wav", pair.woofer + "_0B0.wav" };
        else
            wooferFiles = { pair.woofer + "_" + juce::String (mode) + "W0.wav" };

        std::vector<std::vector<double>> wooferCurves;
        double rate = kSampleRate;
        for (auto& name : wooferFiles)
        {
            const auto x = ReadWav (folder.getChildFile (name), rate);
            if (x.empty())
                return Fail (folder, "Quorvel failed: the recording " + name + " is missing or unreadable.");
            wooferCurves.push_back (BandLevelsDb (x, rate, frequencies));
        }
        const auto mainRecording = ReadWav (folder.getChildFile (pair.main + "_0X0.wav"), rate);
        if (mainRecording.empty())
            return Fail (folder, "Quorvel failed: the recording " + pair.main + "_0X0.wav is missing or unreadable.");
        const auto mainCurve = BandLevelsDb (mainRecording, rate, frequencies);
        const auto wooferCurve = Combined (wooferCurves);
        pause();
        if (stopped())
            return outcome;

        WriteProgress (folder, ++step, steps, "Crossover of " + pair.wooferName + " to " + pair.mainName);
        const int crossover = Crossover (frequencies, wooferCurve, mainCurve, lower, upper);
        pause();
        if (stopped())
            return outcome;

        WriteProgress (folder, ++step, steps, "EQ of " + pair.wooferName);
        const auto wooferCuts = CutsFor (frequencies, wooferCurve, 30.0, crossover);
        // The main loudspeaker is corrected in the octave above the crossover only: 150 to 300 Hz
        // for a crossover at 150.
        const auto mainCuts = CutsFor (frequencies, mainCurve, crossover, 2.0 * crossover);
        double worst = 0.0;
        for (auto& c : wooferCuts)
            worst = std::max (worst, -c.gainDb);
        // Each dB of the deepest woofer cut costs four points: 6 dB gives 76. As a cut is at least
        // 0.5 dB, 98 is the most.
        const double flatness = std::clamp (100.0 - 4.0 * worst, 0.0, 100.0);
        // Five points are lost per dB between the curves at the crossover: 3 dB gives 85, and 20
        // dB or more gives 0.
        const double correlated = std::clamp (100.0 - 5.0 * std::abs (Interpolated (frequencies, wooferCurve, crossover)
                                                                       - Interpolated (frequencies, mainCurve, crossover)),
                                              0.0, 100.0);

        const auto wooferResult = pair.woofer + "_WS.txt", mainResult = pair.main + "_Main.txt";
        folder.getChildFile (wooferResult).replaceWithText (ResultText (pair.woofer, mode, crossover, flatness, correlated,
                                                                         FilterGroup ("bs_trim", wooferCuts, 0)));
        folder.getChildFile (mainResult).replaceWithText (ResultText (pair.main, mode, crossover, flatness, correlated,
                                                                       FilterGroup ("room_trim", mainCuts, 4)));
        outcome.written.add (wooferResult);
        outcome.written.add (mainResult);
        pause();
        if (stopped())
            return outcome;
    }
    outcome.ok = true;
    return outcome;
}
}
