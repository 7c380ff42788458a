// The user's actions that talk to the bus, sent behind the window on the
// user-action thread (UserActionQueue) in the order they were asked for.
#include "MainController.h"

#include <chrono>
#include <thread>

namespace
{
    using Kind = UserActionQueue::Kind;
    constexpr int kCaptureEndPollMs = 10;

    // Runs done on the message thread, unless the controller has ended by then.
    void CallWhileAlive (std::shared_ptr<std::atomic<bool>> alive, std::function<void()> done)
    {
        if (done == nullptr)
            return;
        juce::MessageManager::callAsync ([alive = std::move (alive), finished = std::move (done)]
        {
            if (alive->load())
                finished();
        });
    }

    // The caller's answer to a request: told once, from whichever thread
    // settles it (the action that ran, or the queue that dropped it), on the
    // message thread while the controller lives.
    class Reply
    {
    public:
        using Done = std::function<void (bool applied)>;

        static std::shared_ptr<Reply> Make (std::shared_ptr<std::atomic<bool>> alive, Done done)
        {
            return std::make_shared<Reply> (std::move (alive), std::move (done));
        }

        Reply (std::shared_ptr<std::atomic<bool>> a, Done d) : alive (std::move (a)), done (std::move (d)) {}

        void Tell (bool applied)
        {
            Done toCall;
            {
                std::lock_guard<std::mutex> g (lock);
                toCall = std::move (done);
                done = nullptr;
            }
            if (toCall != nullptr)
                CallWhileAlive (alive, [toCall = std::move (toCall), applied] { toCall (applied); });
        }

    private:
        std::shared_ptr<std::atomic<bool>> alive;
        std::mutex lock;
        Done done;
    };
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
    return true;
}

bool MainController::RequestGroup (int n, GroupLevels levels, GroupDone onDone, bool inputsLast)
{
    if (setup != nullptr && n >= 1 && n <= setup->GetGroupCount())
        ui->CloseAllWindows();
    return PostGroup (n, levels, std::move (onDone), inputsLast);
}

bool MainController::PostGroup (int n, GroupLevels levels, GroupDone onDone, bool inputsLast)
{
    int groups = 0;
    {
        ControllerLock::StepGuard g (deviceListMutex);
        groups = setup != nullptr ? setup->GetGroupCount() : 0;
    }
    if (engine == nullptr || n < 1 || n > groups || serviceStopping)
    {
        juce::Logger::writeToLog ("tried to activate invalid group with id: " + juce::String (n));
        return false;
    }

    const int generation = setupGeneration;
    auto reply = Reply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.Post (Kind::groupSwitch,
        [this, n, levels, inputsLast, generation, reply] (const UserActionQueue::StopAsked& stopAsked)
        {
            const auto stop = [this, &stopAsked] { return serviceStopping.load() || stopAsked(); };
            const bool applied = WaitWhileCaptureRuns (stop) && ApplyGroupOnThisThread (n, inputsLast, levels, stop, generation);
            PublishView();
            if (applied)
                stateBroadcaster.sendChangeMessage();
            reply->Tell (applied);
        }, n, [reply] { reply->Tell (false); });
    // The pages show that the group is being sent.
    stateBroadcaster.sendChangeMessage();
    return posted;
}

int MainController::GetRequestedGroupIndex() const
{
    if (const int target = userActions.GetLastGroupTarget(); target > 0)
        return target;
    return setup != nullptr ? setup->GetActiveGroupIndex() : 0;
}

void MainController::RequestVolume (float dB)
{
    volumeDb = dB;
    userActions.Post (Kind::volume, [this, dB] (const UserActionQueue::StopAsked&) { SendLevel (dB); });
}

void MainController::RequestSetupVolume (float dB)
{
    RequestVolume (dB);
    ControllerLock::StepGuard g (deviceListMutex);
    if (setup != nullptr)
        setup->SetVolume (dB);
}

void MainController::RequestMute (bool mute, bool notify)
{
    // The state the pages and the remote show is the one asked for.
    muted = mute;
    if (feedback != nullptr)
        feedback->SendMuteFeedback();
    if (notify)
        volumeBroadcaster.sendChangeMessage();
    userActions.Post (Kind::other, [this, mute] (const UserActionQueue::StopAsked& stopAsked)
    {
        if (! WaitWhileCaptureRuns (stopAsked))
            return;
        ApplyMute (mute);
        stateBroadcaster.sendChangeMessage();
    });
}

void MainController::RequestDim (bool dim)
{
    dimmed = dim;
    userActions.Post (Kind::other, [this, dim] (const UserActionQueue::StopAsked& s) { if (WaitWhileCaptureRuns (s)) SetDim (dim); });
}

