#include "ReferenceLevelSearch.h"

#include "controller/core/MainController.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{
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

ReferenceLevelRules::SearchOutcome ReferenceLevelSearch::RunReferenceLevelSearch (const std::function<bool()>& cancelAsked)
{
    using namespace ReferenceLevelRules;

    const auto volumeBefore = controller.GetVolume();
    int loudness = SpeakerGroup::kDefaultLoudnessSignalLevel, target = SpeakerGroup::kDefaultLoudnessTargetLevel;
    float calibrated = kUncalibratedDb;
    SpeakerMeasurement (controller).GetLoudnessCalibration (loudness, target, calibrated);
    // Until the search succeeds the group is not calibrated, whatever happens.
    SpeakerMeasurement (controller).SetLoudnessCalibration (loudness, target, kUncalibratedDb);
    controller.ServiceNetwork();

    SpeakerNode* reference = nullptr;
    DeviceModel* referenceModel = nullptr;
    {
        ControllerLock::Yielding lock (controller.GetControllerLock());
        if (auto* s = controller.GetSetup())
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
        juce::Logger::writeToLog ("Reference level: no monitor of the group can play the reference signal");
        // The page muted the others around its solo: they play again.
        ControllerLock::Yielding lock (controller.GetControllerLock());
        if (auto* s = controller.GetSetup())
            s->ResetNodeStates();
        return SearchOutcome::failed;
    }
    controller.SetStateDirty();
    const bool qjMonitor = reference->GetModelClassName() == "QJMonitorGen1";

    controller.SetLevelOnThisThread (kStartVolumeDb);
    referenceModel->SetReferenceSignal (true);

    SearchResult result;
    if (target != 0)
    {
        SearchSeams seams;
        seams.setVolume = [this] (float v) { controller.SetLevelOnThisThread (v); };
        seams.service = [this] { controller.ServiceNetwork(); };
        seams.cancelAsked = cancelAsked;
        seams.waitCancelled = [this, &cancelAsked] (int ms)
        {
            // Short slices, so that a cancel ends a wait at once.
            for (int waited = 0; waited < ms; waited += 50)
            {
                if (cancelAsked())
                    return true;
                controller.SleepMs (std::min (50, ms - waited));
            }
            return cancelAsked();
        };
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

    switch (result.outcome)
    {
        case SearchOutcome::calibrated:
        {
            const auto level = CalibratedLevel (result.volumeDb, loudness, qjMonitor);
            controller.SetLevelOnThisThread (kUncalibratedDb);
            SpeakerMeasurement (controller).SetLoudnessCalibration (loudness, target, level);
            {
                ControllerLock::Yielding lock (controller.GetControllerLock());
                if (auto* group = controller.GetActiveGroup())
                {
                    group->SetVolumePreset (1, level);
                    group->SetReferenceLevelActive (true);
                }
            }
            juce::Logger::writeToLog ("Reference level: calibrated to " + juce::String (level, 1) + " dB at a volume of "
                                      + juce::String (result.volumeDb, 1) + " dB");
            break;
        }
        case SearchOutcome::failed:
        case SearchOutcome::cancelled:
            // The listener gets back the volume they had before the search.
            controller.SetLevelOnThisThread (volumeBefore);
            juce::Logger::writeToLog (result.outcome == SearchOutcome::failed
                                          ? "Reference level: the target level cannot be reached"
                                          : "Reference level: cancelled");
            break;
    }

    if (result.outcome != SearchOutcome::cancelled)
    {
        ControllerLock::Yielding lock (controller.GetControllerLock());
        if (auto* s = controller.GetSetup())
            s->ResetNodeStates();
    }
    return result.outcome;
}
