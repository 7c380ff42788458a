#pragma once

#include <juce_core/juce_core.h>

class MainController;
class WindowDoor;
class SpeakerNode;
class SystemSetup;

// The woofer-system calibration's steps around its measurement run: the
// pairs formed on its grid, the optimiser's configuration file and the
// import of its results. Made by the page or the run for each call; it
// works through the controller's node walk and lock.
class OxLemCalibration
{
public:
    explicit OxLemCalibration (WindowDoor& door) noexcept;

    // A click on a loudspeaker of the woofer-system grid: a woofer extension
    // and a monitor that can carry one, clicked one after the other (either
    // first), become a pair. False for any other loudspeaker.
    bool SelectOxLemPair (SpeakerNode* clicked);
    // Rewrites "ox_lem_config.txt" in the DSP folder from the pairs, the
    // levels measured so far and the group's mode and crossover window.
    void WriteOxLemConfig();
    // Feeds the woofer-system optimiser's result files into the woofer
    // extensions and their monitors, then pushes every setting. Every file
    // is read and checked first: a file that cannot be read, or a filter
    // beyond what the user could set, changes nothing and gives false
    // (refused, when given, lists why).
    bool ImportOxLemResults (juce::StringArray* refused = nullptr);
    // Every woofer extension of the group has an online monitor of the group
    // as its partner; false for an empty setup.
    static bool AreOxLemPairsComplete (const SystemSetup& setup);
    // The woofer-system optimiser "ox_lem" is in the optimiser install folder.
    bool IsLocalWooferOptimizerInstalled() const;

private:
    MainController& controller;
};
