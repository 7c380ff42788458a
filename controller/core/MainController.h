#pragma once

#include "controller/setupfiles/ApplicationFolders.h"
#include "controller/cloud/CloudService.h"
#include "AdapterState.h"
#include "CalibrationHooks.h"
#include "ControllerLock.h"
#include "ControllerUi.h"
#include "GroupInForce.h"
#include "controller/cloud/LoginState.h"
#include "NetworkServiceThread.h"
#include "RequestReply.h"
#include "controller/setupfiles/RecentFiles.h"
#include "controller/remote/RemoteFeedback.h"
#include "SetupChange.h"
#include "SetupChangeWork.h"
#include "SetupSlot.h"
#include "SetupParts.h"
#include "UserActionQueue.h"
#include "controller/view/HeldView.h"
#include "controller/view/SetupViewPublisher.h"
#include "controller/window/UserRequestKinds.h"
#include "controller/window/WindowDoor.h"

#include "network/AdapterDevice.h"
#include "network/Clock.h"
#include "network/GuardedText.h"
#include "network/HidApi.h"
#include "network/KNetMessage.h"
#include "network/kesKNetEngine.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <map>
#include <vector>

// The one controller of the program. It owns the bus master with its USB
// link, the adapter model and the open setup, services the loudspeaker
// network every 100 ms, and carries out every system-wide operation: volume,
// mute, dim, the two bypasses, standby and the active group.
//
// Threads and locks. The network is serviced on a thread of its own (the
// pass waits on the bus: pings, time-outs, discovery); what the user asks of
// the loudspeakers goes out on the user-action thread, in order (Request...,
// RequestSetupChange); workers of progress windows run measurements, stores
// and cloud calls; the pages run on the message thread, which never waits
// for the bus. Three locks serialise the bus and are always taken in this
// order when nested: the controller lock (the setup, its groups, models and
// nodes), the bus-master lock (one request and its reply) and the USB link
// lock (one write and read). The controller lock is plain: the bus side's
// threads take it in turn, each for one step of bus requests at a time
// (ControllerLock), and the window's thread never takes it: the pages read
// the copy of the setup published after every change (View) and change
// anything by a request. A thread that holds the lock takes no second hold
// for a request's step (StepGuard), so the level may be sent from inside a
// held section.
//
// Notifications: five change broadcasters, delivered on the message thread.
class CalibrationRunner;
class FirmwareUpdateProgress;
class NodeWalk;
class SpeakerGroup;
class SpeakerNode;
class SystemSetup;

