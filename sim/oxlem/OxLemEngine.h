#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

// The engine of the woofer-system optimiser stand-in, shared by the local
// program and the cloud stand-in: it reads "ox_lem_config.txt" and the
// recordings in a folder, writes "ox_lem_progress.txt" while it works and
// leaves per pair "<woofer uid>_WS.txt" and "<monitor serial>_Main.txt"
// (filter groups of peaking biquads at 48 kHz and the crossover to the
// monitor), or "error.txt" with the reason it could not.
//
// The crossover is where the woofer extension's and the monitor's recorded
// levels come closest inside the group's crossover window; the woofer
// extension's filters cut the room's resonances below it.
namespace OxLemEngine
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kMaxCuts = 4;
    constexpr double kMaxCutDb = 12.0;

    struct Options
    {
        int stepMs = 0;                          // pause after each step, to be seen working
        juce::String failure;                    // "error": writes error.txt instead of results
        std::function<bool()> shouldStop;        // asked between steps
    };

    struct Outcome
    {
        bool ok = false;
        juce::String error;                      // what error.txt says
        juce::StringArray written;               // result files, in order
    };

    Outcome Run (const juce::File& folder, const Options& options);

    // b0, b1, b2, -a1, -a2, normalised to a0 = 1: the order the loudspeakers take.
    using Terms = std::array<double, 5>;
    Terms Peaking (double frequencyHz, double gainDb, double q, double sampleRate);
    // Both poles inside the unit circle.
    bool IsStable (const Terms& t);

    // Levels (dB) of a recording in bands of a sixth of an octave around
    // each frequency.
    std::vector<double> BandLevelsDb (const std::vector<float>& samples, double sampleRate, const std::vector<double>& frequencies);

    // The frequency (whole Hz, a multiple of 5 inside [lowerHz, upperHz])
    // where the two level curves come closest; the curves are given at the
    // frequencies and read between them on a log scale.
    int Crossover (const std::vector<double>& frequencies, const std::vector<double>& wooferDb,
                   const std::vector<double>& mainDb, int lowerHz, int upperHz);

    struct Cut
    {
        double frequencyHz = 0.0, gainDb = 0.0, q = 0.0;
    };
    // The largest peaks of the curve above its mean between the band's ends,
    // each turned into a cut (at most kMaxCuts, never deeper than kMaxCutDb);
    // at least one.
    std::vector<Cut> CutsFor (const std::vector<double>& frequencies, const std::vector<double>& levelsDb, double fromHz, double toHz);

    // The first channel of a 16-bit PCM WAV file; empty when it is none.
    std::vector<float> ReadWav (const juce::File& file, double& sampleRate);
}
