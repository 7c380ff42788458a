/*
 * Passes each call of a page on to the controller and returns its answer unchanged. The door keeps
 * nothing but the controller reference, so the rules on threads and order are those of the
 * controller's methods. Callbacks and by-value changes are moved along, not copied. The methods
 * can be const and still ask for changes, because const covers the door and not the object its
 * reference leads to. MainController is included here and not in the header, so a page that
 * includes the door sees only its declaration.
 */
#include "WindowDoor.h"

#include "controller/core/MainController.h"

// Asks the controller afresh each time: two calls may give different copies when the bus side
// published in between, so values that must agree should be read from one HeldView.
HeldView WindowDoor::View() const
{
    return controller.View();
}

// A page passes this id back as setupId in its requests, so that one asked for a setup since
// closed can be dropped instead of acting on the next setup.
int WindowDoor::CurrentSetupId() const noexcept
{
    return controller.CurrentSetupId();
}

bool WindowDoor::IsSetupLoaded() const noexcept
{
    return controller.IsSetupLoaded();
}

float WindowDoor::GetVolume() const noexcept
{
    return controller.GetVolume();
}

// May differ from GetVolume: a level sent with LevelFrom::keys or LevelFrom::program changes the
// level alone and is not kept as the user's.
float WindowDoor::GetUserLevel() const
{
    return controller.GetUserLevel();
}

bool WindowDoor::IsMuted() const noexcept
{
    return controller.IsMuted();
}

bool WindowDoor::IsDimmed() const noexcept
{
    return controller.IsDimmed();
}

bool WindowDoor::IsSubwooferBypassed() const noexcept
{
    return controller.IsSubwooferBypassed();
}

bool WindowDoor::IsCalibrationBypassed() const noexcept
{
    return controller.IsCalibrationBypassed();
}

bool WindowDoor::IsAdapterPresent() const noexcept
{
    return controller.IsAdapterPresent();
}

AdapterState WindowDoor::GetAdapterState() const
{
    return controller.GetAdapterState();
}

AdapterNews WindowDoor::GetAdapterNews() const noexcept
{
    return controller.GetAdapterNews();
}

int WindowDoor::GetRequestedGroupIndex() const
{
    return controller.GetRequestedGroupIndex();
}

bool WindowDoor::IsApplyingGroup() const
{
    return controller.IsApplyingGroup();
}

bool WindowDoor::IsSendingUserActions() const
{
    return controller.IsSendingUserActions();
}

bool WindowDoor::IsUserActionWaitingForCapture() const
{
    return controller.IsUserActionWaitingForCapture();
}

juce::String WindowDoor::GetCurrentSetupPath() const
{
    return controller.GetCurrentSetupPath();
}

juce::String WindowDoor::GetSetupFileName() const
{
    return controller.GetSetupFileName();
}

bool WindowDoor::HasImportedResults() const
{
    return controller.HasImportedResults();
}

juce::StringArray WindowDoor::GetImportedResultFiles() const
{
    return controller.GetImportedResultFiles();
}

const juce::String& WindowDoor::GetAppVersion() const noexcept
{
    return controller.GetAppVersion();
}

int WindowDoor::GetMeasuredGroupId() const noexcept
{
    return controller.GetMeasuredGroupId();
}

// The broadcaster belongs to the controller, so a page that adds itself as a listener has to
// remove itself before it is destroyed. The same goes for the four below.
juce::ChangeBroadcaster& WindowDoor::StateNews() const noexcept
{
    return controller.stateBroadcaster;
}

juce::ChangeBroadcaster& WindowDoor::KnobNews() const noexcept
{
    return controller.knobBroadcaster;
}

// Pages send on this one as well as listen, which a const door allows because the reference it
// returns is not const.
juce::ChangeBroadcaster& WindowDoor::FilterNews() const noexcept
{
    return controller.filterBroadcaster;
}

juce::ChangeBroadcaster& WindowDoor::GroupNews() const noexcept
{
    return controller.groupBroadcaster;
}

juce::ChangeBroadcaster& WindowDoor::VolumeNews() const noexcept
{
    return controller.volumeBroadcaster;
}

// How the switch ended is told by onDone and not by the returned bool: a later switch can still
// take this one's place after the call has returned.
bool WindowDoor::RequestGroup (int setupId, int n, GroupLevels levels, GroupDone onDone, bool inputsLast) const
{
    return controller.RequestGroup (setupId, n, levels, std::move (onDone), inputsLast);
}

// Unlike RequestGroup it takes no GroupLevels, and onDone has no default, so the caller has to
// pass one.
bool WindowDoor::ApplyGroupInBackground (int setupId, int n, std::function<void (bool applied)> onDone, bool inputsLast) const
{
    return controller.ApplyGroupInBackground (setupId, n, std::move (onDone), inputsLast);
}

