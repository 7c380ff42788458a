// The user's actions that talk to the bus, sent behind the window on the
// user-action thread (UserActionQueue) in the order they were asked for.
#include "MainController.h"
#include "MainControllerRequest.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include "controller/core/SystemSetup.h"

namespace
{
    using Kind = UserActionQueue::Kind;
    constexpr int kCaptureEndPollMs = 10;
}

bool MainController::WaitWhileCaptureRuns (const UserActionQueue::StopAsked& stopAsked) const
{
    // A capture holds the bus for seconds: the action waits here, holding
    // no lock, so that pages reading the nodes meanwhile do not wait.
    while (engine != nullptr && engine->IsCaptureRunning())
    {
        // The end stops a capture at its next report: an action asked
        // before the quit goes out after it.
        if (serviceStopping || (stopAsked != nullptr && stopAsked()))
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (kCaptureEndPollMs));
    }
    // A mute or a level asked meanwhile goes before the walk's first request.
    userActions.LetUrgentAskedSoFarGoFirst (stopAsked);
    return true;
}

bool MainController::IsOpenSetup (int setupId, const char* what) const
{
    if (setupId == openSetupId.load())
        return true;
    juce::Logger::writeToLog (juce::String ("\tA request asked for a setup that is no longer open was dropped: ") + what);
    return false;
}

bool MainController::IsOpenSetupElseTellFalse (int setupId, const char* what, RequestDone& onDone)
{
    if (IsOpenSetup (setupId, what))
        return true;
    Reply::Make (aliveToken, std::move (onDone))->Tell (false);
    return false;
}

bool MainController::RequestGroup (int setupId, int n, GroupLevels levels, GroupDone onDone, bool inputsLast)
{
    const auto view = View();
    if (view->hasSetup && view->setupId == setupId && n >= 1 && n <= view->GroupCount())
        ui->CloseAllWindows();
    return PostGroup (setupId, n, levels, std::move (onDone), inputsLast);
}

bool MainController::PostGroup (int setupId, int n, GroupLevels levels, GroupDone onDone, bool inputsLast)
{
    // Counted from the copy: a change of the setup that runs now is not
    // waited for. The switch itself checks the group again when its turn
    // comes, in the setup it was asked for.
    const int groups = View().Groups();
    if (engine == nullptr || n < 1 || n > groups || serviceStopping)
    {
        juce::Logger::writeToLog ("tried to activate invalid group with id: " + juce::String (n));
        return false;
    }
    // A switch asked for a setup that is no longer open is no switch: the
    // caller hears so, as it would when its turn came.
    if (! IsOpenSetupElseTellFalse (setupId, "group switch", onDone))
        return false;

    const bool posted = PostRequest (Kind::groupSwitch, std::move (onDone),
        [this, n, levels, inputsLast, setupId] (const UserActionQueue::StopAsked& stopAsked)
        {
            const auto stop = [this, &stopAsked] { return serviceStopping.load() || stopAsked(); };
            // The setup is asked for once the capture let the bus go (another
            // may have been opened meanwhile); the switch then stops at the
            // first step that finds it no longer open.
            bool applied = WaitWhileCaptureRuns (stop);
            int generation = 0;
            if (applied)
            {
                ControllerLock::StepGuard g (deviceListMutex);   // a setup is replaced whole under it
                generation = setupGeneration.load();
                applied = IsOpenSetup (setupId, "group switch");
            }
            applied = applied && ApplyGroupOnThisThread (n, inputsLast, levels, stop, generation);
            PublishView();
            if (applied)
                stateBroadcaster.sendChangeMessage();
            return applied;
        }, false, n);
    // The pages show that the group is being sent.
    stateBroadcaster.sendChangeMessage();
    return posted;
}

int MainController::GetRequestedGroupIndex() const
{
    if (const int target = userActions.GetLastGroupTarget(); target > 0)
        return target;
    return View().ActiveGroupNumber();
}

void MainController::KeepAskedSetupVolume()
{
    AskedSetupVolume asked;
    {
        std::lock_guard<std::mutex> g (askedSetupVolumeLock);
        asked = askedSetupVolume;
    }
    if (! asked.pending)
        return;
    {
        ControllerLock::StepGuard g (deviceListMutex);
        if (setup != nullptr && openSetupId == asked.setupId)
            setup->SetVolume (asked.dB);
    }
    // The copy shows it before the level asked is forgotten: whoever reads
    // the user's level meanwhile (GetUserLevel) finds one or the other.
    PublishView();
    std::lock_guard<std::mutex> g (askedSetupVolumeLock);
    if (askedSetupVolume.pending && askedSetupVolume.dB == asked.dB && askedSetupVolume.setupId == asked.setupId)
        askedSetupVolume = {};
}

