#include "CalibrationStartCheck.h"

#include "controller/core/MainController.h"
#include "OxLemCalibration.h"
#include "SpeakerMeasurement.h"
#include "network/SpeakerNode.h"

CalibrationStartCheck::Result CalibrationStartCheck::Decide (Page page, const Readings& readings)
{
    Result result;
    auto fail = [&result, page] (Problem problem)
    {
        result.problem = problem;
        result.title = Title (problem, page);
        result.message = Message (problem, page);
        return result;
    };

    if (page != Page::room && ! readings.pairsComplete)
        return fail (Problem::pairsIncomplete);
    if (! readings.adapterOnline)
        return fail (Problem::adapterOffline);
    if (readings.loudspeakerOffline)
        return fail (Problem::loudspeakerOffline);
    if (! readings.microphoneConnected)
        return fail (Problem::microphoneMissing);

    const int level = readings.microphoneLevel != nullptr ? readings.microphoneLevel() : 0;
    if (level == -1)
        return fail (Problem::microphoneTooQuiet);
    result.noisy = level == 1;
    return result;
}

CalibrationStartCheck::Result CalibrationStartCheck::Run (MainController& controller, Page page)
{
    Readings readings;
    auto* setup = controller.GetSetup();
    switch (page)
    {
        case Page::room: break;
        case Page::phaseAlignment: readings.pairsComplete = setup != nullptr && setup->AreSybrelPairsComplete(); break;
        case Page::wooferSystem: readings.pairsComplete = setup != nullptr && OxLemCalibration::AreOxLemPairsComplete (*setup); break;
    }

    auto* adapter = controller.GetAdapter();
    readings.adapterOnline = adapter != nullptr && adapter->IsOnline();
    readings.microphoneConnected = adapter != nullptr && adapter->IsMicConnected();
    for (auto node : controller.Nodes())
        if (node->IsInGroup() && ! node->IsOnline())
        {
            readings.loudspeakerOffline = true;
            break;
        }
    readings.microphoneLevel = [&controller] { return SpeakerMeasurement (controller).CheckMicrophoneLevel(); };
    return Decide (page, readings);
}

bool CalibrationStartCheck::Pass (MainController& controller, const Start& start)
{
    auto& ui = controller.GetUi();
    const auto refuse = [&start]
    {
        if (start.onRefused != nullptr)
            start.onRefused();
        return false;
    };

    if (start.askToStart == nullptr)
        controller.MicrophonePlaced (start.position);
    const auto check = Run (controller, start.page);
    if (check.Failed())
    {
        ui.ShowMessage (check.title, check.message, ControllerUi::Icon::info);
        return refuse();
    }
    if (start.showGroupAsMeasured)
        for (auto node : controller.Nodes())
            if (node->IsInGroup())
                node->SetImageState (SpeakerNode::kImageLayout);
    if (check.noisy && ! ui.AskYesNo (kNoisyTitle, kNoisyQuestion))
        return refuse();
    if (start.askToStart != nullptr)
    {
        if (! start.askToStart())
            return refuse();
        controller.MicrophonePlaced (start.position);
    }
    return true;
}

juce::String CalibrationStartCheck::Title (Problem problem, Page page)
{
    switch (problem)
    {
        case Problem::none: return {};
        case Problem::pairsIncomplete:
            return page == Page::wooferSystem ? "Select the woofer extension and monitor pair(s)"
                                              : "Select the subwoofer and monitor pair(s)";
        case Problem::adapterOffline: return "KNet adapter offline";
        case Problem::loudspeakerOffline: return "Loudspeakers Offline";
        case Problem::microphoneMissing: return "Microphone not connected";
        case Problem::microphoneTooQuiet: return "Microphone level problem";
    }
    return {};
}

juce::String CalibrationStartCheck::Message (Problem problem, Page page)
{
    switch (problem)
    {
        case Problem::none: return {};
        case Problem::pairsIncomplete:
            // The system's own words, spelling included.
            return page == Page::wooferSystem
                       ? "Please select the woofer extenxsion and monitor pair(s) by clicking first the woofer extension icon and then click the monitor icon that used to calibrate the woofer system. Then click the Calibrate button again."
                       : "Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again.";
        case Problem::adapterOffline: return "The KNet adapter is offline, please check the USB connection and re-try.";
        case Problem::loudspeakerOffline:
            return "One(or more) loudspeakers are offline and calibration cannot be started, please check the connections, power and re - try.";
        case Problem::microphoneMissing:
            return "The calibration microphone is not connected, please check the connection and re-try.";
        case Problem::microphoneTooQuiet:
            return "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.";
    }
    return {};
}
