#include "MainController.h"
#include "CalibrationRunner.h"
#include "NodeLookup.h"
#include "PollingPause.h"

#include "network/KNetCommandBuilder.h"
#include "network/KNetFrame.h"
#include "network/ThreadRules.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>
#include "controller/core/SystemSetup.h"

namespace
{
    constexpr const char* kQJSubwooferModel = "QJK235A";

    bool IsQJMonitor (const SpeakerNode& node)
    {
        return node.GetModel() == SpeakerNode::kQJMonitorModel;
    }

    void TakeOffline (SpeakerNode& node)
    {
        node.SetAddress (SpeakerNode::kNoAddress);
        node.SetOnline (false);
    }
}

void MainController::TakeNodesOffline()
{
    if (setup == nullptr)
        return;
    for (auto node : setup->Nodes())
        TakeOffline (*node);
}

// ---- the pass's context --------------------------------------------------------------------

namespace
{
    // The controller whose pass runs on this thread, for the request gate.
    thread_local MainController* passOnThisThread = nullptr;
    // The end's last sends stop at this time (system clock, ms; 0: none).
    thread_local double requestsEndAtMs = 0.0;
}

void MainController::BoundRequestsOnThisThread (double deadlineMs)
{
    requestsEndAtMs = deadlineMs;
}

// Marks the calling thread as running the pass, for the request gate.
class MainController::CurrentPass
{
public:
    explicit CurrentPass (MainController& c) : previous (passOnThisThread)
    {
        passOnThisThread = &c;
        c.passThread = std::this_thread::get_id();
    }
    ~CurrentPass()
    {
        passOnThisThread->passThread = std::thread::id();
        passOnThisThread = previous;
    }

private:
    MainController* previous;
    JUCE_DECLARE_NON_COPYABLE (CurrentPass)
};

// The controller lock held by the pass for one of its steps.
class MainController::PassSection
{
public:
    explicit PassSection (MainController& c) : controller (c) { controller.deviceListMutex.lock(); }
    ~PassSection() { Release(); }

    void Release()
    {
        if (! held)
            return;
        held = false;
        controller.deviceListMutex.unlock();
    }

private:
    MainController& controller;
    bool held = true;
    JUCE_DECLARE_NON_COPYABLE (PassSection)
};

bool MainController::AtRequestBoundary()
{
    if (requestsEndAtMs > 0.0 && juce::Time::getMillisecondCounterHiRes() >= requestsEndAtMs)
        return false;
    // A walk of the user-action thread that was asked to stop (superseded,
    // cut short by a new setup or by the end) sends nothing more: it runs
    // out at once, its memory work done.
    if (UserActionQueue::StopAskedOnThisThread())
        return false;
    auto* controller = passOnThisThread;
    return controller == nullptr || controller->BeforePassRequest();
}

bool MainController::BeforePassRequest()
{
    // A pass whose setup is going, or a program that quits, has nothing
    // left to say to the bus: it runs out without waiting for replies.
    return ! (abandonPass || serviceStopping);
}

bool MainController::ServiceMayRun() const
{
    return running && pollingEnabled && ! serviceStopping && adapter != nullptr && ! adapter->IsBusy();
}

bool MainController::PassStillCurrent (int generation) const
{
    // Whether the pass goes on once the setup is being replaced is the
    // business of its own checks of running; a replaced setup ends it.
    return setupGeneration == generation && pollingEnabled && ! serviceStopping && ! abandonPass
           && ! adapter->IsBusy();
}

void MainController::PausePass (int milliseconds)
{
    if (serviceThread != nullptr && serviceThread->IsCurrentThread())
    {
        // The pause ends early when the program quits.
        for (int left = milliseconds; left > 0 && ! serviceStopping; left -= 20)
            SleepMs (std::min (left, 20));
        return;
    }
    SleepMs (milliseconds);
}

void MainController::SetPollingEnabled (bool on)
{
    pollingEnabled.store (on);
    if (on || passThread.load() == std::this_thread::get_id())
        return;
    // The caller is to own the bus: a pass in progress ends at its next step.
    std::lock_guard<std::mutex> g (passMutex);
}

// ---- the pass -------------------------------------------------------------------------------

