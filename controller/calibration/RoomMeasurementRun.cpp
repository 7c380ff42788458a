#include "RoomMeasurementRun.h"

#include <algorithm>

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "MeasurementDescription.h"
#include "MeasurementRules.h"
#include "controller/core/PollingPause.h"

#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{
    // The link's level of a recording without a single sound.
    constexpr double kDigitalSilenceDb = -119.0;
}

RoomMeasurementRun::RoomMeasurementRun (WindowDoor& c, int positionsMeasured, int methodCode, GroupInForce seenByPage)
    : controller (BusSide::Of (c)), position (positionsMeasured), method (methodCode), seen (seenByPage)
{
}

bool RoomMeasurementReport::IsMeasuredClass (const juce::String& className)
{
    return className != "AesEbuDev" && className != "WooferExtensionGen2" && className != "UnKnowDevice";
}

juce::String RoomMeasurementReport::CaptureFileName (const juce::String& uniqueName, int positionIndex)
{
    return MeasurementDescription::CaptureName (uniqueName, positionIndex);
}

juce::String RoomMeasurementReport::CountdownStatus (int secondsLeft)
{
    return juce::translate ("Measurement starts in ") + juce::String (secondsLeft) + juce::translate (" Seconds");
}

juce::String RoomMeasurementReport::MeasuringStatus (int positionIndex, const juce::String& name, int i, int count)
{
    const auto tail = " (" + juce::String (i + 1) + "/" + juce::String (count) + ")";
    if (positionIndex == 0)
        return juce::translate ("Measuring Primary Position:") + " " + name + tail;
    return juce::translate ("Measuring Optional Position ") + juce::String (positionIndex) + " " + name + tail;
}

void RoomMeasurementRun::Wait (ControllerUi::Progress& progress, int ms)
{
    // In slices, so that a stop request ends the wait early.
    for (int waited = 0; waited < ms && ! progress.ShouldExit(); waited += kWaitSliceMs)
        controller.GetClock().SleepMs (std::min (kWaitSliceMs, ms - waited));
}

RoomMeasurementRun::Result RoomMeasurementRun::Run (ControllerUi::Progress& progress)
{
    // The run owns the bus from the first request to the last silence; the
    // service pass comes back as it was, whichever way the run ends.
    PollingPause hold (controller);
    // A capture under way ends at the stop request, between two reports.
    UsbAdapterLink::ScopedCaptureStop captureStop ([&progress] { return progress.ShouldExit(); });

    Result result;

    // The group the page showed, measured while it is the one in force.
    constexpr const char* kWhat = "The room measurement";
    const auto inForce = controller.TakeGroupInForce (seen, kWhat);
    if (! inForce)
    {
        result.failed = true;
        result.cause = Result::Cause::groupLeft;
        result.toMeasure = 1;
        return result;
    }

    const auto nodes = controller.Nodes();

    if (position == 0)
    {
        SpeakerMeasurement (controller).DeleteMeasurementFiles();
        SpeakerMeasurement (controller).ResetMeasurementData();
    }

    // The loudspeakers to measure are chosen in the walk's steps; each is
    // then measured outside them, with the service paused.
    std::vector<SpeakerNode*> list;
    for (auto node : nodes)
    {
        auto* model = node->GetDeviceModel();
        if (model == nullptr || ! node->IsInGroup())
            continue;
        node->SetImageState (SpeakerNode::kImageLayout);
        if (IsMeasuredClass (node->GetModelClassName()))
            list.push_back (node.get());
    }
    result.toMeasure = (int) list.size();
    if (list.empty())
        return result;

    for (int n = kCountdownSeconds; n >= 1 && ! progress.ShouldExit(); --n)
    {
        progress.SetStatus (CountdownStatus (n));
        Wait (progress, 1000);
    }

    const int count = (int) list.size();
    SpeakerNode* stoppedOn = nullptr;   // its picture still shows the measurement
    for (int i = 0; i < count; ++i)
    {
        progress.SetProgress ((double) i / (double) count);
        if (progress.ShouldExit())
            break;
        if (! controller.IsStillInForce (inForce, kWhat))
        {
            result.failed = true;
            result.cause = Result::Cause::groupLeft;
            break;
        }
        progress.SetStatus (MeasuringStatus (position, list[(size_t) i]->GetName(), i, count));
        const bool kept = MeasureOne (progress, *list[(size_t) i], result);
        controller.SetLevelOnThisThread (kSilenceDb);
        if (! kept)
        {
            if (progress.ShouldExit())
                stoppedOn = list[(size_t) i];
            break;
        }
    }

    result.stopped = progress.ShouldExit();
    // Whatever ended the run, the loudspeakers are left silent; a run that
    // goes no further also leaves them as the setup holds them. After a
    // capture stopped in its middle that waits for the rest of its stream,
    // and the stopped run does not wait with it.
    controller.SetLevelOnThisThread (kSilenceDb);
    auto& c = controller;   // outlives the run
    const auto finish = [stoppedOn, &c] (const NodeWalk& nodes)
    {
        for (auto node : nodes)
            if (&*node == stoppedOn)
                node->SetImageState (SpeakerNode::kImageLayout);
        SpeakerMeasurement (c).RestoreMeasuredLoudspeakers();
    };
    if (result.stopped && SpeakerMeasurement (controller).IsMeasurementStreamPending())
        controller.FinishStoppedMeasurementLater (finish);
    else if (result.stopped || result.failed || result.measured != result.toMeasure)
        finish (controller.Nodes());
    return result;
}

