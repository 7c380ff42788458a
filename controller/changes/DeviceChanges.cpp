/*
 * Builds the requests of the device and adapter pages and of the store dialog. Those aimed at one
 * loudspeaker find it again by its unique name when they run and answer false if it is gone.
 * Values that are asked for are written through a shared pointer held by the lambda as well as the
 * page, so the target stays valid whichever of them ends first. StoreToLoudspeakers is a run
 * instead of a change: it ties the run's progress to the store's control and fills an outcome that
 * the caller already holds.
 */
#include "DeviceChanges.h"

#include "DeviceChangeTargets.h"

#include "controller/core/CalibrationRunWork.h"
#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "controller/core/SystemSetup.h"
#include "models/DeviceModel.h"
#include "network/AdapterDevice.h"
#include "network/FirmwareUpdaterGen2.h"
#include "network/SpeakerNode.h"

// The header repeats these values so that pages need not include the network classes; the build
// stops as soon as one of them differs.
static_assert (DeviceChanges::kFirmwareUpdateAvailable == SpeakerNode::kFirmwareUpdateAvailable);
static_assert (DeviceChanges::kFirmwareUpToDate == SpeakerNode::kFirmwareUpToDate);
static_assert (DeviceChanges::kFirmwareNoCheck == SpeakerNode::kFirmwareNoCheck);
// The adapter answers its own check in the same words (AdapterState::firmwareCheck).
static_assert (DeviceChanges::kFirmwareUpdateAvailable == FirmwareUpdaterGen2::kCheckUpdateAvailable);
static_assert (DeviceChanges::kFirmwareUpToDate == FirmwareUpdaterGen2::kCheckUpToDate);
static_assert (DeviceChanges::kFirmwareNoCheck == FirmwareUpdaterGen2::kCheckNoImage);

namespace DeviceChanges
{
SetupChange Solo (juce::String uniqueName, bool solo)
{
    return { "solo of " + uniqueName, [uniqueName, solo] (SystemSetup& setup)
    {
        auto* node = DeviceChangeTargets::NodeNamed (setup, uniqueName);
        if (node == nullptr || node->GetDeviceModel() == nullptr)
            return false;
        setup.SetNodeSolo (*node, solo, false);
        return true;
    } };
}

SetupChange Mute (juce::String uniqueName, bool mute)
{
    return { "mute of " + uniqueName, [uniqueName, mute] (SystemSetup& setup)
    {
        auto* node = DeviceChangeTargets::NodeNamed (setup, uniqueName);
        if (node == nullptr || node->GetDeviceModel() == nullptr)
            return false;
        setup.SetNodeMute (*node, mute);
        return true;
    } };
}

SetupChange PlayAll()
{
    return { "every loudspeaker playing", [] (SystemSetup& setup)
    {
        // Names no loudspeaker, so there is nothing to miss and the answer is true.
        setup.ResetNodeStates();
        return true;
    } };
}

SetupChange ReadStoredSwitch (juce::String uniqueName, Answer<bool> on)
{
    return { "stored switch of " + uniqueName, [uniqueName, on] (SystemSetup& setup)
    {
        auto* node = DeviceChangeTargets::NodeNamed (setup, uniqueName);
        // A node without a stored switch yields a null model here, so the one test below covers an
        // unknown name, a missing switch and a missing model. The answer is not written in those
        // cases.
        auto* model = node != nullptr && node->HasStoredSwitch() ? node->GetDeviceModel() : nullptr;
        if (model == nullptr || on == nullptr)
            return false;
        *on = model->IsStoredSwitchOn();
        return true;
    } };
}

SetupChange CheckBassManagement (juce::String uniqueName)
{
    return { "bass management of " + uniqueName, [uniqueName] (SystemSetup& setup)
    {
        auto* node = DeviceChangeTargets::NodeNamed (setup, uniqueName);
        if (node == nullptr || node->GetDeviceModel() == nullptr)
            return false;
        node->CheckDbmFilter();
        return true;
    } };
}

SetupChange CheckFirmware (juce::String uniqueName, Answer<int> result)
{
    return { "firmware check of " + uniqueName, [uniqueName, result] (SystemSetup& setup)
    {
        auto* node = DeviceChangeTargets::NodeNamed (setup, uniqueName);
        // Only a missing node or answer makes the change fail. A node without a model still gives
        // a result, kFirmwareNoCheck, and the change answers true.
        if (node == nullptr || result == nullptr)
            return false;
        // The check wants a place for its text, which is dropped here; the page gets only the
        // number.
        juce::String status;
        *result = node->GetDeviceModel() != nullptr ? node->CheckFirmwareUpdate (status) : kFirmwareNoCheck;
        return true;
    } };
}

SetupChange ReadMicrophoneSerial (Answer<juce::String> serial)
{
    return { "the microphone's serial", [serial] (SystemSetup& setup)
    {
        auto* adapter = setup.GetAdapter();
        if (adapter == nullptr || serial == nullptr)
            return false;
        *serial = adapter->ReadMicSerial();
        // True means that the adapter was asked, not that a microphone's serial came back.
        return true;
    } };
}

SetupChange KeepStandAlone (StandAlone v)
{
    return { "the stand-alone settings", [v] (SystemSetup& setup)
    {
        setup.SetStartupLevel (v.startupLevel);
        // The minutes are whole numbers in StandAlone and become float for the setter; the -1 for
        // never sleeping passes through as -1.0.
        setup.SetQVZDelay ((float) v.qvzDelayMinutes);
        setup.SetQVZSensitivity ((float) v.qvzSensitivity);
        setup.SetLedDisable (v.ledDisable);
        setup.SetInputMode (v.inputMode);
        return true;
    } };
}

StoreAsked StoreToLoudspeakers()
{
    // Made before the run starts and shared by both sides: the run fills it, the caller sees it as
    // const. A run that is refused leaves the defaults, so stored stays false.
    auto outcome = std::make_shared<StoreOutcome>();
    return { CalibrationRun ("The store to the loudspeakers", [outcome] (WindowDoor& door, ControllerUi::Progress& progress)
    {
        SystemSetup::StoreReport report;
        SystemSetup::StoreControl control;
        // Both lambdas hold progress by reference and sit in a control that is local to the run,
        // so neither may be kept beyond it.
        control.shouldCancel = [&progress] { return progress.ShouldExit(); };
        control.onProgress = [&progress] (double fraction) { progress.SetProgress (fraction); };
        outcome->stored = BusSide::Of (door).StoreToLoudspeakers (report, control, &outcome->switchesOff);
        // The report is put into words only after the store has returned and filled it. Nothing
        // locks the outcome, so it is to be read only once the run is over.
        outcome->failures = report.DescribeFailures();
    }), outcome };
}
}