void MainController::ServiceNetwork()
{
    if (! ServiceMayRun() || engine == nullptr)
        return;

    std::lock_guard<std::mutex> onePass (passMutex);
    if (! ServiceMayRun())
        return;
    CurrentPass current (*this);
    // The pass lets go of the lock between its steps: the setup it began
    // with stays alive until it ends, whoever replaces it meanwhile (the
    // steps then see that it is no longer current).
    const auto keep = setup.Share();

    bool changed = false;
    int generation = 0;

    if (! adapter->IsOnline())
    {
        // Up to four pings with their time-outs and a reopen of the link:
        // the bus master's business, outside the controller lock.
        const int adapterState = engine->CheckAdapter();

        PassSection section (*this);
        generation = setupGeneration;
        // The setup may have been taken away meanwhile.
        if (! ServiceMayRun())
            return;

        if (adapterState == kesKNetEngine::kAdapterStateNone)
        {
            const bool lost = adapterPresent.exchange (false);
            if (lost)
            {
                engine->ResetNetwork();
                TakeNodesOffline();
                stateBroadcaster.sendChangeMessage();
            }
            section.Release();
            if (lost)
                PausePass (kAdapterLostPauseMs);
            stateBroadcaster.sendChangeMessage();
            return;
        }

        const bool wasPresent = adapterPresent.load();
        adapter->Connect (true);
        adapterPresent = adapter->IsOnline();
        changed = true;
        if (! adapter->IsOnline())
        {
            engine->ResetNetwork();
            TakeNodesOffline();
            stateBroadcaster.sendChangeMessage();
            return;
        }

        // Loudspeakers keep their bus addresses while the adapter is away
        // (and from an earlier run of the program), but the address table
        // starts empty: they drop them now so that discovery finds them all.
        // An adapter that only missed a ping keeps the bus as it is.
        if (! wasPresent)
            engine->ResetNetwork();

        if (setup != nullptr && setup->GetAutomaticPowerUp())
            SetSystemStandby (false);
        const auto micSerial = adapter->ReadMicSerial();
        section.Release();
        // The correction file is read from the disk, outside the lock.
        ReadMicCorrection (micSerial);
        if (microphoneSerialHandler != nullptr)
            microphoneSerialHandler (micSerial);
    }

    const int tick = ++serviceTick;
    bool haveSetup = false;
    {
        PassSection section (*this);
        if (generation == 0)
            generation = setupGeneration;
        else if (! PassStillCurrent (generation))
            return;
        haveSetup = setup != nullptr;

        if (tick < kPassesPerDiscovery)
        {
            if (! running)
            {
                engine->SetMasterVolume (kSilenceDb);
                return;
            }
            // A status is read only from a ping that was answered: an old reply
            // would hand out its knob events a second time.
            if (adapter->Ping())
            {
                adapter->ParseStatus();
                PostAdapterEvents();
            }
        }
        else
        {
            serviceTick = 0;
            if (haveSetup)
            {
                if (adapter->Ping())
                {
                    adapter->ParseStatus();
                    PostAdapterEvents();
                }

                if (setup->GetNodeCount() > 0 && ! running)
                {
                    engine->SetMasterVolume (kSilenceDb);
                    return;
                }
            }
        }
    }

    if (tick >= kPassesPerDiscovery && haveSetup)
    {
        if (! PassStillCurrent (generation))
            return;
        // Discovery touches only the bus master's address table: the pages
        // go on meanwhile. A page's request for a re-synchronisation stays:
        // the scan only adds its own reason.
        if (engine->ScanNetwork())
            stateDirty = true;

        if (! BindAddressesToNodes (changed, generation))
            return;
    }
    if (tick >= kPassesPerDiscovery && changed)
        stateDirty = true;

    if (stateDirty && setup.get() == keep.get() && keep != nullptr && PassStillCurrent (generation))
        Resynchronise (*keep, [this, generation] { return PassStillCurrent (generation); });
}

