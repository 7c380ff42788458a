#pragma once

#include "controller/cloud/CloudService.h"
#include "controller/cloud/LoginState.h"
#include "controller/core/AdapterState.h"
#include "controller/core/CalibrationHooks.h"
#include "controller/core/ControllerUi.h"
#include "controller/core/GroupInForce.h"
#include "controller/core/SetupChange.h"
#include "CalibrationRun.h"
#include "controller/remote/RemoteFeedback.h"
#include "controller/setupfiles/ApplicationFolders.h"
#include "controller/view/HeldView.h"
#include "UserRequestKinds.h"

#include "network/Clock.h"

#include <juce_events/juce_events.h>

#include <functional>

class MainController;

// The window's one way to the bus side. A page holds a door, never the
// controller: through it the page reads the published copy of the setup
// (View) and the few values it shows, asks for changes by requests that name
// the setup it saw and tell it whether they were made, and reaches the ui
// seam, the settings, the folders and the cloud. The live setup, its groups,
// loudspeakers and models, the adapter, the bus master and the controller
// lock cannot be named through it: the controller it leads to is only
// declared here, and only the bus side's own code opens it (BusSide.h,
// which no page includes).
//
// The controller owns its one door, which lives as long as it does and
// longer than every page; what makes a page hands it the controller, which
// gives its door.
class WindowDoor
{
public:

    // ---- what the window reads ----------------------------------------------------------------
    HeldView View() const;
    int CurrentSetupId() const noexcept;
    bool IsSetupLoaded() const noexcept;
    float GetVolume() const noexcept;
    float GetUserLevel() const;
    bool IsMuted() const noexcept;
    bool IsDimmed() const noexcept;
    bool IsSubwooferBypassed() const noexcept;
    bool IsCalibrationBypassed() const noexcept;
    bool IsAdapterPresent() const noexcept;
    AdapterState GetAdapterState() const;
    AdapterNews GetAdapterNews() const noexcept;
    int GetRequestedGroupIndex() const;
    bool IsApplyingGroup() const;
    bool IsSendingUserActions() const;
    bool IsUserActionWaitingForCapture() const;
    juce::String GetCurrentSetupPath() const;
    juce::String GetSetupFileName() const;
    juce::StringArray GetImportedResultFiles() const;
    // An import of a calibration's results was taken since the DSP folder
    // was last emptied (it may have taken no file).
    bool HasImportedResults() const;
    const juce::String& GetAppVersion() const noexcept;
    // The group this program measured last in the open setup (its id); 0
    // when none was.
    int GetMeasuredGroupId() const noexcept;

    // The controller's news, delivered on the message thread.
    juce::ChangeBroadcaster& StateNews() const noexcept;    // network or setup state changed
    juce::ChangeBroadcaster& KnobNews() const noexcept;     // volume or mute changed by a knob or the remote
    juce::ChangeBroadcaster& FilterNews() const noexcept;   // a filter was edited (sent by the pages)
    juce::ChangeBroadcaster& GroupNews() const noexcept;    // the active group changed
    juce::ChangeBroadcaster& VolumeNews() const noexcept;   // volume or mute changed by keys, MIDI or the potentiometer

    // ---- what the window asks of the loudspeakers ------------------------------------------
    bool RequestGroup (int setupId, int n, GroupLevels levels, GroupDone onDone = {}, bool inputsLast = false) const;
    bool ApplyGroupInBackground (int setupId, int n, std::function<void (bool applied)> onDone, bool inputsLast = false) const;
    void RequestLevel (int setupId, float dB, LevelFrom from, RequestDone onDone = {}) const;
    void RequestMute (int setupId, bool mute, bool notify, RequestDone onDone = {}) const;
    void RequestDim (int setupId, bool dim, RequestDone onDone = {}) const;
    void RequestSubwooferBypass (int setupId, bool bypass, RequestDone onDone = {}) const;
    void RequestCalibrationBypass (int setupId, bool bypass, RequestDone onDone = {}) const;
    void RequestStandby (int setupId, bool goToStandby, RequestDone onDone = {}) const;
    void RequestSetupChange (int setupId, SetupChange change, std::function<void (bool applied)> onDone = {}) const;
    void RequestSetupStep (int setupId, SetupStep step, std::function<void (bool done)> onDone = {}) const;
    void RequestBassManagement (int setupId, std::function<void (bool applied)> onDone = {}) const;
    void RequestResetNodeStates (int setupId, std::function<void (bool applied)> onDone = {}) const;
    void RequestFirmwareCheck (int setupId, const juce::String& uniqueName, std::function<void (int checkResult)> onDone) const;
    // A calibration run (made by CalibrationRuns) for the setup and group
    // the page saw: made on the bus side after what was asked before it, or
    // refused with a word (CalibrationRunner); the page follows it by the
    // state returned.
    std::shared_ptr<CalibrationRunState> RequestCalibrationRun (GroupInForce seen, CalibrationRun run) const;
    // The user has put the measurement microphone at a listening position.
    void MicrophonePlaced (int position) const;
    // The window shows a change the bus side has not published yet.
    void SetStateDirty() const noexcept;