class MainController : public juce::Timer,
                       public juce::ChangeListener
{
public:
    static constexpr int kServicePeriodMs = 100;
    static constexpr int kPassesPerDiscovery = 5;

    // Levels the controller sends, dB.
    static constexpr float kSilenceDb = -130.0f;       // while settings change
    static constexpr float kMuteDb = -120.0f;          // mute, and anything at or below it
    static constexpr float kMaxVolumeDb = 0.0f;
    static constexpr double kDimDb = 20.0;
    static constexpr float kCalibrationBypassOffsetDb = -2.0f;

    // Pauses, ms.
    static constexpr int kInitialisePauseMs = 500;
    static constexpr int kAdapterLostPauseMs = 500;
    static constexpr int kNewSetupPauseMs = 300;
    static constexpr int kOpenSetupPauseMs = 200;
    static constexpr int kSilencePauseMs = 150;
    static constexpr int kSubwooferBypassSettleMs = 400;
    static constexpr int kStandbyPauseMs = 20;
    // Quitting waits this long for the service thread's last bus request
    // before it says so in the log.
    static constexpr int kServiceStopWaitMs = 5000;
    // Quitting sends what the user asked last for at most this long, well
    // inside the forced end's bound.
    static constexpr int kUserActionsAtEndMs = 2000;

    // The power request [FF 3A 03 code], sent four times.
    static constexpr uint8_t kPowerCommand = 0x3A;
    static constexpr uint8_t kPowerSelector = 0x03;
    static constexpr uint8_t kStandbyCodes[4] = { 0x02, 0x02, 0x00, 0x00 };
    static constexpr uint8_t kWakeUpCodes[4] = { 0x7F, 0x7F, 0x01, 0x01 };

    // What the controller talks through. The defaults are the program's:
    // the system hidapi, the system clock, the PowerMate, a 100 ms timer.
    struct Options
    {
        std::unique_ptr<HidApi> hid;                 // the adapter's USB side
        Clock* clock = nullptr;
        KnobFactory knobFactory;
        // true: the network service thread runs from Initialise on; false:
        // the caller drives the passes (timerCallback, ServiceNetwork).
        bool runServiceTimer = true;
        // Where the program's folders and the user's files lie; the user's
        // own folders unless a test gives a home of its own.
        ApplicationFolders::Locations folders = ApplicationFolders::Locations::ForUser();
        // The user settings ("lastUsedSetup", "OptimizerInstallDir",
        // "LoginID", "CloudBaseUrl"); not owned, may be null (nothing is
        // remembered then).
        juce::PropertySet* settings = nullptr;
        // Writes the user settings to disk at once. Called when the last
        // used setup changes, so that a crash right after a Save As or a
        // conversion cannot reopen (and convert again) the older file at the
        // next start. May be empty.
        std::function<void()> storeSettingsNow;
        // Start-up asks the cloud who the user is and fetches the correction
        // file of the microphone. Off by default, so that controllers made
        // for tests keep to the bus; the program turns it on.
        bool startupCloudCalls = false;
        // Initialise prepares the setup but keeps its bus requests and
        // pauses, the start-up cloud calls and the start of the service for
        // StartBehindWindow, so that a window can be shown first.
        bool startupBehindWindow = false;
        // Told when the user, asked by a calibration page, has put the
        // measurement microphone at a listening position (0 the primary
        // one, k the k-th optional one). A real microphone moves by the
        // user's hand; a simulated one is moved by this. May be empty.
        std::function<void (int position)> microphonePlaced;
        // The names the loudspeakers were given before they were found (a
        // simulated network's scenario), for the setups made from now on.
        // May be empty.
        LoudspeakerNames loudspeakerNames;
        // Makes the calibration side the controller owns (the microphone's
        // correction file, the cloud sessions' clean-ups), in Initialise once
        // the cloud addresses are set: CalibrationServices::Factory. Empty: no
        // correction file is fetched or read, and nothing is broken off.
        std::function<std::unique_ptr<CalibrationHooks> (MainController&)> calibrationFactory;
    };

    MainController();
    explicit MainController (Options options);
    ~MainController() override;

    // Creates the bus master, the adapter model and a new setup, then starts
    // the service. Called once, with the program's version text.
    void Initialise (const juce::String& version);

    // With startupBehindWindow: runs the start-up's bus requests with their
    // pauses, in their order, then the start-up cloud calls, then starts the
    // service, on a thread of its own; the caller goes on at once. Requests
    // pages make meanwhile follow the start-up's. Called once, after
    // Initialise.
    void StartBehindWindow();
    bool IsStartupFinished() const noexcept { return startupFinished.load(); }
    // Waits until the start-up behind the window has ended (tests).
    void WaitForStartup();

    // ---- network service ----------------------------------------------------------------

    // One service pass: adapter check and reconnect, adapter status, and on
    // every fifth pass discovery, binding of addresses to nodes and node
    // pings; then, when asked or when something changed, re-synchronisation
    // of the setup with the bus. Safe to call from any thread; passes never
    // overlap.
    void ServiceNetwork();
    // One pass, then the events of the USB knob and of the adapter's knob
    // and remote, all on the calling thread (for callers that drive the
    // passes themselves; the program's passes run on the service thread).
    void timerCallback() override;

    // The service thread: a pass every 100 ms, the knob and adapter events
    // after each on the message thread. Started by Initialise unless the
    // options say otherwise.
    void StartNetworkService();
    // Ends the service thread: the pass in progress sends no further request
    // and the thread is gone when this returns, whatever the adapter and the
    // loudspeakers do. Nothing is serviced afterwards; for quitting.
    void StopNetworkService();

    // The program is ending: everything that works for the controller is
    // asked to stop now, without waiting for it (the progress windows'
    // workers, a measurement capture, the start-up's cloud call). The ending
    // of cancelled cloud sessions is broken off, once each, and has returned
    // when this returns: a break-off ends a clean-up within tens of
    // milliseconds whatever the service does. Message thread, first thing of
    // the end.
    void BeginEnd();
    bool IsEnding() const noexcept { return ending.load(); }
    bool IsNetworkServiceRunning() const { return serviceThread != nullptr && serviceThread->IsRunning(); }

    // The knob and adapter events: volume steps, mute, group steps. On the
    // message thread.
    void HandlePendingEvents();
    // The adapter's potentiometer sets the system volume.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // Pushes every in-group model's settings to its loudspeaker, one node's
    // step at a time under the controller lock.
    void ApplySettingsToAllNodes();
    // Every loudspeaker drops its bus address; the address table is emptied.
    void ResetBus();

    // ---- system levels ----------------------------------------------------------------------
    //
    // A level takes one of two roads. What the window, the remote, the knob
    // and the keys ask goes out behind the window (RequestLevel, below).
    // SetLevelOnThisThread and the Set... below send on the calling thread
    // and wait for the bus: for the workers and the network's own side (a
    // measurement's silence, a search's levels, a group being applied); no
    // page calls them.

    // Sends the level for x dB: -120 dB when muted or at or below -120 dB,
    // 20 dB less when dimmed, 2 dB less while the calibration is bypassed on
    // a calibrated group. Applies no maximum; the setup does not keep it.
    void SetLevelOnThisThread (float dB);
    void SetMute (bool mute, bool notify);
    // Which group keeps a mute, dim or bypass: the active one, or, for what
    // the user asks, the one a group switch queued or under way is for.
    enum class GroupOfTheUser { active, requested };
    void SetDim (bool dim, GroupOfTheUser which = GroupOfTheUser::active);
    // which: as for the mute, what the user asked shows as asked while an
    // earlier one still goes out (requested: the state is not written).
    void SetCalibrationBypass (bool bypass, GroupOfTheUser which = GroupOfTheUser::active);
    void SetSubwooferBypass (bool bypass, GroupOfTheUser which = GroupOfTheUser::active);
    // The level the listener chose, as it plays when nothing silences the
    // system: with a wired potentiometer the level it is set to, otherwise
    // the setup's volume (or a level the setup keeps that was asked and is
    // not in it yet); at most the setup's maximum. Never a level the program
    // plays for a while (a new setup's silence, a measurement's level).
    // Read from published values on the caller's thread: the copy of the
    // setup, the level asked, the potentiometer's last report.
    float GetUserLevel() const;
    void SetSystemStandby (bool standby, GroupOfTheUser which = GroupOfTheUser::active);
    bool ShutDownIfAutomatic();
    bool WakeUpIfAutomatic();

    // Silences the system, makes group n (from 1) active, pushes its
    // settings and mute, and restores the level.
    void ActivateGroup (int n, bool notify);
    // Activates group n of the setup setupId (the one the page saw) and sends
    // it with its mute, dim and subwoofer bypass behind the window, after the
    // user's earlier actions (RequestGroup); onDone then runs on the message
    // thread (the remote's group and mute feedback are its to send), with
    // false when a later group switch superseded it or the setup is no
    // longer open. false (and nothing done) for a group that does not exist.
    // inputsLast: the group's inputs go out once more at the end, for
    // loudspeakers that stored another input.
    bool ApplyGroupInBackground (int setupId, int n, std::function<void (bool applied)> onDone, bool inputsLast = false);
    // A group switch or the restore after a stopped measurement is queued or
    // still sending.
    bool IsApplyingGroup() const { return userActions.IsApplyingSettings(); }

    // ---- the user's actions behind the window ----------------------------------------------
    //
    // What keys, the main page and the remote ask of the loudspeakers goes
    // out on the user-action thread (UserActionQueue), one after another in
    // the order asked: the message thread never waits for the bus. The
    // controller's state (IsMuted, IsDimmed, ...) shows the request at once.
    // An action that meets a measurement capture waits on that thread until
    // the capture ends and is sent then, once.

    // The group's mute and dim are always sent with it; its subwoofer bypass
    // (two pauses of the bus) as the group buttons send it, or only when it
    // differs from the one in force, as keys and the remote switch groups.
    using GroupLevels = ::GroupLevels;
    // Silences the system, makes group n active, pushes its settings and
    // levels and restores the level; then groupBroadcaster tells the pages
    // and, when given, onDone runs on the message thread. A switch asked
    // right after another supersedes it (UserActionQueue). Closes the
    // windows at once. false for a group that does not exist.
    // onDone (true) once the group is in force; onDone (false) when a later
    // switch took its place, another setup was opened first or the program
    // ends: the caller redoes what waited for it, or says why not.
    // setupId: the setup the caller saw (a copy's setupId; CurrentSetupId
    // for a key, which acts on what is open): a switch asked for another one
    // is dropped and onDone (false) says so.
    using GroupDone = ::GroupDone;
    bool RequestGroup (int setupId, int n, GroupLevels levels, GroupDone onDone = {}, bool inputsLast = false);
    // The group the latest group switch asked for, else the active one:
    // where the next step up or down starts.
    int GetRequestedGroupIndex() const;
    // Where a level comes from, and whether a request was made
    // (UserRequestKinds.h).
    using LevelFrom = ::LevelFrom;
    using RequestDone = ::RequestDone;
    // The system level, asked for the setup the caller saw (a copy's
    // setupId, or CurrentSetupId for a caller that reads no copy): GetVolume
    // shows it at once; a level asked while the one before it still waits
    // is sent in its place. Dropped when that setup is no longer open; the
    // remote and the pages are told as `from` says in either case. The
    // setup's maximum is the one its published copy shows.
    void RequestLevel (int setupId, float dB, LevelFrom from, RequestDone onDone = {});
    void RequestMute (bool mute, bool notify);
    void RequestDim (bool dim);
    void RequestSubwooferBypass (bool bypass);
    void RequestCalibrationBypass (bool bypass);
    void RequestStandby (bool goToStandby);
    // The same, asked for the setup the caller saw: setupId is the copy's
    // (SetupView::setupId); the forms above name the setup open when they
    // are asked (CurrentSetupId). A request for a setup that is no longer
    // open, when it is asked or when its turn comes, is dropped and changes
    // nothing; the state shown is the open setup's; onDone says which.
    void RequestMute (int setupId, bool mute, bool notify, RequestDone onDone = {});
    void RequestDim (int setupId, bool dim, RequestDone onDone = {});
    void RequestSubwooferBypass (int setupId, bool bypass, RequestDone onDone = {});
    void RequestCalibrationBypass (int setupId, bool bypass, RequestDone onDone = {});
    void RequestStandby (int setupId, bool goToStandby, RequestDone onDone = {});
    // The setup open now, as a copy names it (SetupView::setupId).
    int CurrentSetupId() const noexcept { return openSetupId.load(); }
    // Changes the open setup behind the window: what the loudspeakers play
    // (solo, mute, play all), a group's or a loudspeaker's settings, which
    // `change` sets and sends. It runs on the user-action thread, after what
    // was asked before, with the controller lock held as a request (lent to
    // the pages while it waits for the bus); then onDone (true) runs on the
    // message thread. When another setup was opened meanwhile, or the
    // program ends first, nothing is changed and onDone (false) says so.
    void RequestSetupChange (std::function<void (SystemSetup&)> change, std::function<void (bool applied)> onDone = {});
    // The same for a change a page asks of the setup it shows: setupId is
    // the one of the copy the page read (View().SetupId()). When that setup
    // is no longer open, or the change cannot be made (change.apply answers
    // false), onDone (false) says so.
    void RequestSetupChange (int setupId, SetupChange change, std::function<void (bool applied)> onDone = {});
    // A step that holds no lock while it runs (SetupStep), after what was
    // asked before, for the setup the page saw; setupId 0: whatever setup
    // is open (work on files that outlive it). onDone (what it answered),
    // false when the setup is no longer open.
    void RequestSetupStep (int setupId, SetupStep step, std::function<void (bool done)> onDone = {});
    // The active group's bass management sent again to every loudspeaker
    // (SystemSetup::ApplyBassManagement), as after a loudspeaker was placed
    // or taken out of the room.
    void RequestBassManagement (int setupId, std::function<void (bool applied)> onDone = {});
    // Every loudspeaker of the group back to normal play: its indicators as
    // nothing soloed or muted (SystemSetup::ResetNodeStates).
    void RequestResetNodeStates (int setupId, std::function<void (bool applied)> onDone = {});
    // An action is queued or being sent.
    bool IsSendingUserActions() const { return userActions.IsBusy(); }
    // An action is queued or being sent while a measurement capture holds
    // the bus: it goes out when the capture ends.
    bool IsUserActionWaitingForCapture() const;

    // ---- what the window reads -------------------------------------------------------------
    //
    // The window never reaches the live setup, its groups, loudspeakers and
    // models: the bus side publishes a copy of them after each change, and
    // the pages read the latest (stateBroadcaster tells them a new one is
    // there). Reading it waits for nothing the bus side holds.

    // The latest copy, held by the caller for as long as it reads it (a
    // temporary cannot be read through: HeldView); never null (one without
    // a setup before there is one).
    HeldView View() const { return HeldView (viewPublisher.Latest()); }
    // All a page may reach of the controller: what makes a page hands it
    // the controller, which gives its door.
    WindowDoor& Door() noexcept { return door; }
    operator WindowDoor&() noexcept { return door; }
    // A calibration run a page asks for (CalibrationRunner): made on the bus
    // side's run thread, for the setup and group the page saw, after what was
    // asked before it; what it reports and how it ends are published in the
    // state returned. Never waits.
    std::shared_ptr<CalibrationRunState> RequestCalibrationRun (GroupInForce seen, CalibrationRun run);
    // The run started last, under way or over (null before the first): for
    // the bus side and the tests that watch it.
    std::shared_ptr<CalibrationRunState> LastCalibrationRun() const;
    // Bus side: publishes a copy of the open setup as it stands now (taking
    // the controller lock unless the calling thread holds it), and tells the
    // pages when it differs from the last one. While a change of the whole
    // is under way (BeginViewChange), the settled copy from before it says
    // so instead.
    void PublishView();
    // Bus side: a group switch to toGroup (0: another change of the whole,
    // a new setup, loudspeakers being bound) is under way until the scope
    // ends; then the settled state after it is published.
    SetupViewChange BeginViewChange (int toGroup) { return SetupViewChange (viewPublisher, toGroup); }

    // ---- setup --------------------------------------------------------------------------------

    // Replaces the setup by a new one with one group.
    void NewSetup();
    // A setup given the version, the bus master, the adapter and the knob
    // factory, for a caller that fills it (a setup file) before ReplaceSetup.
    std::unique_ptr<SystemSetup> CreateSetup() const;
    // Puts the setup in place of the open one; the old one is destroyed.
    void ReplaceSetup (std::unique_ptr<SystemSetup> newSetup);
    // The bus side's look at the open setup and what it holds (groups,
    // models, nodes): the controller lock held for as long as the hold lives,
    // null without a setup. For the workers of the bus side only (a
    // measurement, a store, a calibration's results); the window's thread
    // never takes it (a thread rule), and a hold spans one step of bus
    // requests at most.
    class SetupHold
    {
    public:
        explicit SetupHold (MainController& c) : guard (c.deviceListMutex), setup (c.setup.get()) {}
        SystemSetup* get() const noexcept { return setup; }
        SystemSetup* operator->() const noexcept { return setup; }
        SystemSetup& operator*() const noexcept { return *setup; }
        explicit operator bool() const noexcept { return setup != nullptr; }
        SpeakerGroup* ActiveGroup() const noexcept;

    private:
        ControllerLock::StepGuard guard;
        SystemSetup* setup;
        JUCE_DECLARE_NON_COPYABLE (SetupHold)
    };
    SetupHold HoldSetup() { return SetupHold (*this); }

    // The open setup's nodes as a walk: a copy of the list taken under the
    // controller lock, the lock held around each node's step (NodeWalk).
    // Empty without a setup.
    NodeWalk Nodes();

    // ---- setup files (MainControllerSetupFiles.cpp) ----------------------------------------
    //
    // A setup file "Studio.kjv" has its data folder "_Studio" beside it, with
    // one sub-folder per group named after the group (calibration results).
    // A setup that fails to read never replaces the open one; a failed write
    // leaves the file on disk as it was; the recent list and the last used
    // setup follow only files that were written or read completely. Failures
    // are logged and shown through the ControllerUi.

    // Replaces the open setup by the file's setup when the file reads
    // completely; a setup of the previous generation is converted and saved
    // under the Setup Files folder (beside, never over, a setup of the same
    // name) and that copy becomes the open setup. False, changing nothing,
    // for a file that does not exist or does not read.
    bool OpenSetup (const juce::String& path);
    // Writes the open setup to the path (blanks around the file's name
    // removed), which then becomes the setup's path. duplicate: the data
    // folder of the current path is copied to the new one first (Save As).
    // False for an empty path, without a message; false with the old file
    // untouched when the write failed.
    bool WriteSetup (const juce::String& path, bool duplicate);
    // The window's way to write the setup: WriteSetup on the bus side,
    // after what was asked before (so what the user asked last is in the
    // file), for the setup the page saw (setupId, View().SetupId()); then
    // onDone (written) on the message thread. A setup no longer open is not
    // written: onDone (false).
    void RequestWriteSetup (int setupId, const juce::String& path, bool duplicate, std::function<void (bool written)> onDone = {});
    // The same for the open setup's own file, whose bytes writeFile puts in
    // place together with what must change with them (a calibration's
    // files, as one): its failure is the write's.
    using SetupFileWrite = std::function<juce::Result (const juce::File& target, const juce::MemoryBlock& content)>;
    bool WriteSetup (const juce::String& path, const SetupFileWrite& writeFile);
    // The same to the setup's own file as it is when the write's turn comes
    // (a Save As asked before it names another): nothing is written for a
    // setup without a file (onDone (false)).
    void RequestWriteSetupToItsFile (int setupId, std::function<void (bool written)> onDone = {});
    // The same for a caller that says a failure itself (the quit's one
    // question): no message is shown; onDone gets the reason.
    void RequestWriteSetupSayingWhy (int setupId, const juce::String& path, bool duplicate,
                                     std::function<void (bool written, const juce::String& why)> onDone);

    // File > Exit and the close button: the setup written to its file before
    // the quit, as RequestWriteSetupSayingWhy does, except that it never
    // waits for a walk: one under way (a group switch, a group added, a new
    // setup's reset) stops at its next step and what is queued runs out
    // without its requests, the group and levels asked kept in the file.
    // A setup another took the place of meanwhile was written as it was
    // left: onDone (true).
    void RequestWriteSetupBeforeQuit (int setupId, const juce::String& path,
                                      std::function<void (bool written, const juce::String& why)> onDone);
    // The user stays after all (the quit's write failed, then Cancel):
    // requests go out again, and a group switch the quit cut short is sent
    // again.
    void ResumeAfterQuitCancelled();

    // ---- the window's requests for the setup as a whole (MainControllerSetupFiles.cpp) ----
    //
    // What changes the setup as a whole, or replaces it, runs on the bus
    // side after what was asked before, for the setup the window saw
    // (setupId); onDone then runs on the message thread. Nothing of it
    // waits on the message thread.

    // Group Preset > Add: a copy of the active group without its calibration
    // becomes the new active group and is sent; every loudspeaker back to
    // normal play.
    void RequestAddGroup (int setupId, std::function<void (bool added)> onDone = {});
    // Group Preset > Duplicate, Delete: DuplicateGroup, DeleteGroup (the
    // group groupId must still be the active one), then the file written.
    // Delete puts the group after it in force and sends it; the copy says
    // that a change is under way until then.
    void RequestDuplicateGroup (int setupId, std::function<void (bool duplicated)> onDone = {});
    void RequestDeleteGroup (int setupId, int groupId, std::function<void (bool deleted)> onDone = {});
    // The group page's name for the group groupId (the active one):
    // RenameGroup's answer, and the name the group has then.
    void RequestRenameGroup (int setupId, int groupId, const juce::String& newName,
                             std::function<void (int result, const juce::String& name)> onDone);
    // File > Open (and its recent files, Import) and File > New. What was
    // asked before goes out first, within kUserActionsAtEndMs as at the end;
    // what could not go out (the group, mute, dim and bypass asked last) is
    // kept in the setup left, which is then written to its file (when it
    // has one). Then the file's setup is opened (a file that does not read
    // leaves the open one: onDone (false)), or a new one made, and the
    // system plays as the new setup keeps it (its group's mute, dim and
    // bypass; the level stays): the level the user chose in the setup left
    // (GetUserLevel, a wired potentiometer's), which the new setup then
    // keeps. A new setup is silent while it is built, and plays at that
    // level again when it is left.
    // bringFile (may be empty): runs on the bus side once the setup left is
    // written, before the file is read: it puts the file in place (Open
    // from Cloud's download, which may take the place of the setup left's
    // own file); false leaves the setup open as it is (onDone (false)).
    void RequestOpenSetup (int setupId, const juce::String& path, std::function<void (bool opened)> onDone = {},
                           std::function<bool()> bringFile = {});
    void RequestNewSetup (int setupId, std::function<void (bool made)> onDone = {});
    // A ZIP file (entries stored) of the setup file, its data folder and the
    // program log: target "Desktop" (<setup name>.zip on the desktop) or
    // "SetupDir" ("setup.zip" in the Setup Files folder). True when it was
    // written and exists.
    bool ZipSetup (const juce::String& target);

    // The open setup's file name, its folder, and the active group's data
    // folder (empty without a setup file, or when the group's name cannot be
    // a folder name).
    juce::String GetSetupFileName() const;
    juce::String GetCurrentSetupDir() const;
    juce::String GetGroupFolder() const;
    // The folder that holds the groups' folders ("_<setup name>" beside
    // the file); empty without a setup file.
    juce::String GetGroupsFolder() const;

    // The group operations that keep the data folders in step: delete the
    // active group with its folder (never with a single group), duplicate it
    // with a copy of its folder, copy its folder for a new name. RenameGroup
    // answers 0, kRenameNameTaken (another group has that name) or
    // kRenameNameRefused (the name cannot name a folder); on either refusal
    // newName is set back to the group's current name. The caller renames
    // the group itself.
    static constexpr int kRenameNameTaken = ::kRenameNameTaken;
    static constexpr int kRenameNameRefused = ::kRenameNameRefused;
    void DeleteGroup();
    void DuplicateGroup();
    int RenameGroup (juce::String& newName);

    // ---- what the user confirmed, while a page edits (MainControllerConfirmed.cpp) ----------
    //
    // A page that edits the open setup (layout, group, calibration pages)
    // changes it in memory and on the loudspeakers as the user works; only
    // its Confirm makes that the user's setup. Meanwhile what was confirmed
    // before is kept here, as the setup's text: every write of the file
    // writes it, so no unconfirmed value reaches the file, and every way
    // out other than the Confirm puts it back, in memory and on the
    // loudspeakers, without reading the file (which something else may have
    // written). A setup no file holds has nothing confirmed: its work is
    // kept or lost as a whole.

    // When an editing page is shown: what is open now is what was
    // confirmed. Nothing for a setup without a file, or when held already.
    void HoldConfirmedSetup();
    bool IsConfirmedSetupHeld() const;
    // The page's Confirm, or a result the user kept: what is open now is
    // confirmed (still held while the page goes on). Bus side.
    void ConfirmSetupWork();
    // The same from the window: after what was asked before, on the bus side.
    void RequestConfirmSetupWork();
    // The editing is over, confirmed: what is open is the user's setup.
    void ReleaseConfirmedSetup();
    // A choice that applies at once while a page edits (a Setup menu item,
    // a group's new name and folder): made in the confirmed setup too, so
    // that leaving the page keeps it. False when nothing is held.
    bool ChangeConfirmedSetup (const std::function<void (SystemSetup&)>& change);
    // The same steps in order with the requests, on the bus side: a page
    // shown holds what is open when the requests asked before it have run;
    // its Confirm or its end releases it after what it asked.
    void RequestHoldConfirmedSetup();
    void RequestReleaseConfirmedSetup (bool confirmFirst);
    // Every way out but the Confirm, behind the window: RestoreConfirmedSetup
    // (false) after what was asked before; onDone (restored).
    void RequestRestoreConfirmedSetup (std::function<void (bool restored)> onDone = {});
    // Whether a page changed the open setup since what is held was
    // confirmed (what the user asked meanwhile by keys, the remote, the knob
    // and the main page aside), asked on the bus side after what was asked
    // before; onDone (changed) on the message thread. False when nothing is
    // held.
    void RequestWhetherChangedSinceConfirmed (std::function<void (bool changed)> onDone);
    bool IsChangedSinceConfirmed();
    // The program's end, once the bus threads have stopped: the setup's file
    // is written first, with what is confirmed when a page edits (and what
    // the user asked meanwhile); then, when a page's edits were dropped, the
    // loudspeakers get the confirmed settings until deadlineMs (ms of the
    // system clock). A loudspeaker not reached by then gets them when the
    // program next starts. False when the file could not be written.
    // dropEdits: a page's unconfirmed edits are dropped (its Cancel's way);
    // false keeps what is open (a kept run), the file still written as above.
    bool EndWithConfirmedSetup (double deadlineMs, bool dropEdits);
    // Every way out but the Confirm: the confirmed setup is open again, with
    // what the user asked meanwhile by keys, the remote, the knob and the
    // main page (the level, the active group, each group's mute, dim and
    // bypass): only what the page edited goes back. The loudspeakers get its settings when the
    // service pass binds them again, or with sendNow at once (for a program
    // that quits). False, changing nothing, when nothing is held.
    bool RestoreConfirmedSetup (bool sendNow);

    // A group that is no longer the active one is put back as the block
    // (SpeakerGroup::WriteBlock) a page took of it before editing it: the
    // edits a page made to the group it no longer shows are dropped. False,
    // changing nothing, for the active group or a block that does not read.
    bool RestoreGroup (const SpeakerGroup* group, const juce::MemoryBlock& block);

    // Silences the system and returns every loudspeaker to its plain input
    // and the layout state, before a new setup. True.
    bool ResetNodesForNewSetup();
    // Every node to the unplaced position.
    void UnplaceAllNodes();
    // The first node whose barcode is exactly the text; null when none.
    SpeakerNode* FindNodeByBarcode (const juce::String& barcode) const;
    // The open setup has no file and holds work: a group defined on the
    // group page or added, or a loudspeaker placed in the layout.
    bool HasWorkWithoutFile();

    // ---- files kept for a Cancel (MainControllerExchange.cpp) -------------------------------
    //
    // Exchanging a loudspeaker (CalibrationFileExchange) rewrites calibration
    // files that a Cancel must give back: what the exchange of serials sa and
    // sb writes is kept here until Cancel gives it back or another exchange
    // of the same pair replaces it.

    // From here until EndKeepingFiles every file about to be written is kept
    // for the pair (its record starts empty).
    void BeginKeepingFiles (const juce::String& sa, const juce::String& sb);
    void EndKeepingFiles() noexcept { keptForCancel = nullptr; }
    // The file as it is now (or that it did not exist), once per record.
    void KeepForCancel (const juce::File& file);
    bool CopyKeepingForCancel (const juce::String& source, const juce::String& destination);
    // Every file kept for the pair back byte for byte, the files it made
    // removed, and the record forgotten: false when a file could not be
    // restored. Empty when nothing was kept for the pair.
    std::optional<bool> RestoreKeptFiles (const juce::String& sa, const juce::String& sb);
    // The data folder of a group of the open setup; empty when the setup has
    // no file or the name cannot name a folder.
    juce::String GroupFolderFor (const juce::String& groupName) const;

    // ---- what a calibration keeps between its steps -----------------------------------------
    //
    // The calibration roads live in controller/calibration/ (RoomResultImport,
    // CalibrationResultFiles, SybrelAlignment, OxLemCalibration, ...); the
    // controller keeps what must outlive one call of theirs.

    // The setup and group a calibration road works for (GroupInForce).
    using GroupInForce = ::GroupInForce;
    // Bus side: the group in force when it is the group groupId of the setup
    // setupId, as a page saw them; an empty one (logged, naming what was
    // refused) otherwise.
    GroupInForce TakeGroupInForce (int setupId, int groupId, const char* what);
    // The same for the group a page showed (seen), or, when the page named
    // none, the one the latest copy shows.
    GroupInForce TakeGroupInForce (GroupInForce seen, const char* what);
    // Bus side: the group is still the one in force, no switch since (logged
    // when it is not). The caller that changes the group holds the lock.
    bool IsStillInForce (const GroupInForce& group, const char* what);
    static GroupInForce SeenBy (const SetupView& view) noexcept { return GroupInForce::SeenBy (view); }

    // The group whose loudspeakers were measured last, when it is still one
    // of the setup's; else null. Bus side (the caller holds the controller
    // lock or works on the setup as a worker).
    SpeakerGroup* GetMeasuredGroup() const;
    // That group's id (SpeakerGroup::GetId); 0 when none was measured since
    // the setup was opened.
    int GetMeasuredGroupId() const noexcept { return measuredGroupId.load(); }
    // A group was measured since the setup was opened (it may be gone since).
    bool WasAnyGroupMeasured() const noexcept { return measuredGroupId.load() != 0; }

    static constexpr int kMeasurementTableSize = 100;

    // The halves of a pair being formed on a calibration grid (the phase
    // alignment's, the woofer-system calibration's), by unique name (empty:
    // none); looked up in the setup's nodes before use, as a new setup drops
    // them. Bus side: changed by the pair clicks' requests.
    struct PairSelection
    {
        juce::String main;
        juce::String partner;
    };
    PairSelection& GetPairSelection() noexcept { return pairSelection; }
    // Which positions of the node list the measurements so far took as a
    // mirror-image partner (the woofer-system configuration rewrites it).
    std::array<bool, kMeasurementTableSize>& GetMeasuredFlags() noexcept { return measuredFlags; }
    // What the last import applied (names in the DSP folder), for the copy
    // into the group's folder (CalibrationResultFiles); forgotten when a new
    // measurement clears the folder. Without an import since, what the DSP
    // folder holds is no calibration the user kept.
    void NoteImportedResults (const juce::StringArray& fileNames);
    void ForgetImportedResults();
    bool HasImportedResults() const;
    juce::StringArray GetImportedResultFiles() const;

    // ---- a loudspeaker's firmware (MainControllerFirmware.cpp) -------------------------------

    // Asks the loudspeaker uniqueName on the bus side whether its firmware
    // can be updated (FirmwareUpdaterGen2's check results); onDone on the
    // message thread. kCheckNoImage for a loudspeaker not in the setup.
    void RequestFirmwareCheck (int setupId, const juce::String& uniqueName, std::function<void (int checkResult)> onDone);
    // Updates the loudspeaker's firmware on the calling worker thread (a
    // progress window's), the network service paused until it has restarted
    // (FirmwareUpdateRun); false for a loudspeaker not in the open setup.
    bool UpdateLoudspeakerFirmware (const juce::String& uniqueName, FirmwareUpdateProgress& progress);

    // ---- storing the settings in the loudspeakers (MainControllerStore.cpp) ----------------

    // Runs the store on the calling worker thread with the service pass
    // paused; control's shouldCancel is asked before every step and its
    // onProgress told the share done (the controller lock is the node lock).
    // The system level is left at -130 dB for the caller to restore
    // (ApplyCurrentGroup). After a store that reached the loudspeakers,
    // storedSwitchOff counts the in-group loudspeakers whose stored-settings
    // switch is off.
    bool StoreToLoudspeakers (StoreReport& report, StoreControl control = {},
                              int* storedSwitchOff = nullptr);

    // ---- what a measurement keeps (MainControllerMeasurement.cpp) --------------------------
    //
    // The measurement road lives in controller/calibration/ (SpeakerMeasurement);
    // the controller keeps what outlives one measurement.

    // What a measurement run stopped in the middle of a capture still has
    // to send (its loudspeakers' settings and pictures back), done on a
    // thread of its own with a copy of the node list: the rest of the
    // stream is read off the wire first, and the stopped worker need not
    // wait for it. Not done once the program ends: the next start sends
    // every loudspeaker its settings.
    void FinishStoppedMeasurementLater (std::function<void (const NodeWalk& nodes)> work);
    // The user has put the microphone where a page asked: at the primary
    // listening position (0) or at optional position k.
    void MicrophonePlaced (int position);
    // The group a measurement is about to measure, by its id (0: none): the
    // optimisation's results go to it, whatever group is active when it ends.
    void NoteMeasuredGroup (int groupId) noexcept { measuredGroupId = groupId; }
    // Whether the measurement plays with the calibration bypassed and with
    // its crossover.
    void SetMeasureMode (bool bypass, bool crossover) noexcept
    {
        measureBypass = bypass;
        measureCrossover = crossover;
    }
    bool IsMeasuredAsPartner (int position) const noexcept;
    int GetMeasurementLevel (int position) const noexcept;
    // The level (dB, toward zero) each position of the node list was last
    // measured at by the woofer-system calibration.
    std::array<int, kMeasurementTableSize>& GetMeasurementLevels() noexcept { return measurementLevels; }
    bool GetMeasureBypass() const noexcept { return measureBypass.load(); }
    bool GetMeasureCrossover() const noexcept { return measureCrossover.load(); }

    // ---- application folders, recent files, last used setup (MainControllerFolders.cpp) ----

    // Creates the folder tree, writes "version.txt" and copies the local
    // optimisers into the DSP folder.
    void InitDirectories();
    // The small file operations of the calibration code (FileOperations).
    bool createDirectory (const juce::String& path);
    bool copyFile (const juce::String& source, const juce::String& destination);
    bool copyFileWithExtension (const juce::String& sourceFolder, const juce::String& destinationFolder,
                                const juce::String& pattern);
    bool deleteFilesWithExtension (const juce::String& folder, const juce::String& pattern);
    bool copyDirectory (const juce::String& source, const juce::String& destination);

    // The ten setup files used last (entry 0 the most recent), for the File menu.
    bool ReadRecentFiles();
    bool WriteRecentFiles();
    bool GetRecentFile (int index, juce::String& path) const;
    const juce::StringArray& GetRecentFiles() const noexcept { return recentFiles.GetAll(); }
    // The open setup's path becomes the most recent entry, and the list is written.
    void AddRecentFile();

    // The setup file named by the user setting "lastUsedSetup"; false when
    // none is named.
    bool ReadLastUsedSetup (juce::String& path) const;
    // The open setup's path becomes "lastUsedSetup" and the most recent file.
    bool StoreLastUsedSetup();
    // Reopens the last used setup with its stored volume (within its
    // maximum); IsSetupLoaded tells whether it did.
    void LoadLastUsedSetup();

    juce::String GetOlderSetupsDir() const;
    // The data folder of a setup file: "_" + its name without extension,
    // beside it. The path is replaced.
    static void GetSetupDataFolder (juce::String& path);

    const ApplicationFolders& GetFolders() const noexcept { return folders; }
    juce::String GetRootDir() const { return folders.GetRootDir().getFullPathName(); }
    juce::String GetSetupFilesDir() const { return folders.GetSetupFilesDir().getFullPathName(); }
    juce::String GetDspDir() const { return folders.GetDspDir().getFullPathName(); }
    juce::String GetSystemDir() const { return folders.GetSystemDir().getFullPathName(); }
    juce::String GetMicrophonesDir() const { return folders.GetMicrophonesDir().getFullPathName(); }
    juce::PropertySet* GetSettings() const noexcept { return settings; }

    // ---- state ----------------------------------------------------------------------------------

    kesKNetEngine* GetEngine() const noexcept { return engine.get(); }
    AdapterDevice* GetAdapter() const noexcept { return adapter.get(); }
    // What a page shows of the adapter and the bus master, and the adapter's
    // news to listen to: values, never the devices themselves.
    AdapterState GetAdapterState() const;
    AdapterNews GetAdapterNews() const noexcept;
    // Updates the adapter's own firmware on the calling worker thread (a
    // progress window's), the network service paused until the adapter has
    // restarted (FirmwareUpdateRun); false without an adapter.
    bool UpdateAdapterFirmware (FirmwareUpdateProgress& progress);
    // Writes the microphone's serial into the adapter on the calling worker
    // thread (a bus request); false when the adapter is offline or did not
    // take it.
    bool WriteMicrophoneSerial (const juce::String& serial);
    SystemSetup* GetSetup() const noexcept { return setup.get(); }
    SpeakerGroup* GetActiveGroup() const noexcept;
    Clock& GetClock() const noexcept { return clock; }
    // A pause of the calling thread, through the bus master while there is
    // one (it keeps the bus's timing), else the clock.
    void SleepMs (int ms)
    {
        if (engine != nullptr)
            engine->Pause (ms);
        else
            clock.SleepMs (ms);
    }
    ControllerLock& GetControllerLock() noexcept { return deviceListMutex; }

    float GetVolume() const noexcept { return volumeDb.load(); }
    float GetRequestedLevel() const noexcept { return requestedLevel.load(); }
    bool IsMuted() const noexcept { return muted.load(); }
    bool IsDimmed() const noexcept { return dimmed.load(); }
    bool IsSubwooferBypassed() const noexcept { return subwooferBypassed.load(); }
    bool IsCalibrationBypassed() const noexcept { return calibrationBypassed.load(); }
    bool IsStandby() const noexcept { return standby.load(); }
    int GetServiceTick() const noexcept { return serviceTick.load(); }

    bool IsRunning() const noexcept { return running.load(); }
    bool IsPollingEnabled() const noexcept { return pollingEnabled.load(); }
    // Cleared for the time of a measurement, which then owns the bus.
    // Turning it off also waits for a pass in progress to end its bus
    // traffic (it stops at its next step; a re-synchronisation under way is
    // finished first), except on the pass itself. For the worker that is to
    // own the bus; never with the controller lock held.
    void SetPollingEnabled (bool on);
    bool IsAdapterPresent() const noexcept { return adapterPresent.load(); }
    bool IsSetupLoaded() const noexcept { return setupLoaded.load(); }
    // Asks the next service pass to re-synchronise and announce the state.
    void SetStateDirty() noexcept { stateDirty.store (true); }
    bool IsStateDirty() const noexcept { return stateDirty.load(); }

    bool IsCloudCalibrated() const;
    void SetCloudCalibrated (bool on);

    const juce::String& GetAppVersion() const noexcept { return appVersion; }
    // Written by the bus side when a setup is written or opened, read by the pages.
    juce::String GetCurrentSetupPath() const { return currentSetupPath.Get(); }
    int GetReferenceLevelResult() const noexcept { return referenceLevelResult; }

    // ---- cloud account and microphone file ----------------------------------------------

    // The cloud addresses in force (environment, settings or production).
    void SetCloudUrls();
    // The cloud in force; its addresses are set first where no start-up set
    // them (Initialise does).
    CloudService& CloudInForce();
    // Looks the stored login id up on the cloud, or registers the logon user
    // as a user who is not logged in. Blocks for the web requests.
    void LoadUserData();
    // Fetches the correction file of the adapter's microphone when it is not
    // here yet (from the cloud, else from the desktop).
    void CheckMicCorrectionFile();
    // Sets the adapter model's sensitivity correction from the microphone's
    // local file; a missing or unusable file leaves it as it is.
    void ReadMicCorrection (const juce::String& serial);

    CloudService* GetCloud() const noexcept { return cloud.get(); }
    // The calibration's part (controller/calibration/CalibrationServices);
    // null before Initialise or without a calibrationFactory.
    CalibrationHooks* GetCalibration() const noexcept { return calibration.get(); }
    LoginState& GetLoginState() noexcept { return loginState; }

    // ---- what the controller talks to --------------------------------------------------------

    // The program's windows; without them the controller logs and answers No.
    void SetUi (ControllerUi* userInterface) noexcept;
    ControllerUi& GetUi() const noexcept { return *ui; }
    // MIDI feedback; none by default.
    void SetRemoteFeedback (RemoteFeedback* feedbackToUse) noexcept { feedback = feedbackToUse; }
    // For pages that change the level themselves; null without MIDI.
    RemoteFeedback* GetRemoteFeedback() const noexcept { return feedback; }
    // Hears the serial of the adapter's microphone each time the adapter is
    // found again (on the service pass, under the controller lock: it must not
    // call back into the controller's locked operations).
    void SetMicrophoneSerialHandler (std::function<void (const juce::String& serial)> handler);


    juce::ChangeBroadcaster stateBroadcaster;    // network or setup state changed
    juce::ChangeBroadcaster knobBroadcaster;     // volume or mute changed by a knob or the remote
    juce::ChangeBroadcaster filterBroadcaster;   // a filter was edited (sent by the pages)
    juce::ChangeBroadcaster groupBroadcaster;    // the active group changed
    juce::ChangeBroadcaster volumeBroadcaster;   // volume or mute changed by keys, MIDI or the potentiometer

private:
    bool WriteSetup (const juce::String& path, bool duplicate, const SetupFileWrite& writeFile);

    struct AdapterEvents
    {
        int muteToggles = 0;
        int volumeSteps = 0;
        int groupStep = 0;
    };

    class PassSection;
    class CurrentPass;
    bool ServiceMayRun() const;
    bool PassStillCurrent (int generation) const;
    void PausePass (int milliseconds);
    static bool AtRequestBoundary();
    bool BeforePassRequest();
    void TakeNodesOffline();
    bool BindAddressesToNodes (bool& changed, int generation);
    // Binds the loudspeakers the bus found and sends them their settings,
    // one a step, while stillCurrent (asked in each step) holds. With sent
    // (the setup the loudspeakers were sent last, which bound replaces),
    // only what differs from it goes out (SystemSetup::SendBackOver).
    void Resynchronise (SystemSetup& bound, const std::function<bool()>& stillCurrent, SystemSetup* sent = nullptr);
    void BroadcastBypassState (KNetMessage& message);
    void SendCalibrationBypassToNodes (SystemSetup& bound);
    bool ApplyVolumeStep (int steps);
    void HandleKnob();
    void HandleAdapterEvents();
    // The pass, controller lock held: the events the adapter's status just
    // gave go into the mailbox, for the follow-up.
    void PostAdapterEvents();
    // The follow-up: what the passes posted since it last looked, taken
    // without the controller lock.
    AdapterEvents TakeAdapterEvents();
    void RunStartupSteps();
    juce::File GetRecentFilesFile() const;
    juce::String NewPathForConvertedSetup() const;
    void ReportFailure (const juce::String& text);

    std::unique_ptr<HidApi> hidForEngine;
    Clock& clock;
    KnobFactory knobFactory;
    LoudspeakerNames loudspeakerNames;
    bool runServiceTimer = true;
    juce::PropertySet* const settings;
    const std::function<void()> storeSettingsNow;
    const std::function<void (int)> microphonePlaced;
    const bool startupCloudCalls;
    const bool startupBehindWindow;
    std::thread startupThread;
    std::mutex startupJoinMutex;
    UserActionQueue userActions;
    // RequestGroup without closing the windows.
    bool PostGroup (int setupId, int n, GroupLevels levels, GroupDone onDone, bool inputsLast);
    // On the user-action thread: until no capture holds the bus. False when
    // asked to stop first (the action is then not sent; only on quitting
    // or for a superseded group switch).
    bool WaitWhileCaptureRuns (const UserActionQueue::StopAsked& stopAsked) const;
    // Sends the level for x dB as SetLevelOnThisThread does, leaving the
    // volume the user asked for as it is (a later request may have changed it).
    void SendLevel (float x);
    // False once the controller is gone: a finished group switch's onDone,
    // posted to the message thread, then does nothing.
    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    // The request asked for setupId may go out: that setup is the open one.
    // Logs what is dropped otherwise.
    bool IsOpenSetup (int setupId, const char* what) const;
    // A level the setup keeps, asked and not yet in it (the level requests
    // supersede each other in the queue): put into the setup it was asked
    // for by whichever level request runs next, at the end, or before the
    // setup is written or left.
    struct AskedSetupVolume
    {
        bool pending = false;
        float dB = 0.0f;
        int setupId = 0;
    };
    mutable std::mutex askedSetupVolumeLock;
    AskedSetupVolume askedSetupVolume;
    void KeepAskedSetupVolume();
    // The level behind the window, kept by the setup or not: RequestLevel's
    // road, and the confirmed setup's level heard again.
    // inOrder: after what was asked before it (a level the program plays
    // as one step of a page's sequence), not on the urgent lane.
    void PostLevel (int setupId, float dB, bool keep, bool inOrder, RequestDone onDone = {});
    // After another setup was opened: the system plays as it keeps its
    // active group (mute, dim, bypass), whatever the one left did.
    void PlayAsOpenedSetupKeepsIt();
    // The level the user chose in the setup left (GetUserLevel) goes on in
    // the setup now open, which keeps it within its maximum (the level
    // returned): a program's own level of the setup left (a new setup's
    // silence) never reaches it.
    float KeepUsersLevelInNewSetup (float usersLevel);
    // On the calling thread, bus requests stop being sent once the system
    // clock passes deadlineMs (0: no bound); for the end's last sends.
    static void BoundRequestsOnThisThread (double deadlineMs);
    // Returns false when stopAsked stopped it before the end.
    // generation: the setup the switch was asked for; another one is left alone.
    bool ApplyGroupOnThisThread (int n, bool inputsLast, GroupLevels levels, const UserActionQueue::StopAsked& stopAsked,
                                 int generation);
    void StopGroupApply();
    // At the end, for what the queue could not send: the group, mute, dim
    // and bypass the user asked for, in the setup the file is written from.
    void KeepAskedStateInSetup (int askedGroup);
    // A group switch of the setup bound, each loudspeaker a step of its own
    // (the controller lock not held). False when stopAsked stopped it
    // before the end.
    bool ActivateGroupSteps (SystemSetup& bound, int n, const UserActionQueue::StopAsked& stopAsked);
    bool ApplySettingsToAllNodes (const UserActionQueue::StopAsked& stopAsked);
    bool ApplySettingsToAllNodes (SystemSetup& bound, const UserActionQueue::StopAsked& stopAsked);
    // SetMute without the remote's feedback.
    void ApplyMute (bool mute, GroupOfTheUser which = GroupOfTheUser::active);
    SpeakerGroup* GroupOf (SystemSetup& bound, GroupOfTheUser which) const;
    // What the user must hear at once (mute, dim, the level, standby, the
    // bypasses), for the setup setupId: sent on the urgent lane, between two
    // steps of whatever walk runs.
    // onDone (sent), on the message thread: false when it was dropped.
    // afterCapture: the action waits for a measurement capture holding the
    // bus (the level does not: the bus master sends it after the capture).
    bool PostUrgent (int setupId, const char* what, UserActionQueue::Kind kind, std::function<void()> send,
                     RequestDone onDone = {}, bool afterCapture = true);
    // A request of the window on the ordinary lane (kind, target): the
    // reply made, the work run on the user-action thread, the caller told
    // what the work returns, or notDone when the work was dropped before it
    // ran or never queued (the queue stopped: false is returned then).
    // Defined in MainControllerRequest.h.
    template <typename Work, typename... Values>
    bool PostRequest (UserActionQueue::Kind kind, std::function<void (Values...)> onDone, Work work,
                      typename RequestReply<Values...>::Told notDone = {}, int target = 0);
    // The same for a request that replaces the open setup (File > Open,
    // File > New): posted after what was asked before it, within
    // kUserActionsAtEndMs; the work hears whether any of that was cut short.
    bool PostSetupReplacement (std::function<void (bool)> onDone, std::function<bool (bool cutShort)> work);
    // On the window's thread: whether setupId is the open setup. When it is
    // not, the request is dropped and onDone told false, as it would be
    // when its turn came.
    bool IsOpenSetupElseTellFalse (int setupId, const char* what, RequestDone& onDone);
    void StopStartup();
    std::atomic<bool> startupStopping { false };
    // The group of a switch the quit's write cut short (0: none), sent again
    // when the user stays.
    int groupCutByQuit = 0;
    // The group of a switch the end cut short (0: none): kept in the setup.
    std::atomic<int> groupCutAtEnd { 0 };
    std::atomic<bool> startupFinished { true };

    std::unique_ptr<CloudService> cloud;
    std::atomic<bool> ending { false };
    LoginState loginState;
    const std::function<std::unique_ptr<CalibrationHooks> (MainController&)> calibrationFactory;
    std::unique_ptr<CalibrationHooks> calibration;

    // The confirmed setup's text while a page edits; see HoldConfirmedSetup.
    mutable std::mutex confirmedLock;
    std::optional<juce::MemoryBlock> confirmedSetup;
    // The confirmed text with the level, group, mute, dim and bypasses the
    // user asked meanwhile (which it then keeps); none when none is held.
    std::optional<juce::MemoryBlock> ConfirmedTextWithAskedState();
    // The confirmed setup, read from that text, no longer held; null when
    // none was held or it does not read.
    std::unique_ptr<SystemSetup> TakeConfirmedSetupBack();
    // Binds the loudspeakers to the open setup and sends them its settings
    // at once (no service pass follows at the end); with sent, the setup
    // they were sent last, only what differs from it.
    void SendConfirmedSetup (SystemSetup* sent = nullptr);

    std::unique_ptr<kesKNetEngine> engine;
    SetupSlot setup;
    SetupViewPublisher viewPublisher;
    // Setups replaced off the message thread, destroyed there once the
    // pages have let go of them.
    std::mutex retiredLock;
    std::vector<std::shared_ptr<SystemSetup>> retiredSetups;
    void RetireSetup (std::shared_ptr<SystemSetup> old);
    PairSelection pairSelection;
    juce::StringArray importedResultFiles;
    bool resultsImported = false;
    juce::CriticalSection importedResultFilesLock;   // imports run on workers
    // What an exchange wrote, kept until Cancel gives it back or another
    // exchange of the same pair replaces it.
    struct KeptFile
    {
        juce::File file;
        bool existed = false;
        juce::MemoryBlock bytes;
    };
    std::map<std::pair<juce::String, juce::String>, std::vector<KeptFile>> exchangeKeptFiles;
    std::vector<KeptFile>* keptForCancel = nullptr;
    // The id of the group of the last measurement (0: none); looked up in
    // the setup's groups before use. Written by the measurement's worker.
    std::atomic<int> measuredGroupId { 0 };
    std::unique_ptr<AdapterDevice> adapter;
    std::unique_ptr<KNetMessage> busMessage;
    ControllerLock deviceListMutex;
    // The adapter's events on their way from the pass to its follow-up on
    // the message thread, which must not wait for the controller lock.
    std::mutex adapterEventsLock;
    AdapterEvents adapterEventsPosted;
    // One pass at a time: the service thread's, or a worker's.
    std::mutex passMutex;
    std::atomic<std::thread::id> passThread {};
    // Counts replaced setups: a pass that let go of the lock checks that its
    // setup is still the open one.
    std::atomic<int> setupGeneration { 0 };
    // The setup the user has open, as requests name it (SetupView::setupId):
    // changed when a setup is opened or made anew, not when what was
    // confirmed is put back in place of a page's edits, which leaves the
    // user's setup open.
    std::atomic<int> openSetupId { 0 };
    // ReplaceSetup for what was confirmed of the same setup: requests asked
    // for it stay, and its groups keep their ids.
    void PutBackSameSetup (std::unique_ptr<SystemSetup> confirmed);
    std::atomic<bool> replacingSameSetup { false };
    // A setup is about to be replaced, or the program quits: the pass in
    // progress sends no further request.
    std::atomic<bool> abandonPass { false };
    std::atomic<bool> serviceStopping { false };
    std::unique_ptr<NetworkServiceThread> serviceThread;

    HeadlessControllerUi headlessUi;
    ControllerUi* ui = &headlessUi;
    RemoteFeedback* feedback = nullptr;
    std::function<void (const juce::String&)> microphoneSerialHandler;

    ApplicationFolders folders;
    RecentFiles recentFiles;

    std::atomic<bool> stateDirty { false };
    std::atomic<bool> running { false };
    std::atomic<bool> pollingEnabled { false };
    std::atomic<bool> adapterPresent { false };
    std::atomic<bool> setupLoaded { false };
    juce::String appVersion;
    GuardedText currentSetupPath;
    int referenceLevelResult = 0;

    std::atomic<float> volumeDb { 0.0f };
    std::atomic<float> requestedLevel { 0.0f };
    std::atomic<bool> muted { false };
    std::atomic<bool> dimmed { false };
    std::atomic<bool> subwooferBypassed { false };
    std::atomic<bool> calibrationBypassed { false };
    // Whether the active group is calibrated, kept by the bus side at every
    // copy it publishes and every group it activates: the level is sent
    // without the controller lock.
    std::atomic<bool> activeGroupCalibrated { false };
    // Counts the group switches of the open setup (and the setups put in
    // place): a calibration road that sees it move worked across a switch.
    std::atomic<int> groupSwitches { 0 };
    // Bus side, the lock held or taken: GetUserLevel from the live setup,
    // which may be ahead of the copy published.
    float UserLevelOfOpenSetup();
    void NoteActiveGroupCalibrated (const SystemSetup& bound);
    std::atomic<bool> standby { false };
    std::atomic<int> serviceTick { 0 };

    std::atomic<bool> measureBypass { false };
    std::atomic<bool> measureCrossover { false };
    std::array<int, kMeasurementTableSize> measurementLevels {};
    std::array<bool, kMeasurementTableSize> measuredFlags {};

    WindowDoor door { *this };
    // Last: its run, which uses all of the above, ends first.
    std::unique_ptr<CalibrationRunner> calibrationRuns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainController)
};