bool MainController::BindAddressesToNodes (bool& changed, int generation)
{
    // Nodes are only ever appended to a setup; a replaced setup ends the pass
    // below before the lookup is used again.
    std::optional<NodeLookup> lookup;
    for (int a = SpeakerNode::kFirstAddress; a <= SpeakerNode::kLastAddress; ++a)
    {
        const uint32_t serial = engine->GetAddressTableEntry (a);
        if (serial == 0)
            continue;

        // One address at a time under the lock: a page that changes the setup
        // waits for one address's pings, not for the whole table.
        PassSection section (*this);
        if (! PassStillCurrent (generation))
            return false;

        auto setQJMonitors = [this] (bool online) {
            for (auto n : setup->Nodes())
            {
                if (! IsQJMonitor (*n))
                    continue;
                n->SetAddress (SpeakerNode::kNoAddress);
                n->SetOnline (online);
            }
        };

        if (! lookup.has_value())
            lookup.emplace (setup->GetNodeList(), nullptr);
        else
            lookup->Update();

        for (auto* found : lookup->NodesWithSerial ((int64_t) serial))
        {
            auto& node = *found;
            if (IsQJMonitor (node))
                continue;

            node.SetAddress (a);
            const bool qjSubwoofer = node.GetModel() == kQJSubwooferModel;
            if (! node.IsOnline())
            {
                // Comes online with the re-synchronisation below.
                changed = true;
                if (qjSubwoofer)
                    setQJMonitors (true);
            }
            else if (node.Ping())
            {
                node.ParseStatusReply();
            }
            else
            {
                changed = true;
                if (qjSubwoofer)
                    setQJMonitors (false);
            }
        }
    }
    return true;
}

void MainController::BroadcastBypassState (KNetMessage& message)
{
    const uint8_t on = subwooferBypassed ? 1 : 0;
    KNetCommandBuilder::SetSubwooferBypass (message, KNetFrame::kBroadcastAddress, on);
    engine->Transact (message);
    KNetCommandBuilder::SetMonitorFullBand (message, KNetFrame::kBroadcastAddress, on);
    engine->Transact (message);
}

void MainController::SendCalibrationBypassToNodes (SystemSetup& bound)
{
    for (auto node : bound.Nodes())
    {
        auto* model = node->GetDeviceModel();
        if (node->IsOnline() && model != nullptr && model->GetGroupOn())
            model->SetCalibrationBypass (false, 0.0, false);
    }
}

void MainController::Resynchronise (SystemSetup& bound, const std::function<bool()>& stillCurrent, SystemSetup* sent)
{
    // Each loudspeaker is bound and sent its settings whole, in a step of
    // its own, and published as it is: on a slow link the window sees the
    // loudspeakers come online one by one, each one whole. Put back in
    // place of what they were sent, they get what differs.
    if (sent != nullptr)
        bound.SendBackOver (*sent, stillCurrent);
    else
        bound.UpdateNodesFromBus (stillCurrent, [this] { PublishView(); });

    {
        ControllerLock::StepGuard g (deviceListMutex);
        if (! stillCurrent())
            return;
        if (auto* group = bound.GetActiveGroup())
        {
            group->SetVolumeMute (muted);
            group->SetVolumeDim (dimmed);
        }
    }

    BroadcastBypassState (*busMessage);
    if (calibrationBypassed)
        SendCalibrationBypassToNodes (bound);

    stateDirty = false;
    stateBroadcaster.sendChangeMessage();
}

void MainController::ApplySettingsToAllNodes()
{
    ApplySettingsToAllNodes ({});
}

bool MainController::ApplySettingsToAllNodes (const UserActionQueue::StopAsked& stopAsked)
{
    const auto keep = setup.Share();
    return keep == nullptr || ApplySettingsToAllNodes (*keep, stopAsked);
}

bool MainController::ApplySettingsToAllNodes (SystemSetup& bound, const UserActionQueue::StopAsked& stopAsked)
{
    if (engine == nullptr)
        return true;
    // One loudspeaker's settings a step.
    for (auto node : bound.Nodes())
    {
        if (stopAsked != nullptr && stopAsked())
            return false;
        engine->BroadcastCommand04();
        auto* model = node->GetDeviceModel();
        if (model != nullptr && model->GetGroupOn())
            model->SendAllSettings();
    }
    return true;
}

void MainController::ResetBus()
{
    pollingEnabled = true;
    if (engine != nullptr)
        engine->ResetNetwork();
}

// ---- the timer: service pass, knob and adapter events -------------------------------------------

void MainController::timerCallback()
{
    ServiceNetwork();
    PublishView();
    HandlePendingEvents();
}

void MainController::HandlePendingEvents()
{
    HandleKnob();
    HandleAdapterEvents();
}

void MainController::StartNetworkService()
{
    if (serviceThread == nullptr)
        serviceThread = std::make_unique<NetworkServiceThread> ([this] { ServiceNetwork(); PublishView(); },
                                                                [this] { HandlePendingEvents(); },
                                                                kServicePeriodMs);
    serviceStopping = false;
    serviceThread->Start();
}

