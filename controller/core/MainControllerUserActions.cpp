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
}

bool MainController::WaitWhileCaptureRuns (const UserActionQueue::StopAsked& stopAsked) const
{
    // A capture holds the bus for seconds: the action waits here, holding
    // no lock, so that pages reading the nodes meanwhile do not wait.
    while (engine != nullptr && engine->IsCaptureRunning())
    {
        if (serviceStopping || ending || (stopAsked != nullptr && stopAsked()))
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (kCaptureEndPollMs));
    }
    return true;
}

bool MainController::RequestGroup (int n, GroupLevels levels, std::function<void()> onDone, bool inputsLast)
{
    if (setup != nullptr && n >= 1 && n <= setup->GetGroupCount())
        ui->CloseAllWindows();
    return PostGroup (n, levels, std::move (onDone), inputsLast);
}

bool MainController::PostGroup (int n, GroupLevels levels, std::function<void()> onDone, bool inputsLast)
{
    if (setup == nullptr || engine == nullptr || n < 1 || n > setup->GetGroupCount() || serviceStopping)
    {
        juce::Logger::writeToLog ("tried to activate invalid group with id: " + juce::String (n));
        return false;
    }

    auto alive = aliveToken;
    const bool posted = userActions.Post (Kind::groupSwitch,
        [this, n, levels, inputsLast, alive, done = std::move (onDone)] (const UserActionQueue::StopAsked& stopAsked) mutable
        {
            const auto stop = [this, &stopAsked] { return serviceStopping.load() || stopAsked(); };
            if (! WaitWhileCaptureRuns (stop) || ! ApplyGroupOnThisThread (n, inputsLast, levels, stop))
                return;
            stateBroadcaster.sendChangeMessage();
            CallWhileAlive (alive, std::move (done));
        }, n);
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

void MainController::RequestNodeStates (std::function<void (SystemSetup&)> change, std::function<void()> onDone)
{
    const int generation = setupGeneration;
    auto alive = aliveToken;
    userActions.Post (Kind::other, [this, generation, alive, step = std::move (change), done = std::move (onDone)]
                                   (const UserActionQueue::StopAsked& stopAsked) mutable
    {
        if (! WaitWhileCaptureRuns (stopAsked))
            return;
        {
            ControllerLock::RequestGuard g (deviceListMutex);
            if (setup == nullptr || setupGeneration != generation)
                return;
            step (*setup);
        }
        stateBroadcaster.sendChangeMessage();
        CallWhileAlive (alive, std::move (done));
    });
}

bool MainController::IsUserActionWaitingForCapture() const
{
    return engine != nullptr && userActions.IsBusy() && engine->IsCaptureRunning();
}