// The same dB value has different effects by its source: -20 from LevelFrom::knob is held to the
// setup's maximum and kept as the user's level, while -20 from LevelFrom::keys is neither.
void WindowDoor::RequestLevel (int setupId, float dB, LevelFrom from, RequestDone onDone) const
{
    controller.RequestLevel (setupId, dB, from, std::move (onDone));
}

void WindowDoor::RequestMute (int setupId, bool mute, bool notify, RequestDone onDone) const
{
    controller.RequestMute (setupId, mute, notify, std::move (onDone));
}

void WindowDoor::RequestDim (int setupId, bool dim, RequestDone onDone) const
{
    controller.RequestDim (setupId, dim, std::move (onDone));
}

void WindowDoor::RequestSubwooferBypass (int setupId, bool bypass, RequestDone onDone) const
{
    controller.RequestSubwooferBypass (setupId, bypass, std::move (onDone));
}

void WindowDoor::RequestCalibrationBypass (int setupId, bool bypass, RequestDone onDone) const
{
    controller.RequestCalibrationBypass (setupId, bypass, std::move (onDone));
}

void WindowDoor::RequestStandby (int setupId, bool goToStandby, RequestDone onDone) const
{
    controller.RequestStandby (setupId, goToStandby, std::move (onDone));
}

void WindowDoor::RequestSetupChange (int setupId, SetupChange change, std::function<void (bool applied)> onDone) const
{
    controller.RequestSetupChange (setupId, std::move (change), std::move (onDone));
}

// The step runs later on the user-action thread, when the caller's frame may be gone, so its
// lambda must own or share what it captures, as AwaitedStep::Guard does. A page that waits passes
// the guarded step and calls Tell from onDone; without Tell, a step the queue dropped would leave
// Wait looping until the user cancels.
void WindowDoor::RequestSetupStep (int setupId, SetupStep step, std::function<void (bool done)> onDone) const
{
    controller.RequestSetupStep (setupId, std::move (step), std::move (onDone));
}

void WindowDoor::RequestBassManagement (int setupId, std::function<void (bool applied)> onDone) const
{
    controller.RequestBassManagement (setupId, std::move (onDone));
}

void WindowDoor::RequestResetNodeStates (int setupId, std::function<void (bool applied)> onDone) const
{
    controller.RequestResetNodeStates (setupId, std::move (onDone));
}

void WindowDoor::RequestFirmwareCheck (int setupId, const juce::String& uniqueName, std::function<void (int checkResult)> onDone) const
{
    controller.RequestFirmwareCheck (setupId, uniqueName, std::move (onDone));
}

// Takes the setup and group together, since a run is refused or made for both. A refusal shows in
// the returned state as Stage::refused, not through a callback, and letting go of that state does
// not stop the run.
std::shared_ptr<CalibrationRunState> WindowDoor::RequestCalibrationRun (GroupInForce seen, CalibrationRun run) const
{
    return controller.RequestCalibrationRun (seen, std::move (run));
}

void WindowDoor::MicrophonePlaced (int position) const
{
    controller.MicrophonePlaced (position);
}

void WindowDoor::SetStateDirty() const noexcept
{
    controller.SetStateDirty();
}

void WindowDoor::RequestWriteSetup (int setupId, const juce::String& path, bool duplicate, std::function<void (bool written)> onDone) const
{
    controller.RequestWriteSetup (setupId, path, duplicate, std::move (onDone));
}

void WindowDoor::RequestWriteSetupToItsFile (int setupId, std::function<void (bool written)> onDone) const
{
    controller.RequestWriteSetupToItsFile (setupId, std::move (onDone));
}

// Takes what RequestWriteSetup takes, but onDone also receives the reason and has no default.
void WindowDoor::RequestWriteSetupSayingWhy (int setupId, const juce::String& path, bool duplicate, std::function<void (bool written, const juce::String& why)> onDone) const
{
    controller.RequestWriteSetupSayingWhy (setupId, path, duplicate, std::move (onDone));
}

void WindowDoor::RequestWriteSetupBeforeQuit (int setupId, const juce::String& path, std::function<void (bool written, const juce::String& why)> onDone) const
{
    controller.RequestWriteSetupBeforeQuit (setupId, path, std::move (onDone));
}

void WindowDoor::ResumeAfterQuitCancelled() const
{
    controller.ResumeAfterQuitCancelled();
}

void WindowDoor::RequestAddGroup (int setupId, std::function<void (bool added)> onDone) const
{
    controller.RequestAddGroup (setupId, std::move (onDone));
}

void WindowDoor::RequestDuplicateGroup (int setupId, std::function<void (bool duplicated)> onDone) const
{
    controller.RequestDuplicateGroup (setupId, std::move (onDone));
}