bool RoomMeasurementRun::MeasureOne (ControllerUi::Progress& progress, SpeakerNode& node, Result& result)
{
    double level = 0.0;
    for (int attempt = 0; attempt < MeasurementRules::kMaxAttempts; ++attempt)
    {
        if (attempt > 0)
        {
            Wait (progress, kRetryPauseMs);
            if (progress.ShouldExit())
                return false;
        }

        node.SetImageState (SpeakerNode::kImageLayoutFlashing);
        SpeakerMeasurement (controller).SetCaptureFileName (CaptureFileName (node.GetUniqueName(), position));
        const bool accepted = SpeakerMeasurement (controller).MeasureSpeaker ((float) level, &node, true);
        if (progress.ShouldExit())
        {
            // Stopped, perhaps in the middle of the capture: silence, and
            // nothing that waits on the bus (the picture follows with the
            // loudspeaker's settings).
            controller.SetLevelOnThisThread (kSilenceDb);
            return false;
        }
        node.SetImageState (SpeakerNode::kImageLayout);
        node.UpdateState();
        controller.SetLevelOnThisThread (kSilenceDb);

        const int values = SpeakerMeasurement (controller).GetCaptureValueCount();
        double peak = 0.0, mean = 0.0;
        SpeakerMeasurement (controller).GetCaptureLevels (peak, mean);

        if (MeasurementRules::IsAccepted (values, accepted, peak))
        {
            ++result.measured;
            if (method == kMethodCloud || method == kMethodLocal)
                SpeakerMeasurement (controller).WriteMeasurementDescription (&node, position, level, method == kMethodCloud);
            return true;
        }

        // A refused, unanswered or cut-short capture is the loudspeaker's
        // doing; a whole recording of pure digital silence was made without
        // a microphone.
        auto* adapter = controller.GetAdapter();
        if (! accepted || ! node.IsOnline() || ! SpeakerMeasurement (controller).IsCaptureLongEnough())
            result.cause = Result::Cause::loudspeaker;
        else if (peak <= kDigitalSilenceDb || (adapter != nullptr && ! adapter->IsMicConnected()))
            result.cause = Result::Cause::microphone;
        else
            result.cause = Result::Cause::level;
        result.failedLoudspeaker = node.GetName();

        juce::Logger::writeToLog ("Measurement of " + node.GetUniqueName() + " at " + juce::String (level) + " dB not kept: "
                                  + juce::String (values) + " values, " + (accepted ? "accepted" : "refused")
                                  + ", peak " + juce::String (peak, 1) + " dB");
        level = MeasurementRules::NextLevel (level, values, accepted, peak, mean);
        if (progress.ShouldExit())
            return false;
    }

    result.failed = true;
    return false;
}

RoomMeasurementReport::Outcome RoomMeasurementReport::Judge (const Result& result, bool userCancelled)
{
    if (userCancelled || result.stopped)
        return Outcome::cancelled;
    if (result.toMeasure == 0)
        return Outcome::nothingToMeasure;
    if (result.measured != result.toMeasure || result.failed)
        return Outcome::failed;
    return Outcome::measured;
}

juce::String RoomMeasurementReport::OutcomeTitle (Outcome outcome)
{
    return outcome == Outcome::cancelled ? "Progress Window" : "Progress window";
}

juce::String RoomMeasurementReport::OutcomeMessage (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::cancelled:        return "Measurement canceled!";
        case Outcome::nothingToMeasure: return "There is no monitor/subwoofer in the system to be measured!";
        case Outcome::failed:           return "Failed to measure the system, please try again!";
        case Outcome::measured:         break;
    }
    return {};
}

juce::String RoomMeasurementReport::FailureMessage (const Result& result)
{
    // The general text first, then what happened and what to check.
    const auto general = OutcomeMessage (Outcome::failed);
    const auto name = result.failedLoudspeaker;
    switch (result.cause)
    {
        case Result::Cause::microphone:
            return general + "\n" + juce::translate ("The microphone recorded nothing while this loudspeaker played:") + " " + name
                   + ". " + juce::translate ("Please check the microphone and its cable.");
        case Result::Cause::loudspeaker:
            return general + "\n" + juce::translate ("This loudspeaker did not answer the measurement:") + " " + name + ". "
                   + juce::translate ("Please check its connection and power.");
        case Result::Cause::level:
            return general + "\n" + juce::translate ("No usable level was found for this loudspeaker:") + " " + name + ". "
                   + juce::translate ("Please check that it plays and faces the microphone.");
        case Result::Cause::groupLeft:
            return general + "\n" + juce::translate ("The calibration stopped: the group it was started for is no longer the one in force.");
        case Result::Cause::none:
            break;
    }
    return general;
}

juce::String RoomMeasurementReport::PositionDoneTitle (int positionsMeasured)
{
    if (positionsMeasured <= 1)
        return juce::translate ("Primary position measurement completed.");
    return juce::translate ("Optional position") + " " + juce::String (positionsMeasured - 1) + " "
           + juce::translate ("measurement completed");
}