namespace
{
// What becomes of a level, by where it comes from (MainController::LevelFrom).
struct LevelRoad
{
    bool keep;            // the setup keeps it as the user's level
    bool withinMaximum;   // the setup's maximum limits it here
    bool echoToRemote;    // the remote's fader follows
    bool tellPages;       // volumeBroadcaster
};

LevelRoad RoadOf (MainController::LevelFrom from)
{
    using From = MainController::LevelFrom;
    switch (from)
    {
        case From::mainPage:          return { true, false, true, false };
        case From::remote:            return { true, true, false, true };
        case From::remoteGroupButton: return { true, false, false, false };
        case From::knob:              return { true, true, true, false };
        case From::userLevel:         return { true, true, true, true };
        case From::keys:              return { false, false, false, true };
        case From::program:           break;
    }
    return { false, false, false, false };
}
}

void MainController::RequestLevel (int setupId, float dB, LevelFrom from, RequestDone onDone)
{
    const auto road = RoadOf (from);
    // The maximum of the setup the level is asked for, as its copy shows it.
    if (road.withinMaximum)
        if (const auto view = View(); view->hasSetup && view->setupId == setupId)
            dB = std::min (dB, view->volumeMaxLimit);
    PostLevel (setupId, dB, road.keep, from == LevelFrom::program, std::move (onDone));
    if (road.echoToRemote && feedback != nullptr)
        feedback->SendVolumeFeedback();
    if (road.tellPages)
        volumeBroadcaster.sendChangeMessage();
}

void MainController::PostLevel (int setupId, float dB, bool keep, bool inOrder, RequestDone onDone)
{
    if (! IsOpenSetupElseTellFalse (setupId, "level", onDone))
        return;
    if (keep)
    {
        std::lock_guard<std::mutex> g (askedSetupVolumeLock);
        askedSetupVolume = { true, dB, setupId };
    }
    volumeDb = dB;
    auto send = [this, dB]
    {
        // A level the setup keeps, asked before this one, stays in it.
        KeepAskedSetupVolume();
        SendLevel (dB);
    };
    if (! inOrder)
    {
        PostUrgent (setupId, "level", Kind::volume, std::move (send), std::move (onDone), false);
        return;
    }
    PostRequest (Kind::volume, std::move (onDone), [this, setupId, send] (const UserActionQueue::StopAsked&)
    {
        const bool sent = IsOpenSetup (setupId, "level");
        if (sent)
            send();
        return sent;
    });
}

bool MainController::PostUrgent (int setupId, const char* what, Kind kind, std::function<void()> send,
                                 RequestDone onDone, bool afterCapture)
{
    auto reply = Reply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.PostUrgent (kind, [this, setupId, what, afterCapture, reply, send = std::move (send)]
                                                (const UserActionQueue::StopAsked& stopAsked)
    {
        if (! IsOpenSetup (setupId, what) || (afterCapture && ! WaitWhileCaptureRuns (stopAsked)))
        {
            reply->Tell (false);
            return;
        }
        bool sent = false;
        {
            // Whatever walk runs waits for this between two of its steps.
            ControllerLock::Urgent first (deviceListMutex);
            // The setup may have been replaced while the capture ran.
            if (IsOpenSetup (setupId, what))
            {
                send();
                sent = true;
            }
        }
        reply->Tell (sent);
    }, [reply] { reply->Tell (false); });
    if (! posted)
        reply->Tell (false);
    return posted;
}

void MainController::RequestMute (bool mute, bool notify)
{
    RequestMute (CurrentSetupId(), mute, notify);
}

void MainController::RequestMute (int setupId, bool mute, bool notify, RequestDone onDone)
{
    if (! IsOpenSetupElseTellFalse (setupId, "mute", onDone))
        return;
    // The state the pages and the remote show is the one asked for.
    muted = mute;
    if (feedback != nullptr)
        feedback->SendMuteFeedback();
    if (notify)
        volumeBroadcaster.sendChangeMessage();
    PostUrgent (setupId, "mute", Kind::other, [this, mute]
    {
        ApplyMute (mute, GroupOfTheUser::requested);
        stateBroadcaster.sendChangeMessage();
    }, std::move (onDone));
}

void MainController::RequestDim (bool dim)
{
    RequestDim (CurrentSetupId(), dim);
}

void MainController::RequestDim (int setupId, bool dim, RequestDone onDone)
{
    if (! IsOpenSetupElseTellFalse (setupId, "dim", onDone))
        return;
    dimmed = dim;
    PostUrgent (setupId, "dim", Kind::other, [this, dim] { SetDim (dim, GroupOfTheUser::requested); }, std::move (onDone));
}

void MainController::RequestSubwooferBypass (bool bypass)
{
    RequestSubwooferBypass (CurrentSetupId(), bypass);
}

