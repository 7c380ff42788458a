/*
 * Measures the woofer systems of one group in a single pass on a worker thread. Run claims the bus
 * and the group, counts down, pairs the woofer extensions with their monitors and hands each
 * planned recording to Record, which plays, judges and retries at an adjusted level. The level is
 * a member, so what one attempt learns carries over to the next. The stop request ends waits and
 * loops early, and the result gathers flags and counts. Judge then reduces these flags to one
 * outcome, from which the title and message for the user follow.
 */
#include "OxLemMeasurementRun.h"
#include "controller/calibration/OxLemCalibration.h"

#include "controller/core/ControllerLock.h"
#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "MeasurementRules.h"
#include "controller/core/PollingPause.h"

#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

OxLemMeasurementRun::OxLemMeasurementRun (WindowDoor& c, int positionIndex, GroupInForce seenByPage)
    : controller (BusSide::Of (c)), position (positionIndex), seen (seenByPage)
{
}

juce::String OxLemMeasurementReport::CountdownStatus (int secondsLeft)
{
    // The number stays outside the translated pieces, so their spaces belong to the translation
    // keys and must be kept there.
    return juce::translate ("Measurement starts in ") + juce::String (secondsLeft) + juce::translate (" Seconds");
}

// Sleeps in slices of at most kWaitSliceMs, so a stop request is noticed within one slice. The
// last slice is cut to what is left, so the sleeps add up to ms, and an ms of 0 returns at once.
void OxLemMeasurementRun::Wait (ControllerUi::Progress& progress, int ms)
{
    for (int waited = 0; waited < ms && ! progress.ShouldExit(); waited += kWaitSliceMs)
        controller.GetClock().SleepMs (std::min (kWaitSliceMs, ms - waited));
}

