#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// One run of the local room optimiser "zelbor" in the DSP folder, driven from
// a worker thread. The program is started with the DSP folder as its working
// folder through a small shell wrapper, so the process-wide working folder of
// this program is never changed. Its output is drained continuously so that
// it never blocks on a full pipe; a stop request kills it and waits for it,
// so that it cannot write into the next run's folder.
class LocalOptimiserRun
{
public:
    static constexpr const char* kProgramName = "zelbor";

    enum class Outcome { ended, notStarted, cancelled };

    // The optimiser's own command line (program, loudspeakers, positions)
    // wrapped to start in folder.
    static juce::StringArray WrappedCommand (const juce::File& folder, int loudspeakers, int positions);

    // Starts the optimiser and returns when it has ended, or has been killed
    // and reaped after shouldStop answered true (asked every 50 ms).
    Outcome Run (const juce::File& dspFolder, int loudspeakers, int positions, std::function<bool()> shouldStop);

    // The same for any optimiser program of the install folder that was
    // copied into the DSP folder, with its own arguments.
    static juce::StringArray WrappedProgramCommand (const juce::File& folder, const juce::String& programName,
                                                    const juce::StringArray& arguments);
    Outcome RunProgram (const juce::File& dspFolder, const juce::String& programName, const juce::StringArray& arguments,
                        std::function<bool()> shouldStop);

    // Bytes of output drained during the last run.
    juce::int64 GetOutputBytes() const noexcept { return outputBytes; }

private:
    std::atomic<juce::int64> outputBytes { 0 };
};
