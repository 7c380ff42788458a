/*
 * Asks the user about a firmware update and runs it on a worker thread behind a progress window.
 * ConfirmAndLaunch requests a check of the loudspeaker, and its answer picks the question; after a
 * yes, the window is made around an update function and launched. The worker's run() calls that
 * function and stores the outcome, then threadComplete() tells the user and deletes the window.
 * Progress, status and cancelling pass between the update and the window through
 * FirmwareUpdateProgress.
 */
#include "FirmwareUpdateProgressWindow.h"
#include "NestedLoops.h"
#include "PopUpWindows.h"

#include "controller/core/GroupInForce.h"
#include "controller/window/WindowDoor.h"
#include "controller/changes/DeviceChanges.h"

namespace
{
    // The window as the follower of an update made on the bus side.
    class UpdateFollower final : public ControllerUi::Progress
    {
    public:
        explicit UpdateFollower (FirmwareUpdateProgress& w) : window (w) {}

        void SetProgress (double fraction) override { window.SetProgress (fraction); }
        void SetStatus (const juce::String& text) override { window.SetStatusMessage (text); }
        // Cancelling is polled: the run learns of it when it next asks here.
        bool ShouldExit() const override { return window.ShouldCancel(); }

    private:
        FirmwareUpdateProgress& window;
    };

    constexpr const char* kPreparingText = "Preparing...";
    constexpr const char* kUpdatingText = "Updating firmware!";
    // A JUCE progress bar shows a value outside 0 to 1 as activity without a known end.
    constexpr double kIndefiniteProgress = -1.0;
}

FirmwareUpdateProgressWindow::FirmwareUpdateProgressWindow (Update updateToRun)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel"), Utils::ProgramWindow()),
      update (std::move (updateToRun))
{
    setStatusMessage (juce::translate (kPreparingText));
}

FirmwareUpdateProgressWindow::~FirmwareUpdateProgressWindow()
{
    // Normally the worker ended long before. One still running is asked to
    // stop and waited for (never killed): the service's pause must not
    // outlive it.
    if (IsWorkerRunning())
    {
        signalThreadShouldExit();
        // The wait has no time limit and must happen in this destructor: `update` and `outcome`
        // are destroyed right after it, and run() uses both.
        while (IsWorkerRunning())
            juce::Thread::sleep (kWaitSliceMs);
    }
}

void FirmwareUpdateProgressWindow::Launch (std::unique_ptr<FirmwareUpdateProgressWindow> window, WindowDoor* owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    // From here the window owns itself, and threadComplete() deletes it.
    LaunchOwningItself (std::move (window), owner);
}

juce::String FirmwareUpdateProgressWindow::QuestionFor (int checkResult)
{
    // These texts are also the keys for translate(), the blank at the end included, so an edited
    // text no longer matches its translation.
    if (checkResult == DeviceChanges::kFirmwareUpdateAvailable)
        return "Firmware will be updated, are you sure? ";
    if (checkResult == DeviceChanges::kFirmwareUpToDate)
        return "Firmware already UP-TO-DATE, it will be redone, are you sure?";
    return {};
}

bool FirmwareUpdateProgressWindow::AskToUpdate (int checkResult)
{
    const auto question = QuestionFor (checkResult);
    // Any other check result has no question, and counts as a no without a box being shown.
    if (question.isEmpty())
        return false;
    const NestedLoops::Scope loop;
    // Without a callback the call blocks in a modal loop and returns the answer, true for "Yes".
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
    // The answer comes after this method has returned, so the lambda holds copies of the name and
    // of onLaunched.
    owner.RequestFirmwareCheck (owner.CurrentSetupId(), uniqueName, [c, uniqueName, onLaunched] (int checkResult)
    {
        const bool launched = AskAndLaunch (checkResult, [c, uniqueName]
        {
            return std::make_unique<FirmwareUpdateProgressWindow> (OnTheBusSide (*c, FirmwareRuns::OfLoudspeaker (uniqueName)));
        }, c);
        // The caller hears false both when the user declines and when the check result led to no
        // question.
        if (onLaunched != nullptr)
            onLaunched (launched);
    });
}

bool FirmwareUpdateProgressWindow::AskAndLaunch (int checkResult, const std::function<std::unique_ptr<FirmwareUpdateProgressWindow>()>& make,
                                                 WindowDoor* owner)
{
    if (! AskToUpdate (checkResult))
        return false;
    // The window is made only after a yes, so declining costs nothing and leaves nothing to
    // delete.
    Launch (make(), owner);
    return true;
}

FirmwareUpdateProgressWindow::Update FirmwareUpdateProgressWindow::OnTheBusSide (WindowDoor& door, FirmwareUpdateAsked asked)
{
    // The group is read from the view here, when the function is made, and not later on the
    // worker. The door is captured by reference and must outlive the update.
    const auto view = door.View();
    const auto seen = GroupInForce::SeenBy (*view);
    return [&door, seen, asked = std::move (asked)] (FirmwareUpdateProgress& progress)
    {
        const auto run = door.RequestCalibrationRun (seen, asked.run);
        UpdateFollower follower (progress);
        // The flag is read after Follow has returned, and success needs both: a run that ended
        // well and an update marked as taken.
        return run->Follow (follower) && asked.taken->load();
    };
}

//==============================================================================
void FirmwareUpdateProgressWindow::run()
{
    setStatusMessage (juce::translate (kUpdatingText));
    setProgress (kIndefiniteProgress);

    // An empty update function counts as a failure.
    const bool updated = update != nullptr && update (*this);
    // Stored before run() returns, so threadComplete() finds the final value.
    outcome = updated ? Outcome::completed : Outcome::failed;
    setProgress (1.0);
}

void FirmwareUpdateProgressWindow::threadComplete (bool userPressedCancel)
{
    // Cancelling is tested first, so the user reads "aborted" whatever outcome the worker stored.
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
    // Must stay the last statement, as no member may be touched after it. The message boxes above
    // are asynchronous and do not refer to this window.
    delete this;
}

//==============================================================================
void FirmwareUpdateProgressWindow::SetProgress (double fraction)
{
    setProgress (fraction);
}

// A text without a translation is shown as it came.
void FirmwareUpdateProgressWindow::SetStatusMessage (const juce::String& text)
{
    // The updaters below the window say each step in English.
    setStatusMessage (juce::translate (text));
}

bool FirmwareUpdateProgressWindow::ShouldCancel() const
{
    // The destructor raises this same flag, so an update that polls it also stops when the window
    // is destroyed.
    return threadShouldExit();
}
