/*
 * Goes through the setup, the adapter, the group's loudspeakers and the microphone and returns at
 * the first failure, so the user sees one box at a time. Later tests rely on earlier ones: the
 * adapter pointer tested for null is used again for the microphone.
 */
#include "SybrelStartCheck.h"

#include "controller/core/MainController.h"
#include "SpeakerMeasurement.h"

namespace
{
    // Failed() looks at the title alone, so the title passed here must not be empty.
    SybrelStartCheck Fail (const char* title, const char* message)
    {
        SybrelStartCheck c;
        c.title = title;
        c.message = message;
        return c;
    }
}

SybrelStartCheck SybrelStartCheck::Run (MainController& controller)
{
    auto* setup = controller.GetSetup();
    if (setup == nullptr || ! setup->AreSybrelPairsComplete())
        return Fail ("Select the subwoofer and monitor pair(s)",
                     "Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again.");

    auto* adapter = controller.GetAdapter();
    if (adapter == nullptr || ! adapter->IsOnline())
        return Fail ("KNet adapter offline", "The KNet adapter is offline, please check the USB connection and re-try.");

    // An offline node without a model, or whose model is not in the group, does not stop the
    // sweep.
    for (auto node : controller.Nodes())
        if (node->GetDeviceModel() != nullptr && node->GetDeviceModel()->GetGroupOn() && ! node->IsOnline())
            return Fail ("Loudspeakers offline",
                         "One(or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try.");

    // The connection is tested before the level is judged, so a missing microphone is named as
    // such even when the level came back as -1.
    const int level = SpeakerMeasurement (controller).CheckMicrophoneLevel();
    if (! adapter->IsMicConnected())
        return Fail ("Microphone not connected", "The calibration microphone is not connected, please check the connection and re-try.");
    if (level == -1)
        return Fail ("Microphone level problem",
                     "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.");

    SybrelStartCheck c;
    // Level 1 leaves the title empty, so Failed() stays false and only the question remains.
    c.noisy = level == 1;
    return c;
}
