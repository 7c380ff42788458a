#include "FirmwareUpdateProgressWindow.h"
#include "NestedLoops.h"
#include "PopUpWindows.h"

#include "controller/window/WindowDoor.h"
#include "network/AdapterDevice.h"
#include "network/Clock.h"
#include "network/FirmwareUpdaterGen2.h"
#include "network/kesKNetEngine.h"

namespace
{
    constexpr const char* kPreparingText = "Preparing...";
    constexpr const char* kUpdatingText = "Updating firmware!";
    constexpr const char* kAlmostDoneText = "Almost done...";
    constexpr double kIndefiniteProgress = -1.0;
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (Update updateToRun, AdapterDevice* adapterToPause, Clock& clock)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel"), Utils::ProgramWindow()),
      update (std::move (updateToRun)),
      updateClock (&clock),
      busyAdapter (adapterToPause)
{
    setStatusMessage (juce::translate (kPreparingText));
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (AdapterDevice* adapterToUpdate)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel"), Utils::ProgramWindow()),
      adapter (adapterToUpdate),
      busyAdapter (adapterToUpdate)
{
    setStatusMessage (juce::translate (kPreparingText));
}

FirmwareUpdateProgressWindow::~FirmwareUpdateProgressWindow()
{
    // Normally the worker ended long before. One still running is asked to
    // stop and waited for (never killed): the flag must not outlive it.
    if (IsWorkerRunning())
    {
        signalThreadShouldExit();
        while (IsWorkerRunning())
            juce::Thread::sleep (kWaitSliceMs);
    }
    if (busyAdapter != nullptr)
        busyAdapter->SetBusy (false);
}

void FirmwareUpdateProgressWindow::Launch (std::unique_ptr<FirmwareUpdateProgressWindow> window, WindowDoor* owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    LaunchOwningItself (std::move (window), owner);
}

juce::String FirmwareUpdateProgressWindow::QuestionFor (int checkResult)
{
    if (checkResult == FirmwareUpdaterGen2::kCheckUpdateAvailable)
        return "Firmware will be updated, are you sure? ";
    if (checkResult == FirmwareUpdaterGen2::kCheckUpToDate)
        return "Firmware already UP-TO-DATE, it will be redone, are you sure?";
    return {};
}

bool FirmwareUpdateProgressWindow::AskToUpdate (int checkResult)
{
    const auto question = QuestionFor (checkResult);
    if (question.isEmpty())
        return false;
    const NestedLoops::Scope loop;
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, juce::translate (kTitle),
                                               juce::translate (question), juce::translate ("Yes"),
                                               juce::translate ("No"), Utils::ProgramWindow(), nullptr);
}

void FirmwareUpdateProgressWindow::ConfirmAndLaunch (WindowDoor& owner, const juce::String& uniqueName,
                                                     std::function<void (bool)> onLaunched)
{
    // The check asks the loudspeaker: behind the window, after what was
    // asked before. The controller outlives its answer (it is dropped
    // with the controller).
    auto* c = &owner;
    owner.RequestFirmwareCheck (owner.CurrentSetupId(), uniqueName, [c, uniqueName, onLaunched] (int checkResult)
    {
        const bool launched = AskAndLaunch (checkResult, [c, uniqueName]
        {
            return std::make_unique<FirmwareUpdateProgressWindow> (
                [c, uniqueName] (FirmwareUpdateProgress& progress) { return c->UpdateLoudspeakerFirmware (uniqueName, progress); },
                c->GetAdapter(), c->GetClock());
        }, c);
        if (onLaunched != nullptr)
            onLaunched (launched);
    });
}

bool FirmwareUpdateProgressWindow::AskAndLaunch (int checkResult, const std::function<std::unique_ptr<FirmwareUpdateProgressWindow>()>& make,
                                                 WindowDoor* owner)
{
    if (! AskToUpdate (checkResult))
        return false;
    Launch (make(), owner);
    return true;
}

//==============================================================================
void FirmwareUpdateProgressWindow::run()
{
    setStatusMessage (juce::translate (kUpdatingText));
    setProgress (kIndefiniteProgress);

    // Keeps the service pass and the adapter's ping off the bus while the
    // device takes its image and restarts.
    if (busyAdapter != nullptr)
        busyAdapter->SetBusy (true);

    bool updated = false;
    if (update != nullptr)
        updated = update (*this);
    else if (adapter != nullptr)
        updated = UpdateAdapter();
    outcome = updated ? Outcome::completed : Outcome::failed;

    Wait (kSettleMs);

    setStatusMessage (juce::translate (kAlmostDoneText));
    if (busyAdapter != nullptr)
        busyAdapter->SetBusy (false);

    setProgress (kIndefiniteProgress);
    Wait (kFinishMs);
    setProgress (1.0);
}

bool FirmwareUpdateProgressWindow::UpdateAdapter()
{
    juce::String status;
    if (adapter->CheckFirmwareUpdate (status) == FirmwareUpdaterGen2::kCheckNoImage && adapter->IsOnline())
    {
        // It runs firmware no image here improves on: nothing to do, and
        // nothing went wrong.
        juce::Logger::writeToLog ("\tAdapter firmware left as it is: " + status);
        return true;
    }
    return adapter->UpdateFirmware (this);
}

void FirmwareUpdateProgressWindow::threadComplete (bool userPressedCancel)
{
    if (userPressedCancel)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                juce::translate ("Progress Window"),
                                                juce::translate ("Firmware update aborted!"), {}, Utils::ProgramWindow());
    }
    else if (outcome.load() != Outcome::completed)
    {
        // The updater has logged why; the user learns that the device did
        // not take the new firmware.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                juce::translate ("Firmware Update"),
                                                juce::translate ("Firmware update failed!"), {}, Utils::ProgramWindow());
    }
    else
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                juce::translate ("Firmware Update"),
                                                juce::translate ("Firmware update completed."), {}, Utils::ProgramWindow());
    }
    delete this;
}

//==============================================================================
void FirmwareUpdateProgressWindow::SetProgress (double fraction)
{
    setProgress (fraction);
}

void FirmwareUpdateProgressWindow::SetStatusMessage (const juce::String& text)
{
    // The updaters below the window say each step in English.
    setStatusMessage (juce::translate (text));
}

bool FirmwareUpdateProgressWindow::ShouldCancel() const
{
    return threadShouldExit();
}

Clock& FirmwareUpdateProgressWindow::GetClock() const
{
    if (updateClock != nullptr)
        return *updateClock;
    kesKNetEngine* engine = adapter != nullptr ? adapter->GetEngine() : nullptr;
    if (engine == nullptr && busyAdapter != nullptr)
        engine = busyAdapter->GetEngine();
    return engine != nullptr ? engine->GetClock() : SystemClock::Instance();
}

void FirmwareUpdateProgressWindow::Wait (int milliseconds)
{
    // The bus master's clock: the device's restart is measured in the same
    // time as the update's own pauses.
    auto& clock = GetClock();
    const double end = clock.NowMs() + milliseconds;
    while (! threadShouldExit())
    {
        const double remaining = end - clock.NowMs();
        if (remaining <= 0.0)
            break;
        clock.SleepMs ((int) std::ceil (juce::jmin (remaining, (double) kWaitSliceMs)));
    }
}