    // ---- what the window asks of the setup as a whole ---------------------------------------
    void RequestWriteSetup (int setupId, const juce::String& path, bool duplicate, std::function<void (bool written)> onDone = {}) const;
    void RequestWriteSetupToItsFile (int setupId, std::function<void (bool written)> onDone = {}) const;
    void RequestWriteSetupSayingWhy (int setupId, const juce::String& path, bool duplicate,
                                     std::function<void (bool written, const juce::String& why)> onDone) const;
    void RequestWriteSetupBeforeQuit (int setupId, const juce::String& path,
                                      std::function<void (bool written, const juce::String& why)> onDone) const;
    void ResumeAfterQuitCancelled() const;
    void RequestAddGroup (int setupId, std::function<void (bool added)> onDone = {}) const;
    void RequestDuplicateGroup (int setupId, std::function<void (bool duplicated)> onDone = {}) const;
    void RequestDeleteGroup (int setupId, int groupId, std::function<void (bool deleted)> onDone = {}) const;
    void RequestRenameGroup (int setupId, int groupId, const juce::String& newName,
                             std::function<void (int result, const juce::String& name)> onDone) const;
    void RequestOpenSetup (int setupId, const juce::String& path, std::function<void (bool opened)> onDone = {},
                           std::function<bool()> bringFile = {}) const;
    void RequestNewSetup (int setupId, std::function<void (bool made)> onDone = {}) const;
    void RequestHoldConfirmedSetup() const;
    void RequestReleaseConfirmedSetup (bool confirmFirst) const;
    void RequestConfirmSetupWork() const;
    void RequestRestoreConfirmedSetup (std::function<void (bool restored)> onDone = {}) const;
    void RequestWhetherChangedSinceConfirmed (std::function<void (bool changed)> onDone) const;

    // A ZIP file of the setup file, its data folder and the program log
    // (MainController::ZipSetup); true when it was written.
    bool ZipSetup (const juce::String& target) const;
    // The program's end, once every bus thread has stopped: the setup the
    // user confirmed is written (MainController::EndWithConfirmedSetup).
    bool EndWithConfirmedSetup (double deadlineMs, bool dropEdits) const;

    // ---- files and folders ---------------------------------------------------------------------
    const ApplicationFolders& GetFolders() const noexcept;
    juce::String GetSetupFilesDir() const;
    juce::String GetDspDir() const;
    juce::String GroupFolderFor (const juce::String& groupName) const;
    bool GetRecentFile (int index, juce::String& path) const;
    const juce::StringArray& GetRecentFiles() const noexcept;
    bool ReadLastUsedSetup (juce::String& path) const;

    // ---- what the window talks to ------------------------------------------------------------
    ControllerUi& GetUi() const noexcept;
    juce::PropertySet* GetSettings() const noexcept;
    CloudService* GetCloud() const noexcept;
    // The cloud in force; its addresses are set first where no start-up set
    // them.
    CloudService& CloudInForce() const;
    // Looks the stored login up on the cloud (or registers the computer's
    // user as one not logged in). Blocks for the web requests: for a worker.
    void LoadUserData() const;
    CalibrationHooks* GetCalibration() const noexcept;
    LoginState& GetLoginState() const noexcept;
    RemoteFeedback* GetRemoteFeedback() const noexcept;
    Clock& GetClock() const noexcept;

private:
    friend class MainController;
    friend struct BusSide;
    explicit WindowDoor (MainController& c) noexcept : controller (c) {}
    MainController& controller;

    JUCE_DECLARE_NON_COPYABLE (WindowDoor)
};
