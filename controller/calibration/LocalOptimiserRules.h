#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The rules that turn the local optimiser's measured times of flight and
// levels into the settings a group keeps, the texts the group is stamped
// with, the levels file's records and the optimiser's command line. Plain
// functions, so that each rule can be checked without a bus or a window.
namespace LocalOptimiserRules
{
    // Mirror-image loudspeakers closer than this (ms) play with one delay, so
    // a stereo image does not lean on a measurement's last fraction.
    constexpr float kSymmetricPairTolerance = 0.27f;
    // The level minimum starts here; a measured level never reaches it.
    constexpr double kLevelMinimumStart = 60.0;

    // "Calibrated 7 Mar 2025": day without leading zero, English month
    // (through the translation lookup), four-digit year.
    juce::String CalibratedText (const juce::Time& localTime);
    // "<user> : <user>", the name cut at 255 characters.
    juce::String CalibrationStatus (const juce::String& logonName);

    // The first pass: the measured time of flight less the processing
    // latency (seconds), as a 32-bit float, never negative.
    double FirstPassDelay (double timeOfFlightMs, double latencySeconds);

    struct TimeOfFlight
    {
        double measuredMs = 0.0;
        double latencySeconds = 0.0;
        bool subwoofer = false;
    };
    // The alignment delays: the farthest loudspeaker gets 0, nearer ones the
    // difference; subwoofers always 0 (they are aligned by their own
    // crossover, not by distance).
    std::vector<double> AlignedDelays (const std::vector<TimeOfFlight>& members);

    struct PairMember
    {
        bool groupOn = true;
        int ring = -1, index = -1;
        juce::String type, model;
        double delayMs = 0.0;
    };
    // Mirror positions on one ring (index_i + index_j = 6 × ring) of the same
    // Model whose delays differ by at most the tolerance end at the smaller
    // delay. Answers the members whose delay changed.
    std::vector<size_t> AlignSymmetricPairs (std::vector<PairMember>& members, float toleranceMs);

    // The offsets that bring every level down to the quietest one's.
    std::vector<double> LevelOffsets (const std::vector<double>& levels);

    // printf "%g": six significant digits, no trailing zeros.
    juce::String FormatGeneral (double value);
    // The levels the local import applied, rewritten by every import.
    constexpr const char* kLevelsFileName = "trimora_levels.txt";
    // One record of "trimora_levels.txt": name TAB offset TAB "0" LF CR LF.
    juce::String LevelRecord (const juce::String& uniqueName, double offsetDb);

    // The optimiser started on the DSP folder: the program, then the number
    // of measured loudspeakers and the number of measured positions.
    juce::StringArray OptimiserCommand (const juce::File& program, int loudspeakers, int positions);

    // What a finished optimiser left in the DSP folder.
    enum class Outcome { failed, noResults, results };
    // "error.txt" means the optimiser failed; without it at least one
    // "<uid>.txt" of the given unique names must be there, else the run
    // produced nothing to apply.
    Outcome ClassifyRun (const juce::File& dspFolder, const juce::StringArray& uniqueNames);
}
