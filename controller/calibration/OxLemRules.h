#pragma once

#include "models/UserSettingRanges.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The woofer-system calibration's rules, as plain functions: the crossover
// window the page keeps, the recordings a pair needs in each mode, the
// optimiser's progress file and what a finished optimiser left behind.
namespace OxLemRules
{
    constexpr const char* kProgramName = "ox_lem";
    constexpr const char* kWindowsProgramName = "ox_lem.exe";
    constexpr const char* kConfigFileName = "ox_lem_config.txt";
    constexpr const char* kProgressFileName = "ox_lem_progress.txt";
    constexpr const char* kErrorFileName = "error.txt";
    constexpr const char* kWooferExtensionClass = "WooferExtensionGen2";

    // The loudspeakers that can be one of a woofer-system pair: a woofer
    // extension (by its model class), or a monitor a woofer extension can
    // work under (by its model).
    bool IsWooferExtension (const juce::String& modelClass);
    bool CarriesWooferExtension (const juce::String& model);
    bool CanBeInPair (const juce::String& modelClass, const juce::String& model);

    // Modes, by the index the group stores.
    constexpr int kModeCount = 5;
    constexpr int kComplementary = 0;
    constexpr int kContinuousDirectivity = 1;
    juce::String ModeName (int index);
    // A stored mode outside the list shows as "Complementary".
    int ValidModeIndex (int stored);
    // Every mode but "Continuous Directivity" has a crossover to the monitor.
    bool ShowsCrossover (int modeIndex);

    // Methods, by the method combo's index.
    constexpr int kCloudMethod = 0;
    constexpr int kLocalMethod = 1;

    // The crossover window: two values at least kGap apart.
    constexpr int kGapHz = 50;
    constexpr int kLowestHz = UserSettingRanges::kLowestWooferCrossoverHz;
    constexpr int kHighestHz = UserSettingRanges::kHighestWooferCrossoverHz;
    constexpr int kStepHz = 25;

    struct Window
    {
        int lower = 150;
        int upper = 250;
        bool operator== (const Window& o) const noexcept { return lower == o.lower && upper == o.upper; }
    };

    // What the group stores after the sliders (or the page's working copy)
    // read moved: the upper value first, then the lower one, each kept only
    // when the other leaves the gap, else set to the other one's value
    // minus or plus the gap.
    Window StoreMovedWindow (Window stored, Window sliders);

    struct Range
    {
        int minimum = 0, maximum = 0;
    };
    // The sliders' ranges around a stored window: neither can close the gap.
    Range LowerSliderRange (Window stored);
    Range UpperSliderRange (Window stored);

    // "Microphone" of the configuration: the serial's leading digits as a
    // number, 0 when it starts with none.
    int MicrophoneNumber (const juce::String& serial);

    // One recording of a woofer system.
    enum class Part { frontWoofer, backWoofer, wholeUnit, mainMonitor };
    struct Recording
    {
        Part part = Part::mainMonitor;
        juce::String fileName;
        // The woofer extension's routing for its own recordings.
        bool output1 = false, output2 = false, output3 = false;
        // The front woofer's recording is the first of two of one unit.
        bool countsLoudspeaker = true;
    };
    juce::String RecordingName (const juce::String& uniqueName, Part part, int mode, int position);
    // The recordings of one pair in order; no main monitor's when there is
    // none (an empty unique name).
    std::vector<Recording> RecordingsOfPair (const juce::String& wooferUid, const juce::String& mainUid, int mode, int position);

    // The optimiser's progress file, read: the status text and, when the
    // file said, the share done. A missing, unreadable or empty file shows
    // "Initializing..." and leaves the bar.
    struct Progress
    {
        juce::String text;
        std::optional<double> fraction;
    };
    Progress ProgressOf (const juce::String& fileText, bool fileRead);
    // The progress file as it is now; a file larger than kMaxProgressFileBytes
    // counts as unreadable.
    constexpr juce::int64 kMaxProgressFileBytes = 65536;
    Progress ReadProgress (const juce::File& progressFile);

    // The result files of one pair.
    juce::String WooferResultName (const juce::String& wooferUid);
    juce::String MainResultName (const juce::String& pairingText);

    // What a finished optimiser left in the DSP folder: "error.txt" is a
    // failure; without it at least one "_WS.txt" must be there.
    enum class Outcome { failed, noResults, results };
    Outcome ClassifyRun (const juce::File& dspFolder);
}
