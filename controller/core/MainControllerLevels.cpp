#include "MainController.h"

#include "network/KNetFrame.h"

#include <algorithm>
#include "controller/core/SystemSetup.h"

void MainController::SetLevelOnThisThread (float x)
{
    volumeDb = x;
    SendLevel (x);
}

void MainController::SendLevel (float x)
{
    // One broadcast, from values kept atomically: it waits for the bus
    // request in progress alone, never for another thread's step.
    requestedLevel = x;
    float offset = 0.0f;
    if (calibrationBypassed && activeGroupCalibrated)
        offset = kCalibrationBypassOffsetDb;

    float level = kMuteDb;
    if (x > kMuteDb && ! muted)
        level = dimmed ? (float) ((double) x - kDimDb + (double) offset) : x + offset;
    else
        requestedLevel = kMuteDb;

    if (engine != nullptr)
        engine->SetMasterVolume (level);
}

void MainController::SetMute (bool mute, bool notify)
{
    ApplyMute (mute);

    if (feedback != nullptr)
        feedback->SendMuteFeedback();
    if (notify)
        volumeBroadcaster.sendChangeMessage();
}

SpeakerGroup* MainController::GroupOf (SystemSetup& bound, GroupOfTheUser which) const
{
    // A group switch queued or under way ends with the flags of the group it
    // is for: what the user asks meanwhile is asked of that group.
    if (which == GroupOfTheUser::requested)
        if (const int target = userActions.GetLastGroupTarget(); target >= 1 && target <= bound.GetGroupCount())
            return bound.GetGroup (target);
    return bound.GetActiveGroup();
}

void MainController::ApplyMute (bool mute, GroupOfTheUser which)
{
    // What the user asks shows as asked from the moment it is asked: a
    // request that comes to the bus after a later one writes nothing back
    // (a second press of the mute key must not read the first one's state).
    if (which == GroupOfTheUser::active)
        muted = mute;
    // The level asked last, which a page may change meanwhile: sent, not rewritten.
    SendLevel (volumeDb);

    const auto keep = setup.Share();
    {
        ControllerLock::StepGuard g (deviceListMutex);
        if (auto* group = keep != nullptr ? GroupOf (*keep, which) : nullptr)
            group->SetVolumeMute (mute);
        // Mute presses of the adapter still pending are settled by this one.
        if (adapter != nullptr)
            adapter->TakeMuteToggle();
    }
    // The nodes' indicators, one loudspeaker a step.
    if (keep != nullptr)
        keep->SetMute (mute);
}

void MainController::SetDim (bool dim, GroupOfTheUser which)
{
    // As the mute: what the user asked shows as asked.
    if (which == GroupOfTheUser::active)
        dimmed = dim;
    SendLevel (volumeDb);

    ControllerLock::StepGuard g (deviceListMutex);
    if (auto* group = setup != nullptr ? GroupOf (*setup, which) : nullptr)
        group->SetVolumeDim (dim);
}

void MainController::SetCalibrationBypass (bool bypass, GroupOfTheUser which)
{
    // As the mute: what the user asked shows as asked.
    if (which == GroupOfTheUser::active)
        calibrationBypassed = bypass;
    if (engine == nullptr)
        return;
    engine->SetMasterVolume (kSilenceDb);

    if (const auto keep = setup.Share())
    {
        {
            // One loudspeaker a step.
            for (auto node : keep->Nodes())
            {
                auto* model = node->GetDeviceModel();
                if (! node->IsOnline() || model == nullptr || ! model->GetGroupOn())
                    continue;
                if (bypass)
                    model->SetCalibrationBypass (false, 0.0, false);
                else
                    model->SendAllSettings();
            }
        }
    }

    // Its own message: this may run beside a service pass on another thread.
    KNetMessage message;
    BroadcastBypassState (message);
    SleepMs (kSilencePauseMs);
    SetLevelOnThisThread (volumeDb);
}

void MainController::SetSubwooferBypass (bool bypass, GroupOfTheUser which)
{
    // As the mute: what the user asked shows as asked.
    if (which == GroupOfTheUser::active)
        subwooferBypassed = bypass;
    if (engine == nullptr)
        return;
    engine->SetMasterVolume (kSilenceDb);
    SleepMs (kSilencePauseMs);

    KNetMessage message;
    BroadcastBypassState (message);

    {
        ControllerLock::StepGuard g (deviceListMutex);
        if (auto* group = setup != nullptr ? GroupOf (*setup, which) : nullptr)
            group->SetSubwooferBypass (bypass);
    }

    SleepMs (kSubwooferBypassSettleMs);
    SetLevelOnThisThread (volumeDb);
}

