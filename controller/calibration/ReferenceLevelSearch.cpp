/*
 * Finds the volume at which one monitor's reference signal reaches the group's target level at the
 * microphone, and stores the resulting level in that group. The search picks and solos a monitor,
 * plays the signal and lets RunSearch drive volume, waits and readings through callbacks. The
 * group is checked again at each stage, because another can be put in force meanwhile; the search
 * then ends as refused. The group is marked uncalibrated at the start, so only a completed search
 * leaves it with a level.
 */
#include "ReferenceLevelSearch.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

ReferenceLevelSearch::ReferenceLevelSearch (WindowDoor& door) noexcept : controller (BusSide::Of (door)) {}

namespace
{
    // The class name must match exactly, including case.
    bool IsReferenceClass (const juce::String& className)
    {
        for (auto* c : { "TwowayGen2", "TwowayGen1", "ThreewayGen2", "ThreewayGen1", "ThreewayGen1_1", "QJMonitorGen1" })
            if (className == c)
                return true;
        return false;
    }

    // The monitor the user soloed on the page, else the first that could be.
    SpeakerNode* ChooseReference (SystemSetup& setup)
    {
        SpeakerNode* first = nullptr;
        for (auto node : setup.Nodes())
        {
            auto* model = node->GetDeviceModel();
            if (model == nullptr || ! model->GetGroupOn() || ! node->IsOnline() || ! IsReferenceClass (node->GetModelClassName()))
                continue;
            if (node->IsSoloed())
                return node.get();
            if (first == nullptr)
                first = node.get();
        }
        return first;
    }
}

// Uses the setup and group of the current view, for callers that have no ids of their own.
ReferenceLevelRules::SearchOutcome ReferenceLevelSearch::RunReferenceLevelSearch (const std::function<bool()>& cancelAsked)
{
    const auto view = controller.View();
    const auto seen = MainController::SeenBy (*view);
    return RunReferenceLevelSearch (seen.setupId, seen.groupId, cancelAsked);
}