void MainController::StopNetworkService()
{
    // A start-up behind the window would start the service when it ends.
    StopStartup();
    // A calibration run lets go of the bus.
    calibrationRuns->Stop();
    // A walk under way (a group switch, a group added, a new setup's reset)
    // stops at its next step, and what is queued behind it runs out without
    // its requests: the group asked for is the open setup's in memory, and
    // the file written next holds it. What the user must hear (a mute
    // pressed right before the quit) still goes out, within the end's
    // bound; what could not is at least what the setup keeps.
    const bool walkCut = groupCutAtEnd > 0 || userActions.IsApplyingSettings();
    const int askedGroup = groupCutAtEnd > 0 ? groupCutAtEnd.load() : GetRequestedGroupIndex();
    userActions.CutWalks();
    const bool allSent = userActions.Finish (juce::Time::getMillisecondCounterHiRes() + kUserActionsAtEndMs);
    serviceStopping = true;
    StopGroupApply();
    if (serviceThread != nullptr)
        serviceThread->Stop (kServiceStopWaitMs);
    if (! allSent || walkCut)
    {
        // Every bus thread has stopped: the setup is this thread's alone.
        ThreadRules::BusSide busThreadsStopped;
        KeepAskedStateInSetup (askedGroup);
    }
}

void MainController::KeepAskedStateInSetup (int askedGroup)
{
    juce::Logger::writeToLog ("\tWhat the user asked last could not all reach the loudspeakers before the end: the setup keeps it");
    KeepAskedSetupVolume();
    std::lock_guard<ControllerLock> g (deviceListMutex);
    if (setup == nullptr)
        return;
    if (askedGroup >= 1 && askedGroup <= setup->GetGroupCount())
        setup->SetActiveGroupIndex (askedGroup);
    if (auto* group = setup->GetActiveGroup())
    {
        group->SetVolumeMute (muted);
        group->SetVolumeDim (dimmed);
        group->SetSubwooferBypass (subwooferBypassed);
    }
}

bool MainController::ApplyVolumeStep (int steps)
{
    const float v = volumeDb;
    float t = std::min (std::max (v + (float) steps, kSilenceDb), kMaxVolumeDb);
    // A level a page put outside the knob's range is left for the page.
    if (v > kMaxVolumeDb || v < kSilenceDb || t == v)
        return false;

    RequestLevel (CurrentSetupId(), t, LevelFrom::knob);
    return true;
}

void MainController::HandleKnob()
{
    int rotation = 0;
    bool pressed = false, longPressed = false;
    // The knob's state has a lock of its own; the setup is kept alive for
    // the look, whichever thread replaces it.
    const auto keep = setup.Share();
    if (keep == nullptr || ! keep->PollKnob (rotation, pressed, longPressed))
        return;

    if (rotation != 0)
    {
        if (ApplyVolumeStep (rotation))
            knobBroadcaster.sendChangeMessage();
    }
    else if (pressed)
    {
        RequestMute (! muted, false);
        knobBroadcaster.sendChangeMessage();
    }
    else if (longPressed)
    {
        RequestSubwooferBypass (! subwooferBypassed);
        knobBroadcaster.sendChangeMessage();
    }
}

void MainController::PostAdapterEvents()
{
    if (adapter == nullptr || ! adapter->HasPendingEvents())
        return;
    const int muteToggles = adapter->TakeMuteToggle();
    const int volumeSteps = adapter->TakeVolumeSteps();   // 0 while a potentiometer sets the level
    const int groupStep = adapter->TakeGroupStep();
    // Passes whose follow-up has not run yet add up: two mute presses
    // cancel, the knob's steps count, the last group step stands.
    std::lock_guard<std::mutex> g (adapterEventsLock);
    adapterEventsPosted.muteToggles = (adapterEventsPosted.muteToggles + muteToggles) % 2;
    adapterEventsPosted.volumeSteps += volumeSteps;
    if (groupStep != 0)
        adapterEventsPosted.groupStep = groupStep;
}

MainController::AdapterEvents MainController::TakeAdapterEvents()
{
    std::lock_guard<std::mutex> g (adapterEventsLock);
    return std::exchange (adapterEventsPosted, {});
}

