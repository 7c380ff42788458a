// A loudspeaker's and the adapter's firmware: a loudspeaker's checked on the
// bus side for the window, both updated on a progress window's worker.
#include "MainController.h"
#include "MainControllerRequest.h"
#include "FirmwareUpdateRun.h"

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
    PostRequest (UserActionQueue::Kind::other, std::move (onDone), [this, setupId, uniqueName] (const UserActionQueue::StopAsked& stopAsked)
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
        return result;
    }, FirmwareUpdaterGen2::kCheckNoImage);
}

bool MainController::UpdateLoudspeakerFirmware (const juce::String& uniqueName, FirmwareUpdateProgress& progress)
{
    // Found first: an update that cannot start neither pauses the service
    // nor waits out a restart that will not come.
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
    return FirmwareUpdateRun::WithServicePaused (adapter.get(), clock, [node] (FirmwareUpdateProgress& p)
    {
        return node->UpdateFirmware (&p);
    }, progress);
}

bool MainController::UpdateAdapterFirmware (FirmwareUpdateProgress& progress)
{
    auto* a = adapter.get();
    if (a == nullptr)
        return false;
    return FirmwareUpdateRun::WithServicePaused (a, clock, [a] (FirmwareUpdateProgress& p)
    {
        return FirmwareUpdateRun::UpdateAdapter (*a, p);
    }, progress);
}
