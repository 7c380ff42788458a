/*
 * Passes a measurement's closing work to the user-action queue, reports what the measurement
 * stored for each position, and ties longer work to the group it began with. TakeGroupInForce
 * notes the setup, the group, the setup generation and the activation count under the device list
 * lock. IsStillInForce compares that note with the state at a later moment. An empty note is the
 * refusal, so callers test it before they go on.
 */
#include "MainController.h"
#include "controller/core/SystemSetup.h"

void MainController::FinishStoppedMeasurementLater (std::function<void (const NodeWalk& nodes)> work)
{
    // The tests run left to right, so nothing is queued once the end has begun, without an engine
    // or with empty work. The action reads ending again because it can be set while the action
    // waits.
    const bool posted = ! ending && ! serviceStopping && engine != nullptr && work != nullptr
        && userActions.Post (UserActionQueue::Kind::restore, [this, finish = std::move (work)] (const UserActionQueue::StopAsked&)
        {
            // Between the service's requests, as a page's would go: the
            // worker that measured gave the bus back as it ended.
            if (! ending)
                finish (Nodes());
            // Goes out even when the work was skipped.
            stateBroadcaster.sendChangeMessage();
        });
    // Work that could not be queued is dropped, not run on the caller's thread.
    if (! posted)
        juce::Logger::writeToLog ("\tThe program ends: the measured loudspeakers get their settings at the next start");
}

void MainController::MicrophonePlaced (int position)
{
    juce::Logger::writeToLog ("The microphone stands at " + (position == 0 ? juce::String ("the primary listening position")
                                                                              : "optional position " + juce::String (position)));
    if (microphonePlaced)
        microphonePlaced (position);
}

bool MainController::IsMeasuredAsPartner (int position) const noexcept
{
    // The range is tested before the cast: -1 as size_t would be a huge index.
    return position >= 0 && position < kMeasurementTableSize && measuredFlags[(size_t) position];
}

int MainController::GetMeasurementLevel (int position) const noexcept
{
    // A position outside the table reads as 0, the same as a stored level of 0.
    return position >= 0 && position < kMeasurementTableSize ? measurementLevels[(size_t) position] : 0;
}

MainController::GroupInForce MainController::TakeGroupInForce (GroupInForce seen, const char* what)
{
    const auto view = View();
    // A caller that passes no group gets the one in the current view.
    const auto asked = seen ? seen : GroupInForce::SeenBy (*view);
    return TakeGroupInForce (asked.setupId, asked.groupId, what);
}

MainController::GroupInForce MainController::TakeGroupInForce (int setupId, int groupId, const char* what)
{
    ControllerLock::StepGuard g (deviceListMutex);
    auto* active = setup != nullptr ? setup->GetActiveGroup() : nullptr;
    if (setupId == 0 || setupId != openSetupId.load() || active == nullptr || active->GetId() != groupId)
    {
        juce::Logger::writeToLog (juce::String ("\t") + what + " refused: the setup or group the page showed is no longer the one in force");
        return {};
    }
    // A group switch asked and not yet in force: the group is being left.
    if (userActions.GetLastGroupTarget() != 0)
    {
        juce::Logger::writeToLog (juce::String ("\t") + what + " refused: a group switch is asked");
        return {};
    }
    // The ids alone would match again after a switch from group 2 to 3 and back; the activation
    // count is there to tell the two apart.
    return { setupId, groupId, setupGeneration.load(), setup->GetGroupActivations() };
}

bool MainController::IsStillInForce (const GroupInForce& group, const char* what)
{
    // The lock ends with this method, so the answer holds for the moment of the check.
    ControllerLock::StepGuard g (deviceListMutex);
    auto* active = setup != nullptr ? setup->GetActiveGroup() : nullptr;
    // A switch asked meanwhile (the remote's group button), queued or under
    // way, leaves the group as much as one in force.
    const bool same = group && group.setupId == openSetupId.load() && group.generation == setupGeneration.load()
                      && active != nullptr && active->GetId() == group.groupId
                      && setup->GetGroupActivations() == group.switches && userActions.GetLastGroupTarget() == 0;
    if (! same)
        juce::Logger::writeToLog (juce::String ("\t") + what + " refused: another group or setup was put in force meanwhile");
    return same;
}
