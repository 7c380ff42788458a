// A loudspeaker's firmware: checked on the bus side for the window, updated
// on a progress window's worker.
#include "MainController.h"
#include "RequestReply.h"

#include "network/FirmwareUpdaterGen2.h"
#include "controller/core/SystemSetup.h"

namespace
{
    SpeakerNode* NodeNamed (SystemSetup& setup, const juce::String& uniqueName)
    {
        return setup.FindNode ([&uniqueName] (const SpeakerNode& n) { return n.GetUniqueName() == uniqueName; });
    }
}

void MainController::RequestFirmwareCheck (int setupId, const juce::String& uniqueName, std::function<void (int)> onDone)
{
    using CheckReply = RequestReply<int>;
    auto reply = CheckReply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.Post (UserActionQueue::Kind::other, [this, setupId, uniqueName, reply] (const UserActionQueue::StopAsked& stopAsked)
    {
        int result = FirmwareUpdaterGen2::kCheckNoImage;
        if (IsOpenSetup (setupId, "firmware check") && WaitWhileCaptureRuns (stopAsked))
        {
            // The node stays: nodes are never taken out of an open setup,
            // and this thread is the one that replaces it.
            SpeakerNode* node = nullptr;
            {
                ControllerLock::StepGuard g (deviceListMutex);
                node = setup != nullptr ? NodeNamed (*setup, uniqueName) : nullptr;
            }
            juce::String status;
            if (node != nullptr)
                result = node->CheckFirmwareUpdate (status);
        }
        reply->Tell (result);
    }, 0, [reply] { reply->Tell (FirmwareUpdaterGen2::kCheckNoImage); });
    if (! posted)
        reply->Tell (FirmwareUpdaterGen2::kCheckNoImage);
}

bool MainController::UpdateLoudspeakerFirmware (const juce::String& uniqueName, FirmwareUpdateProgress& progress)
{
    SpeakerNode* node = nullptr;
    {
        ControllerLock::StepGuard g (deviceListMutex);
        node = setup != nullptr ? NodeNamed (*setup, uniqueName) : nullptr;
    }
    if (node == nullptr)
    {
        juce::Logger::writeToLog ("\tNo loudspeaker " + uniqueName + " to update in the open setup");
        return false;
    }
    return node->UpdateFirmware (&progress);
}