namespace
{
    // The user's level from a setup's volume and maximum (or none), a level
    // asked and not in it yet, and a wired potentiometer.
    struct UsersLevelParts
    {
        bool hasSetup = false;
        float volume = 0.0f, maximum = 0.0f;
    };
}

float MainController::GetUserLevel() const
{
    const auto view = View();
    float level = view->hasSetup ? view->volume : volumeDb.load();
    {
        // Asked for the open setup and still on its way into it (or into its copy).
        std::lock_guard<std::mutex> g (askedSetupVolumeLock);
        if (askedSetupVolume.pending && askedSetupVolume.setupId == openSetupId.load())
            level = askedSetupVolume.dB;
    }
    // As soon as the adapter reports a potentiometer, its level is the one
    // it sets (its presence is confirmed by later reports).
    if (adapter != nullptr && adapter->IsOnline() && adapter->GetPotentiometerCount() != 0)
        level = adapter->GetPotentiometerLevel();
    return view->hasSetup ? std::min (level, view->volumeMaxLimit) : level;
}

float MainController::UserLevelOfOpenSetup()
{
    UsersLevelParts parts;
    {
        ControllerLock::StepGuard g (deviceListMutex);
        if (setup != nullptr)
            parts = { true, setup->GetVolume(), setup->GetVolumeMaxLimit() };
    }
    float level = parts.hasSetup ? parts.volume : volumeDb.load();
    {
        std::lock_guard<std::mutex> g (askedSetupVolumeLock);
        if (askedSetupVolume.pending && askedSetupVolume.setupId == openSetupId.load())
            level = askedSetupVolume.dB;
    }
    if (adapter != nullptr && adapter->IsOnline() && adapter->GetPotentiometerCount() != 0)
        level = adapter->GetPotentiometerLevel();
    return parts.hasSetup ? std::min (level, parts.maximum) : level;
}

void MainController::SetSystemStandby (bool goToStandby, GroupOfTheUser which)
{
    if (which == GroupOfTheUser::active)
        standby = goToStandby;
    if (engine == nullptr)
        return;

    KNetMessage message;
    for (auto code : goToStandby ? kStandbyCodes : kWakeUpCodes)
    {
        message.BeginRequest (KNetFrame::kBroadcastAddress, kPowerCommand);
        message.request.AppendByte (kPowerSelector);
        message.request.AppendByte (code);
        message.EndRequest();
        engine->Transact (message);
        SleepMs (kStandbyPauseMs);
    }
}

bool MainController::ShutDownIfAutomatic()
{
    if (setup != nullptr && setup->GetAutomaticShutDown())
        SetSystemStandby (true);
    return true;
}

bool MainController::WakeUpIfAutomatic()
{
    if (setup != nullptr && setup->GetAutomaticPowerUp())
        SetSystemStandby (false);
    return true;
}

void MainController::ActivateGroup (int n, bool notify)
{
    ui->CloseAllWindows();

    if (setup == nullptr || engine == nullptr || n < 1 || n > setup->GetGroupCount())
    {
        juce::Logger::writeToLog ("tried to activate invalid group with id: " + juce::String (n));
        return;
    }

    const float remembered = volumeDb;
    SetLevelOnThisThread (kSilenceDb);
    {
        auto switching = BeginViewChange (n);
        if (const auto keep = setup.Share())
            ActivateGroupSteps (*keep, n, {});
    }

    SetLevelOnThisThread (remembered);
    if (notify)
        groupBroadcaster.sendChangeMessage();
    if (feedback != nullptr)
        feedback->SendGroupFeedback();
}

bool MainController::ActivateGroupSteps (SystemSetup& bound, int n, const UserActionQueue::StopAsked& stopAsked)
{
    engine->SetMasterVolume (kSilenceDb);
    SleepMs (kSilencePauseMs);
    bound.ActivateGroup (n);
    NoteActiveGroupCalibrated (bound);
    if (! ApplySettingsToAllNodes (bound, stopAsked))
        return false;
    bool mute = false;
    {
        ControllerLock::StepGuard g (deviceListMutex);
        auto* group = bound.GetActiveGroup();
        if (group == nullptr)
            return true;
        mute = group->GetVolumeMute();
    }
    bound.SetMute (mute);
    return true;
}

void MainController::NoteActiveGroupCalibrated (const SystemSetup& bound)
{
    ControllerLock::StepGuard g (deviceListMutex);
    auto* group = bound.GetActiveGroup();
    activeGroupCalibrated = group != nullptr && group->IsCalibrated();
}
