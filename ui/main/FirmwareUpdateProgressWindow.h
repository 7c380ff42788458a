#pragma once

#include "controller/core/FirmwareRuns.h"
#include "network/FirmwareUpdateProgress.h"
#include "ui/main/WorkerProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class WindowDoor;

// A firmware update of one loudspeaker or of the TQX Adapter, followed on the
// worker thread of a modal progress window. The bus side does the work, the
// network service paused until the device has restarted, and reports
// through this window. The window tells the user the outcome: completed,
// failed or aborted.
//
// The window owns itself: Launch hands it over, and it deletes itself once
// the worker has ended and the outcome is on the screen.
class FirmwareUpdateProgressWindow final : public WorkerProgressWindow,
                                           private FirmwareUpdateProgress
{
public:
    // How often the window's end looks whether a worker still running has
    // stopped.
    static constexpr int kWaitSliceMs = 50;

    static constexpr const char* kTitle = "Firmware update";

    enum class Outcome { pending, completed, failed };

    // update runs on the worker and says whether the device took its image:
    // for the program, one that follows an update made on the bus side
    // (OnTheBusSide).
    using Update = std::function<bool (FirmwareUpdateProgress& progress)>;
    explicit FirmwareUpdateProgressWindow (Update update);

    // The update asked of the bus side for the group the page shows now
    // (FirmwareRuns), followed by the window's worker: its progress and
    // status shown, the user's Cancel passed on. A refused update (another
    // run under way, the group no longer in force) is told as failed.
    static Update OnTheBusSide (WindowDoor& door, FirmwareUpdateAsked asked);
    ~FirmwareUpdateProgressWindow() override;

    // Starts the worker with the window on the screen; the window owns itself
    // from here on, and ends with owner, the controller the loudspeaker and
    // the adapter belong to (null: none). Message thread only.
    static void Launch (std::unique_ptr<FirmwareUpdateProgressWindow> window, WindowDoor* owner = nullptr);

    // Asks the loudspeaker behind the window whether its firmware can be
    // updated, then the user whether to update it, and on "Yes" launches a
    // window for it. Nothing is asked when its firmware cannot be updated.
    // onLaunched (true) once an update was started, (false) when none was.
    static void ConfirmAndLaunch (WindowDoor& owner, const juce::String& uniqueName,
                                  std::function<void (bool launched)> onLaunched = {});
    // Asks for a check's result and, on "Yes", launches the window make
    // builds (owned by itself, ending with owner). True when launched.
    static bool AskAndLaunch (int checkResult, const std::function<std::unique_ptr<FirmwareUpdateProgressWindow>()>& make,
                              WindowDoor* owner = nullptr);

    // The question before an update for a firmware check result (1 update
    // available, 0 up to date); empty when there is nothing to ask.
    static juce::String QuestionFor (int checkResult);
    // Asks it in a modal box; true when the user answered "Yes". False
    // without a box when there is no question for the result.
    static bool AskToUpdate (int checkResult);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    // FirmwareUpdateProgress, called by the updaters on the worker thread.
    void SetProgress (double fraction) override;
    void SetStatusMessage (const juce::String& text) override;
    bool ShouldCancel() const override;

    Update update;
    std::atomic<Outcome> outcome { Outcome::pending };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateProgressWindow)
};