void MainController::RequestSubwooferBypass (bool bypass)
{
    subwooferBypassed = bypass;
    userActions.Post (Kind::other, [this, bypass] (const UserActionQueue::StopAsked& s) { if (WaitWhileCaptureRuns (s)) SetSubwooferBypass (bypass); });
}

void MainController::RequestCalibrationBypass (bool bypass)
{
    calibrationBypassed = bypass;
    userActions.Post (Kind::other, [this, bypass] (const UserActionQueue::StopAsked& s) { if (WaitWhileCaptureRuns (s)) SetCalibrationBypass (bypass); });
}

void MainController::RequestStandby (bool goToStandby)
{
    standby = goToStandby;
    userActions.Post (Kind::other, [this, goToStandby] (const UserActionQueue::StopAsked& s) { if (WaitWhileCaptureRuns (s)) SetSystemStandby (goToStandby); });
}

void MainController::RequestSetupChange (std::function<void (SystemSetup&)> change, std::function<void (bool)> onDone)
{
    const int generation = setupGeneration;
    auto reply = Reply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.Post (Kind::other, [this, generation, reply, step = std::move (change)]
                                          (const UserActionQueue::StopAsked& stopAsked)
    {
        bool applied = false;
        if (WaitWhileCaptureRuns (stopAsked))
        {
            ControllerLock::StepGuard g (deviceListMutex);
            if (setup != nullptr && setupGeneration == generation)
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
        reply->Tell (applied);
    }, 0, [reply] { reply->Tell (false); });
    if (! posted)
        reply->Tell (false);
}

void MainController::RequestSetupChange (int setupId, SetupChange change, std::function<void (bool)> onDone)
{
    auto reply = Reply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.Post (Kind::other, [this, setupId, reply, change = std::move (change)]
                                          (const UserActionQueue::StopAsked& stopAsked)
    {
        bool applied = false;
        if (WaitWhileCaptureRuns (stopAsked))
        {
            ControllerLock::StepGuard g (deviceListMutex);
            if (setup == nullptr || setupGeneration != setupId)
                juce::Logger::writeToLog ("\tA change asked for a setup that is no longer open was dropped: " + change.what);
            else if (! (applied = change.apply (*setup)))
                juce::Logger::writeToLog ("\tA change could not be made: " + change.what);
        }
        PublishView();
        reply->Tell (applied);
    }, 0, [reply] { reply->Tell (false); });
    if (! posted)
        reply->Tell (false);
}

void MainController::RequestSetupStep (int setupId, SetupStep step, std::function<void (bool)> onDone)
{
    auto reply = Reply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.Post (Kind::other, [this, setupId, reply, step = std::move (step)]
                                          (const UserActionQueue::StopAsked& stopAsked)
    {
        bool done = false;
        if (! WaitWhileCaptureRuns (stopAsked))
            juce::Logger::writeToLog ("\tA step was not made: the program ends");
        else if (setupId != 0 && setupGeneration != setupId)
            juce::Logger::writeToLog ("\tA step asked for a setup that is no longer open was dropped: " + step.what);
        else if (! (done = step.run (*this)))
            juce::Logger::writeToLog ("\tA step could not be made: " + step.what);
        reply->Tell (done);
    }, 0, [reply] { reply->Tell (false); });
    if (! posted)
        reply->Tell (false);
}

// Every loudspeaker's requests are a step of their own, the setup kept
// alive between them: a request asked meanwhile waits for one loudspeaker.
void MainController::RequestBassManagement (int setupId, std::function<void (bool)> onDone)
{
    RequestSetupStep (setupId, { "bass management", [this] (MainController&)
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
    RequestSetupStep (setupId, { "every loudspeaker back to normal play", [this] (MainController&)
    {
        const auto keep = setup.Share();
        if (keep == nullptr)
            return false;
        keep->ResetNodeStates();
        return true;
    } }, std::move (onDone));
}

void MainController::RequestWriteSetup (int setupId, const juce::String& path, bool duplicate, std::function<void (bool)> onDone)
{
    auto reply = Reply::Make (aliveToken, std::move (onDone));
    const bool posted = userActions.Post (Kind::other, [this, setupId, path, duplicate, reply] (const UserActionQueue::StopAsked&)
    {
        bool written = false;
        if (setupGeneration != setupId)
            juce::Logger::writeToLog ("\tA write asked for a setup that is no longer open was dropped: " + path);
        else
            written = WriteSetup (path, duplicate);
        reply->Tell (written);
    }, 0, [reply] { reply->Tell (false); });
    if (! posted)
        reply->Tell (false);
}

bool MainController::IsUserActionWaitingForCapture() const
{
    return engine != nullptr && userActions.IsBusy() && engine->IsCaptureRunning();
}