// Guards are released in reverse order: the stop check for captures goes first, then the polling
// pause. A stop, a failure and a lost group are reported through the result's flags, not by
// exceptions.
OxLemMeasurementRun::Result OxLemMeasurementRun::Run (ControllerUi::Progress& progress)
{
    // The run owns the bus from the first request to the last silence.
    PollingPause hold (controller);
    // A capture under way ends at the stop request, between two reports.
    UsbAdapterLink::ScopedCaptureStop captureStop ([&progress] { return progress.ShouldExit(); });
    Result result;
    // The level outlives a run as a member, so it has to start again at 0 dB here.
    level = 0.0f;

    // The group the page showed, measured while it is the one in force.
    constexpr const char* kWhat = "The woofer-system measurement";
    const auto inForce = controller.TakeGroupInForce (seen, kWhat);
    if (! inForce)
    {
        // Nothing has been changed yet at this point: no file is deleted, no level set and no
        // picture touched.
        result.groupLeft = true;
        return result;
    }

    // Only the first position clears the earlier recordings. Later positions add to them, and the
    // position number in the file names keeps them apart.
    if (position == 0)
    {
        SpeakerMeasurement (controller).DeleteMeasurementFiles();
        SpeakerMeasurement (controller).ResetMeasurementData();
    }

    int lower = 0, upper = 0;
    {
        // The group's values change under the lock, as the copy the window
        // reads is built under it.
        ControllerLock::StepGuard g (controller.GetControllerLock());
        // Without an active group the mode keeps its former value, which is 0 (Complementary) on a
        // fresh object.
        if (auto* group = controller.GetActiveGroup())
        {
            // The woofer system is measured without the group's sound profile.
            group->SetRoomProfile (SpeakerGroup::kNoRoomProfile);
            // Only the mode matters here: it decides which recordings a pair gets. The two
            // crossover values are received because the call returns them together.
            group->GetBassExtension (mode, lower, upper);
        }
    }

    // A copy: a node the service adds meanwhile does not move under the walk.
    const auto nodes = controller.Nodes();

    // A stop during the countdown still lets the pairs be collected below, but the loop over them
    // ends before the first recording.
    for (int n = kCountdownSeconds; n >= 1 && ! progress.ShouldExit(); --n)
    {
        progress.SetStatus (CountdownStatus (n));
        Wait (progress, 1000);
    }

    // The pairs are found in the walk's steps; each is then measured
    // outside them, with the service paused.
    struct Pair
    {
        SpeakerNode* wooferExtension = nullptr;
        // Null when the woofer extension names no partner, or when no node of the walk has that
        // name.
        SpeakerNode* main = nullptr;
    };
    std::vector<Pair> pairs;
    for (auto node : nodes)
    {
        auto* model = node->GetDeviceModel();
        if (model == nullptr || ! model->GetGroupOn() || ! node->IsOnline()
            || node->GetModelClassName() != OxLemRules::kWooferExtensionClass)
            continue;
        const auto partner = model->GetPhaseCalibratedWith();
        // The partner is matched by its exact unique name among all nodes of the walk; an empty
        // name is not searched for.
        auto* main = partner.isEmpty() ? nullptr : nodes.Find ([&partner] (const SpeakerNode& other) { return other.GetUniqueName() == partner; });
        if (main == nullptr)
            juce::Logger::writeToLog ("Woofer-system measurement: " + node->GetUniqueName() + " has no monitor named "
                                      + partner.quoted() + "; only its own recordings are made");
        // A woofer extension without a monitor is kept too, with a null main, so its own
        // recordings are still made.
        pairs.push_back ({ node.get(), main });
    }

    for (auto& pair : pairs)
    {
        if (progress.ShouldExit() || result.failed)
            break;
        // The group is checked again before each pair, as another one can be put in force while
        // the previous pair plays.
        if (! controller.IsStillInForce (inForce, kWhat))
        {
            result.groupLeft = true;
            break;
        }
        // Counted before its recordings are made, so a pair that fails halfway is included.
        ++result.pairs;
        auto* node = pair.wooferExtension;
        auto* main = pair.main;

        // An empty monitor name makes the list leave out the monitor's recording. That is why main
        // can be dereferenced below when the part is mainMonitor.
        const auto recordings = OxLemRules::RecordingsOfPair (node->GetUniqueName(), main != nullptr ? main->GetUniqueName() : juce::String(),
                                                              mode, position);
        for (const auto& r : recordings)
        {
            if (r.part == OxLemRules::Part::frontWoofer)
                progress.SetStatus (juce::translate ("Measuring the front woofer...") + "\n\r" + node->GetName());
            else if (r.part == OxLemRules::Part::backWoofer)
                progress.SetStatus (juce::translate ("Measuring the back woofer...") + "\n\r " + node->GetName());
            // The back woofer starts at the level that worked for the front one, as both sit in
            // the same unit. The monitor is another loudspeaker, so its search begins again at 0
            // dB.
            if (r.part == OxLemRules::Part::mainMonitor)
                level = 0.0f;
            if (! Record (progress, r.part == OxLemRules::Part::mainMonitor ? *main : *node, r, result))
                break;
        }
        // Leaves without the pause after a pair; the silence after the loop covers this way out.
        if (result.failed || progress.ShouldExit())
            break;
        Wait (progress, kAfterPairMs);
        controller.SetLevelOnThisThread (kSilenceDb);
    }

    // Read once after the loop, so the choice below about the pictures and the flag given to the
    // caller agree.
    result.stopped = progress.ShouldExit();
    controller.SetLevelOnThisThread (kSilenceDb);
    // Captures nothing and takes its nodes as an argument, so it can be called after this run has
    // ended.
    const auto pictures = [] (const NodeWalk& all)
    {
        for (auto node : all)
        {
            auto* model = node->GetDeviceModel();
            if (model == nullptr || ! model->GetGroupOn())
                continue;
            node->SetImageState (SpeakerNode::kImageLayout);
            node->UpdateState();
        }
    };
    // After a capture stopped in its middle the rest of its stream still
    // comes: the pictures follow it, and the stopped run does not wait.
    if (result.stopped && SpeakerMeasurement (controller).IsMeasurementStreamPending())
        controller.FinishStoppedMeasurementLater (pictures);
    else
        pictures (nodes);
    return result;
}