ReferenceLevelRules::SearchOutcome ReferenceLevelSearch::RunReferenceLevelSearch (int setupId, int groupId,
                                                                                  const std::function<bool()>& cancelAsked)
{
    using namespace ReferenceLevelRules;
    constexpr const char* kWhat = "The reference level search";

    // A refusal here comes before any change, so there is nothing to restore.
    const auto seen = controller.TakeGroupInForce (setupId, groupId, kWhat);
    if (! seen)
        return SearchOutcome::refused;

    // Read before the search moves the volume, as it is given back unless the calibration
    // succeeds.
    const auto volumeBefore = controller.GetVolume();
    int loudness = SpeakerGroup::kDefaultLoudnessSignalLevel, target = SpeakerGroup::kDefaultLoudnessTargetLevel;
    float calibrated = kUncalibratedDb;
    {
        ControllerLock::StepGuard g (controller.GetControllerLock());
        // Checked again under the lock, so that the uncalibrated mark cannot land in a group that
        // has just replaced the one taken.
        if (controller.IsStillInForce (seen, kWhat))
            if (auto* group = controller.GetActiveGroup())
            {
                group->GetLoudness (loudness, target, calibrated);
                // Until the search succeeds the group is not calibrated, whatever happens.
                group->SetLoudness (loudness, target, kUncalibratedDb);
            }
    }
    controller.ServiceNetwork();

    SpeakerNode* reference = nullptr;
    DeviceModel* referenceModel = nullptr;
    bool stillInForce = false;
    {
        ControllerLock::Yielding lock (controller.GetControllerLock());
        // Kept apart from the search for a monitor, so that a missing monitor (failed) can be told
        // from a changed group (refused).
        stillInForce = controller.IsStillInForce (seen, kWhat);
        if (auto* s = controller.GetSetup(); s != nullptr && stillInForce)
        {
            reference = ChooseReference (*s);
            if (reference != nullptr)
            {
                referenceModel = reference->GetDeviceModel();
                s->SetNodeSolo (*reference, true, false);
            }
        }
    }
    if (reference == nullptr || referenceModel == nullptr)
    {
        if (stillInForce)
            juce::Logger::writeToLog ("Reference level: no monitor of the group can play the reference signal");
        // The page muted the others around its solo: they play again.
        ControllerLock::Yielding lock (controller.GetControllerLock());
        // This early way out has changed neither volume nor signal, so only the nodes' states are
        // reset. The group stays uncalibrated.
        if (auto* s = controller.GetSetup())
            s->ResetNodeStates();
        return stillInForce ? SearchOutcome::failed : SearchOutcome::refused;
    }
    controller.SetStateDirty();
    const bool qjMonitor = reference->GetModelClassName() == "QJMonitorGen1";

    // The start volume is set before the signal is switched on, so the signal does not begin at
    // the listener's volume.
    controller.SetLevelOnThisThread (kStartVolumeDb);
    referenceModel->SetReferenceSignal (true);

    // Another group put in force while the search listens (a remote's group
    // button) plays other settings: the search stops there.
    bool groupLeft = false;
    // Once the group has been found gone the flag stays set, even if the group returns. It also
    // tells a lost group from a user's cancel, which RunSearch sees as the same stop.
    const auto stopAsked = [this, &cancelAsked, &seen, &groupLeft]
    {
        if (! groupLeft && ! controller.IsStillInForce (seen, kWhat))
            groupLeft = true;
        return groupLeft || cancelAsked();
    };

    SearchResult result;
    // A target of 0 skips the search, and the result keeps its initial values.
    if (target != 0)
    {
        SearchSeams seams;
        seams.setVolume = [this] (float v) { controller.SetLevelOnThisThread (v); };
        seams.service = [this] { controller.ServiceNetwork(); };
        seams.cancelAsked = stopAsked;
        // Returns true when the wait was cut short. A wait of 120 ms sleeps 50, 50 and 20 ms,
        // asking before each slice and once more at the end, so even a wait of 0 asks once.
        seams.waitCancelled = [this, &stopAsked] (int ms)
        {
            // Short slices, so that a cancel ends a wait at once.
            for (int waited = 0; waited < ms; waited += 50)
            {
                if (stopAsked())
                    return true;
                controller.SleepMs (std::min (50, ms - waited));
            }
            return stopAsked();
        };
        // The search works on the RMS level; the peak comes with the same call and is not used.
        seams.readSpl = [this]
        {
            int rms = 0, peak = 0;
            SpeakerMeasurement (controller).GetMicrophoneLevels (rms, peak);
            return rms;
        };
        result = RunSearch (target, seams);
    }
    // The signal stops before any volume changes: the old volume must not
    // play a burst of it.
    referenceModel->SetReferenceSignal (false);
    // A lost group overrides whatever the search returned, even a calibrated result.
    if (groupLeft)
        result.outcome = SearchOutcome::refused;

    if (result.outcome == SearchOutcome::calibrated)
    {
        const auto level = CalibratedLevel (result.volumeDb, loudness, qjMonitor);
        controller.SetLevelOnThisThread (kUncalibratedDb);
        // Stays false when the group changed between the end of the search and this lock; the
        // result is then turned into a refusal and nothing is stored.
        bool kept = false;
        {
            // The level goes to the group the search listened to, only while
            // it is still the one in force.
            ControllerLock::Yielding lock (controller.GetControllerLock());
            if (controller.IsStillInForce (seen, kWhat))
                if (auto* group = controller.GetActiveGroup())
                {
                    // Loudness and target go back as they were read at the start; only the level
                    // is new. The same level also becomes volume preset 1.
                    group->SetLoudness (loudness, target, level);
                    group->SetVolumePreset (1, level);
                    group->SetReferenceLevelActive (true);
                    kept = true;
                }
        }
        if (kept)
            juce::Logger::writeToLog ("Reference level: calibrated to " + juce::String (level, 1) + " dB at a volume of "
                                      + juce::String (result.volumeDb, 1) + " dB");
        else
            result.outcome = SearchOutcome::refused;
    }
    // Tested anew rather than as an else, because a calibrated search whose level could not be
    // stored has just become refused and needs the old volume back too.
    if (result.outcome != SearchOutcome::calibrated)
    {
        // The listener gets back the volume they had before the search.
        controller.SetLevelOnThisThread (volumeBefore);
        juce::Logger::writeToLog (result.outcome == SearchOutcome::failed      ? "Reference level: the target level cannot be reached"
                                  : result.outcome == SearchOutcome::cancelled ? "Reference level: cancelled"
                                                                               : "Reference level: refused, another group is in force");
    }

    // After a cancel the nodes' states, including the solo set above, are left as they are; every
    // other outcome resets them.
    if (result.outcome != SearchOutcome::cancelled)
    {
        ControllerLock::Yielding lock (controller.GetControllerLock());
        if (auto* s = controller.GetSetup())
            s->ResetNodeStates();
    }
    return result.outcome;
}