// The group is named by its id, as for a rename, whereas adding and duplicating take the setup id
// alone.
void WindowDoor::RequestDeleteGroup (int setupId, int groupId, std::function<void (bool deleted)> onDone) const
{
    controller.RequestDeleteGroup (setupId, groupId, std::move (onDone));
}

// The result is an int because there are two refusals: kRenameNameTaken (-1) and
// kRenameNameRefused (-2). Both are non-zero, so testing it as a bool would take a refusal for
// success.
void WindowDoor::RequestRenameGroup (int setupId, int groupId, const juce::String& newName, std::function<void (int result, const juce::String& name)> onDone) const
{
    controller.RequestRenameGroup (setupId, groupId, newName, std::move (onDone));
}

// Both callbacks may be empty, and calling an empty std::function throws std::bad_function_call,
// so they have to be tested before they are called.
void WindowDoor::RequestOpenSetup (int setupId, const juce::String& path, std::function<void (bool opened)> onDone, std::function<bool()> bringFile) const
{
    controller.RequestOpenSetup (setupId, path, std::move (onDone), std::move (bringFile));
}

void WindowDoor::RequestNewSetup (int setupId, std::function<void (bool made)> onDone) const
{
    controller.RequestNewSetup (setupId, std::move (onDone));
}

// Has neither a setup id nor a callback, like the release and confirm requests below, so the page
// gets no answer from any of the three.
void WindowDoor::RequestHoldConfirmedSetup() const
{
    controller.RequestHoldConfirmedSetup();
}

void WindowDoor::RequestReleaseConfirmedSetup (bool confirmFirst) const
{
    controller.RequestReleaseConfirmedSetup (confirmFirst);
}

void WindowDoor::RequestConfirmSetupWork() const
{
    controller.RequestConfirmSetupWork();
}

void WindowDoor::RequestRestoreConfirmedSetup (std::function<void (bool restored)> onDone) const
{
    controller.RequestRestoreConfirmedSetup (std::move (onDone));
}

void WindowDoor::RequestWhetherChangedSinceConfirmed (std::function<void (bool changed)> onDone) const
{
    controller.RequestWhetherChangedSinceConfirmed (std::move (onDone));
}

// Answers by its return value and not by a callback, so the caller waits while the file is
// written.
bool WindowDoor::ZipSetup (const juce::String& target) const
{
    return controller.ZipSetup (target);
}

// Answers directly because it comes after the bus threads have stopped: a request queued for one
// of them would never run.
bool WindowDoor::EndWithConfirmedSetup (double deadlineMs, bool dropEdits) const
{
    return controller.EndWithConfirmedSetup (deadlineMs, dropEdits);
}

const ApplicationFolders& WindowDoor::GetFolders() const noexcept
{
    return controller.GetFolders();
}

juce::String WindowDoor::GetSetupFilesDir() const
{
    return controller.GetSetupFilesDir();
}

juce::String WindowDoor::GetDspDir() const
{
    return controller.GetDspDir();
}

juce::String WindowDoor::GroupFolderFor (const juce::String& groupName) const
{
    return controller.GroupFolderFor (groupName);
}

bool WindowDoor::GetRecentFile (int index, juce::String& path) const
{
    return controller.GetRecentFile (index, path);
}

// Hands out a reference, so a caller that needs the list as it stands now should copy it.
const juce::StringArray& WindowDoor::GetRecentFiles() const noexcept
{
    return controller.GetRecentFiles();
}

bool WindowDoor::ReadLastUsedSetup (juce::String& path) const
{
    return controller.ReadLastUsedSetup (path);
}

ControllerUi& WindowDoor::GetUi() const noexcept
{
    return controller.GetUi();
}

// A pointer, so a page tests it for null before use, as with GetCloud, GetCalibration and
// GetRemoteFeedback. GetUi, GetLoginState and GetClock return references and need no test.
juce::PropertySet* WindowDoor::GetSettings() const noexcept
{
    return controller.GetSettings();
}

CloudService* WindowDoor::GetCloud() const noexcept
{
    return controller.GetCloud();
}

// For callers that may come before a start-up has set the cloud's addresses; GetCloud gives no
// such assurance.
CloudService& WindowDoor::CloudInForce() const
{
    return controller.CloudInForce();
}

// The web requests run on the calling thread, so calling this on the message thread would freeze
// the window until they end.
void WindowDoor::LoadUserData() const
{
    controller.LoadUserData();
}

CalibrationHooks* WindowDoor::GetCalibration() const noexcept
{
    return controller.GetCalibration();
}

LoginState& WindowDoor::GetLoginState() const noexcept
{
    return controller.GetLoginState();
}

RemoteFeedback* WindowDoor::GetRemoteFeedback() const noexcept
{
    return controller.GetRemoteFeedback();
}

Clock& WindowDoor::GetClock() const noexcept
{
    return controller.GetClock();
}
