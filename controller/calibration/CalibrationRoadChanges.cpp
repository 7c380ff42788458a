/*
 * Wraps a page's click or clean-up on one loudspeaker in a closure that runs later, when the bus
 * side takes the request. Each loudspeaker change carries the unique name and looks the node up in
 * the setup it is handed, then passes it to the calibration class that does the work. The last
 * function makes a step instead, which is given the door and not a setup.
 */
#include "CalibrationRoadChanges.h"

#include "CalibrationPairing.h"
#include "KeptCalibrationWrite.h"
#include "OxLemCalibration.h"
#include "SpeakerMeasurement.h"
#include "SybrelAlignment.h"

#include "controller/core/SystemSetup.h"
#include "network/SpeakerNode.h"
#include "controller/window/BusSide.h"

namespace
{
    SetupChange OfNode (const juce::String& what, const juce::String& uniqueName, std::function<bool (SpeakerNode&)> change)
    {
        return { what + " " + uniqueName, [uniqueName, change = std::move (change)] (SystemSetup& setup)
        {
            // Looked up when the change runs, not when it is asked for: a node pointer taken at
            // the click could be dangling by then.
            auto* node = CalibrationPairing::Find (setup, uniqueName);
            return node != nullptr && change (*node);
        } };
    }
}

namespace CalibrationRoadChanges
{
SetupChange SybrelPairClick (WindowDoor& door, const juce::String& uniqueName)
{
    // Captured by reference in the queued change, so the controller must outlive it.
    auto& controller = BusSide::Of (door);
    return OfNode ("phase alignment pair click on", uniqueName,
                   [&controller] (SpeakerNode& node) { return SybrelAlignment (controller).SelectSybrelPair (&node); });
}

SetupChange OxLemPairClick (WindowDoor& door, const juce::String& uniqueName)
{
    auto& controller = BusSide::Of (door);
    return OfNode ("woofer-system pair click on", uniqueName,
                   [&controller] (SpeakerNode& node) { return OxLemCalibration (controller).SelectOxLemPair (&node); });
}

SetupChange RestoreMeasuredLoudspeaker (WindowDoor& door, const juce::String& uniqueName)
{
    auto& controller = BusSide::Of (door);
    return OfNode ("measured settings back to", uniqueName,
                   [&controller] (SpeakerNode& node) { return SpeakerMeasurement (controller).RestoreMeasuredLoudspeaker (node); });
}

SetupStep ConfirmAndWriteKeeping (std::shared_ptr<CalibrationResultFiles::KeptFiles> kept)
{
    // Holding the shared pointer keeps the record alive until the step has run, even if the page
    // has closed. It is dereferenced unchecked, so it must not be null.
    return { "the setup stored with the calibration's files", [kept] (WindowDoor& door)
    {
        auto& controller = BusSide::Of (door);
        controller.ConfirmSetupWork();
        return KeptCalibrationWrite (controller).WriteSetupKeeping (*kept);
    } };
}
}