void MainController::HandleAdapterEvents()
{
    const auto events = TakeAdapterEvents();
    // The setup as the window sees it: the follow-up runs on the window's
    // thread and waits for nothing the bus side holds.
    const auto view = View();
    if (! view->hasSetup)
        return;

    // A step starts from the group the last step asked for, still being
    // sent or not, as the keys' steps do.
    const int to = GetRequestedGroupIndex() + (events.groupStep < 0 ? -1 : events.groupStep > 0 ? 1 : 0);
    if (events.groupStep != 0 && to >= 1 && to <= view->GroupCount())
        RequestGroup (view->setupId, to, GroupLevels::bypassWhenChanged, [this] (bool applied)
        {
            if (! applied)
                return;
            if (feedback != nullptr)
                feedback->SendGroupFeedback();
            groupBroadcaster.sendChangeMessage();
        });

    if (events.volumeSteps != 0)
    {
        if (ApplyVolumeStep (events.volumeSteps))
            knobBroadcaster.sendChangeMessage();
    }
    else if (events.muteToggles != 0)
    {
        RequestMute (! muted, false);
        knobBroadcaster.sendChangeMessage();
    }
}

void MainController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (adapter == nullptr || source != &adapter->GetPotentiometerLevelBroadcaster() || View().SetupId() == 0)
        return;

    // The level also "changes" when the adapter or the potentiometer goes
    // away; only a potentiometer that is there sets the volume.
    if (! adapter->IsOnline() || adapter->GetPotentiometerCount() == 0)
        return;

    RequestLevel (CurrentSetupId(), GetUserLevel(), LevelFrom::userLevel);
}

// ---- a group applied behind the page ---------------------------------------------------------------

bool MainController::ApplyGroupInBackground (int setupId, int n, std::function<void (bool)> onDone, bool inputsLast)
{
    // The page that asks keeps its windows (a store's dialog).
    return PostGroup (setupId, n, GroupLevels::all, std::move (onDone), inputsLast);
}

bool MainController::ApplyGroupOnThisThread (int n, bool inputsLast, GroupLevels levels,
                                             const UserActionQueue::StopAsked& stopAsked, int generation)
{
    // The copy the pages read shows the group before the switch, saying
    // that it is under way, until the group is in force with its levels.
    auto switching = BeginViewChange (n);
    // Each loudspeaker is a step of its own: the setup the switch is for
    // stays alive, and a step finds out when it is no longer the open one.
    const auto keep = setup.Share();
    if (keep == nullptr || setupGeneration != generation)
    {
        juce::Logger::writeToLog ("\tA group switch asked for a setup that is no longer open was dropped");
        return false;
    }
    const auto stop = [this, &stopAsked, generation] { return setupGeneration != generation || (stopAsked != nullptr && stopAsked()); };

    // The level goes back as the user last asked for it, which may have
    // changed while the group was sent.
    SendLevel (kSilenceDb);
    {
        CurrentPass current (*this);
        // A switch that a later one superseded leaves the system silent for
        // the later one; its own level and mute are not sent.
        if (! ActivateGroupSteps (*keep, n, stop))
            return false;
        if (inputsLast)
        {
            // A full resend begins with a reset, after which a loudspeaker
            // takes the input it stored (a store's stand-alone input).
            for (auto node : keep->Nodes())
                if (auto* model = node->GetDeviceModel(); model != nullptr && model->GetGroupOn() && node->IsOnline())
                    model->SetInput (model->GetInput(), false, false, true, true);
        }
    }
    if (stop())
        return false;
    SendLevel (volumeDb);

    // The group's mute, dim and subwoofer bypass, sent with the level in force.
    bool mute = false, dim = false, bypass = false, haveGroup = false;
    {
        ControllerLock::StepGuard g (deviceListMutex);
        if (auto* group = keep->GetActiveGroup(); group != nullptr && setupGeneration == generation)
        {
            haveGroup = true;
            mute = group->GetVolumeMute();
            dim = group->GetVolumeDim();
            bypass = group->GetSubwooferBypass();
        }
    }
    if (haveGroup && ! serviceStopping)
    {
        // The remote's feedback is for the message thread (onDone's caller).
        ApplyMute (mute);
        SetDim (dim);
        if (levels == GroupLevels::all || bypass != subwooferBypassed.load())
            SetSubwooferBypass (bypass);
    }
    return true;
}

void MainController::StopGroupApply()
{
    userActions.Stop();
}