// Each attempt plays at the current level, silences the system and judges the capture. A rejected
// one sets the level for the next attempt. False means either a stop or used-up attempts; only the
// latter sets the failed flag.
bool OxLemMeasurementRun::Record (ControllerUi::Progress& progress, SpeakerNode& node, const OxLemRules::Recording& r,
                                  Result& result)
{
    const bool woofer = r.part != OxLemRules::Part::mainMonitor;
    for (int attempt = 0; attempt < MeasurementRules::kMaxAttempts; ++attempt)
    {
        if (progress.ShouldExit())
            return false;

        node.SetImageState (SpeakerNode::kImageLayoutFlashing);
        // The name has to be set before the measurement, and every attempt uses the same one.
        SpeakerMeasurement (controller).SetCaptureFileName (r.fileName);
        bool played = woofer ? SpeakerMeasurement (controller).MeasureOxLemSpeaker (level, &node, r.output1, r.output2, r.output3)
                             : SpeakerMeasurement (controller).MeasureSpeaker (level, &node, false);
        if (progress.ShouldExit())
        {
            // Stopped, perhaps in the middle of the capture: silence, and
            // nothing that waits on the bus (the pictures follow at the end).
            controller.SetLevelOnThisThread (kSilenceDb);
            return false;
        }
        node.SetImageState (SpeakerNode::kImageLayout);
        node.UpdateState();
        controller.SetLevelOnThisThread (kSilenceDb);
        // A woofer extension that went offline while it played counts as not played, whatever the
        // measurement returned.
        if (woofer)
            played = played && node.IsOnline();

        const int values = SpeakerMeasurement (controller).GetCaptureValueCount();
        double peak = 0.0, mean = 0.0;
        SpeakerMeasurement (controller).GetCaptureLevels (peak, mean);

        if (MeasurementRules::IsAccepted (values, played, peak))
        {
            ++result.recordings;
            // Counts loudspeakers, not files: a Complementary pair with a monitor gives three
            // recordings but two loudspeakers, since the front woofer's does not count.
            if (r.countsLoudspeaker)
                ++result.loudspeakerCount;
            OxLemCalibration (controller).WriteOxLemConfig();
            return true;
        }

        juce::Logger::writeToLog ("Woofer-system recording " + r.fileName + " at " + juce::String (level) + " dB not kept: "
                                  + juce::String (values) + " values, " + (played ? "played" : "not played") + ", peak "
                                  + juce::String (peak, 1) + " dB");
        // The next level is derived from this attempt's captured values and levels, so they must
        // be read before another capture starts.
        level = (float) MeasurementRules::NextLevel (level, values, played, peak, mean);
        // No pause follows the last attempt, as nothing is played after it.
        if (attempt + 1 < MeasurementRules::kMaxAttempts)
            Wait (progress, kRetryPauseMs);
    }
    // A stop during the retry pause is not a failure, so the two cases stay distinct for Judge.
    result.failed = ! progress.ShouldExit();
    return false;
}

// The order is the priority: a cancel hides a lost group or a failure, and a lost group hides a
// failure. Only a run with none of these flags counts as measured.
OxLemMeasurementReport::Outcome OxLemMeasurementReport::Judge (const Result& result, bool userCancelled)
{
    if (userCancelled || result.stopped)
        return Outcome::cancelled;
    if (result.groupLeft)
        return Outcome::groupLeft;
    if (result.failed)
        return Outcome::failed;
    return Outcome::measured;
}

juce::String OxLemMeasurementReport::OutcomeTitle (Outcome outcome)
{
    return outcome == Outcome::cancelled ? "Progress Window" : "Progress window";
}

// A measured outcome has no message and gives an empty string.
juce::String OxLemMeasurementReport::OutcomeMessage (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::cancelled: return "You pressed cancel!";
        case Outcome::failed:    return "Failed to measure the system, please try again!";
        case Outcome::groupLeft: return "The calibration stopped: the group it was started for is no longer the one in force.";
        case Outcome::measured:  break;
    }
    return {};
}