void MainController::RequestSubwooferBypass (int setupId, bool bypass, RequestDone onDone)
{
    if (! IsOpenSetupElseTellFalse (setupId, "subwoofer bypass", onDone))
        return;
    subwooferBypassed = bypass;
    PostUrgent (setupId, "subwoofer bypass", Kind::other, [this, bypass] { SetSubwooferBypass (bypass, GroupOfTheUser::requested); },
                std::move (onDone));
}

void MainController::RequestCalibrationBypass (bool bypass)
{
    RequestCalibrationBypass (CurrentSetupId(), bypass);
}

void MainController::RequestCalibrationBypass (int setupId, bool bypass, RequestDone onDone)
{
    if (! IsOpenSetupElseTellFalse (setupId, "calibration bypass", onDone))
        return;
    calibrationBypassed = bypass;
    PostUrgent (setupId, "calibration bypass", Kind::other, [this, bypass] { SetCalibrationBypass (bypass, GroupOfTheUser::requested); }, std::move (onDone));
}

void MainController::RequestStandby (bool goToStandby)
{
    RequestStandby (CurrentSetupId(), goToStandby);
}

void MainController::RequestStandby (int setupId, bool goToStandby, RequestDone onDone)
{
    if (! IsOpenSetupElseTellFalse (setupId, "standby", onDone))
        return;
    standby = goToStandby;
    PostUrgent (setupId, "standby", Kind::other, [this, goToStandby] { SetSystemStandby (goToStandby, GroupOfTheUser::requested); }, std::move (onDone));
}

void MainController::RequestSetupChange (std::function<void (SystemSetup&)> change, std::function<void (bool)> onDone)
{
    const int generation = CurrentSetupId();
    PostRequest (Kind::other, std::move (onDone), [this, generation, step = std::move (change)]
                                                  (const UserActionQueue::StopAsked& stopAsked)
    {
        bool applied = false;
        if (WaitWhileCaptureRuns (stopAsked))
        {
            // A change that walks the loudspeakers lets the others in
            // between two of them.
            ControllerLock::Yielding g (deviceListMutex);
            if (setup != nullptr && openSetupId == generation)
            {
                step (*setup);
                applied = true;
            }
            else
            {
                juce::Logger::writeToLog ("\tA change asked for a setup that is no longer open was dropped");
            }
        }
        PublishView();
        if (applied)
            stateBroadcaster.sendChangeMessage();
        return applied;
    });
}

void MainController::RequestSetupChange (int setupId, SetupChange change, std::function<void (bool)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId, change = std::move (change)]
                                                  (const UserActionQueue::StopAsked& stopAsked)
    {
        bool applied = false;
        if (WaitWhileCaptureRuns (stopAsked))
        {
            ControllerLock::Yielding g (deviceListMutex);
            if (setup == nullptr || openSetupId != setupId)
                juce::Logger::writeToLog ("\tA change asked for a setup that is no longer open was dropped: " + change.what);
            else if (! (applied = change.work != nullptr && change.work->apply (*setup)))
                juce::Logger::writeToLog ("\tA change could not be made: " + change.what);
        }
        PublishView();
        return applied;
    });
}

void MainController::RequestSetupStep (int setupId, SetupStep step, std::function<void (bool)> onDone)
{
    PostRequest (Kind::other, std::move (onDone), [this, setupId, step = std::move (step)]
                                                  (const UserActionQueue::StopAsked& stopAsked)
    {
        bool done = false;
        if (! WaitWhileCaptureRuns (stopAsked))
            juce::Logger::writeToLog ("\tA step was not made: the program ends");
        else if (setupId != 0 && openSetupId != setupId)
            juce::Logger::writeToLog ("\tA step asked for a setup that is no longer open was dropped: " + step.what);
        else if (! (done = step.run (door)))
            juce::Logger::writeToLog ("\tA step could not be made: " + step.what);
        return done;
    });
}

// Every loudspeaker's requests are a step of their own, the setup kept
// alive between them: a request asked meanwhile waits for one loudspeaker.
void MainController::RequestBassManagement (int setupId, std::function<void (bool)> onDone)
{
    RequestSetupStep (setupId, { "bass management", [this] (WindowDoor&)
    {
        const auto keep = setup.Share();
        if (keep == nullptr)
            return false;
        keep->ApplyBassManagement();
        return true;
    } }, std::move (onDone));
}

void MainController::RequestResetNodeStates (int setupId, std::function<void (bool)> onDone)
{
    RequestSetupStep (setupId, { "every loudspeaker back to normal play", [this] (WindowDoor&)
    {
        const auto keep = setup.Share();
        if (keep == nullptr)
            return false;
        keep->ResetNodeStates();
        return true;
    } }, std::move (onDone));
}

bool MainController::IsUserActionWaitingForCapture() const
{
    return engine != nullptr && userActions.IsBusy() && engine->IsCaptureRunning();
}
