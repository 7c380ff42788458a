/*
 * Keeps the controller and the loudspeaker network in step from a timer. Each tick runs a service
 * pass, then handles the knob, then the events the adapter reported. The service pass finds or
 * reconnects the adapter, pings it, and from time to time scans the bus and binds addresses to
 * nodes. Whatever needs the nodes brought up to date sets stateDirty, and the end of a pass
 * answers it with a re-synchronisation. Volume, mute and bypass are kept as controller state, so
 * they can be sent out again after such a change.
 */
#include "MainController.h"

#include "network/KNetCommandBuilder.h"
#include "network/KNetFrame.h"

#include <algorithm>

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
    for (auto& node : setup->GetNodes())
        TakeOffline (*node);
}

void MainController::ServiceNetwork()
{
    // A quick way out without waiting for the lock; running is tested again once it is held.
    if (! running || ! pollingEnabled || adapter == nullptr || adapter->IsBusy())
        return;

    std::lock_guard<std::mutex> g (deviceListMutex);

    // The setup may have been taken away between the gate and the lock.
    if (! running || engine == nullptr)
        return;

    bool changed = false;

    if (! adapter->IsOnline())
    {
        if (engine->CheckAdapter() == kesKNetEngine::kAdapterStateNone)
        {
            // exchange makes the reset and the pause happen once, on the pass that notices the
            // loss. Later passes without an adapter only send the change message.
            if (adapterPresent.exchange (false))
            {
                engine->ResetNetwork();
                TakeNodesOffline();
                stateBroadcaster.sendChangeMessage();
                SleepMs (kAdapterLostPauseMs);
            }
            stateBroadcaster.sendChangeMessage();
            return;
        }

        // Kept because adapterPresent is overwritten two lines down, and the choice about
        // resetting the bus depends on the old value.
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
        ReadMicCorrection (micSerial);
        if (microphoneSerialHandler != nullptr)
            microphoneSerialHandler (micSerial);
    }

    // Counts the passes between two scans. Were kPassesPerDiscovery 5, ticks 1 to 4 would only
    // ping the adapter, and the fifth would set the count back to 0 and scan.
    const int tick = ++serviceTick;
    if (tick < kPassesPerDiscovery)
    {
        // Polling can be stopped while this pass is at work; the loudspeakers are then turned down
        // to silence and nothing more is read.
        if (! running)
        {
            engine->SetMasterVolume (kSilenceDb);
            return;
        }
        // A status is read only from a ping that was answered: an old reply
        // would hand out its knob events a second time.
        if (adapter->Ping())
            adapter->ParseStatus();
    }
    else
    {
        serviceTick = 0;
        if (setup != nullptr)
        {
            if (adapter->Ping())
                adapter->ParseStatus();

            if (setup->GetNodeCount() > 0 && ! running)
            {
                engine->SetMasterVolume (kSilenceDb);
                return;
            }

            // A page's request for a re-synchronisation stays: the scan
            // only adds its own reason.
            if (engine->ScanNetwork())
                stateDirty = true;

            // Comes after the scan, so that it goes by the address table as the scan left it.
            BindAddressesToNodes (changed);
        }
        if (changed)
            stateDirty = true;
    }

    // Tested on every pass, not just after a scan, so a re-synchronisation asked for elsewhere
    // does not wait for the next discovery.
    if (stateDirty && setup != nullptr)
        Resynchronise();
}

// Matches the serials in the address table with the nodes of the setup. changed is only ever set
// to true here, for a node that was offline or one that no longer answers, so a reason the caller
// already had is kept. The caller must have checked setup and engine.
void MainController::BindAddressesToNodes (bool& changed)
{
    auto& nodes = setup->GetNodes();
    // QJ monitors are not matched by serial and get no address of their own; they go online and
    // offline with the subwoofer of model kQJSubwooferModel.
    auto setQJMonitors = [&nodes] (bool online) {
        for (auto& n : nodes)
        {
            if (! IsQJMonitor (*n))
                continue;
            n->SetAddress (SpeakerNode::kNoAddress);
            n->SetOnline (online);
        }
    };

    for (int a = SpeakerNode::kFirstAddress; a <= SpeakerNode::kLastAddress; ++a)
    {
        const uint32_t serial = engine->GetAddressTableEntry (a);
        // 0 marks an address that no loudspeaker holds.
        if (serial == 0)
            continue;

        for (auto& nodePtr : nodes)
        {
            auto& node = *nodePtr;
            if (IsQJMonitor (node) || node.GetSerial() != (int64_t) serial)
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
}

void MainController::BroadcastBypassState (KNetMessage& message)
{
    // One flag drives both commands: subwoofers bypassed means monitors at full band, and the
    // other way round.
    const uint8_t on = subwooferBypassed ? 1 : 0;
    KNetCommandBuilder::SetSubwooferBypass (message, KNetFrame::kBroadcastAddress, on);
    // The one message object is used for both commands, so the first must be sent before the
    // second is built.
    engine->Transact (message);
    KNetCommandBuilder::SetMonitorFullBand (message, KNetFrame::kBroadcastAddress, on);
    engine->Transact (message);
}

void MainController::SendCalibrationBypassToNodes()
{
    for (auto& node : setup->GetNodes())
    {
        auto* model = node->GetDeviceModel();
        // Nodes that are offline are passed over; they are reached by the re-synchronisation that
        // follows when they come back.
        if (node->IsOnline() && model != nullptr && model->GetGroupOn())
            model->SetCalibrationBypass (false, 0.0, false);
    }
}

// Brings the nodes up to date first and then hands out the mute, dim and bypass states the
// controller holds. Needs setup, engine and busMessage; ServiceNetwork calls it with the device
// list lock held.
void MainController::Resynchronise()
{
    setup->UpdateNodesFromBus();

    if (auto* group = setup->GetActiveGroup())
    {
        group->SetVolumeMute (muted);
        group->SetVolumeDim (dimmed);
    }

    BroadcastBypassState (*busMessage);
    if (calibrationBypassed)
        SendCalibrationBypassToNodes();

    stateDirty = false;
    stateBroadcaster.sendChangeMessage();
}

void MainController::ApplySettingsToAllNodes()
{
    if (setup == nullptr || engine == nullptr)
        return;
    for (auto& node : setup->GetNodes())
    {
        // Broadcast before each node, including those whose settings are not sent.
        engine->BroadcastCommand04();
        auto* model = node->GetDeviceModel();
        if (model != nullptr && model->GetGroupOn())
            model->SendAllSettings();
    }
}

void MainController::ResetBus()
{
    // Polling is switched on again so that the service passes can find the loudspeakers after the
    // reset.
    pollingEnabled = true;
    if (engine != nullptr)
        engine->ResetNetwork();
}

// ---- the timer: service pass, knob and adapter events -------------------------------------------

void MainController::timerCallback()
{
    // Runs first, so that events from a status parsed in this pass are handled in the same tick.
    ServiceNetwork();
    HandleKnob();
    HandleAdapterEvents();
}

// Moves the volume by whole decibels and tells whether it acted: from -20, 3 steps lead to -17, or
// to -18 if the setup's limit is -18. At the end of the range a further step returns false, and
// the callers then send no change message.
bool MainController::ApplyVolumeStep (int steps)
{
    const float v = volumeDb;
    float t = std::min (std::max (v + (float) steps, kSilenceDb), kMaxVolumeDb);
    // A level a page put outside the knob's range is left for the page.
    if (v > kMaxVolumeDb || v < kSilenceDb || t == v)
        return false;

    if (setup != nullptr)
        t = std::min (t, setup->GetVolumeMaxLimit());
    volumeDb = t;
    SetVolume (t);
    if (setup != nullptr)
        setup->SetVolume (t);
    if (feedback != nullptr)
        feedback->SendVolumeFeedback();
    return true;
}

void MainController::HandleKnob()
{
    auto* knob = setup != nullptr ? setup->GetKnob() : nullptr;
    int rotation = 0;
    bool pressed = false, longPressed = false;
    if (knob == nullptr || ! knob->Poll (rotation, pressed, longPressed))
        return;

    // One poll leads to one action: rotation goes before a press, and a press before a long press.
    if (rotation != 0)
    {
        if (ApplyVolumeStep (rotation))
            knobBroadcaster.sendChangeMessage();
    }
    else if (pressed)
    {
        SetMute (! muted, false);
        knobBroadcaster.sendChangeMessage();
    }
    else if (longPressed)
    {
        SetSubwooferBypass (! subwooferBypassed);
        knobBroadcaster.sendChangeMessage();
    }
}

MainController::AdapterEvents MainController::TakeAdapterEvents()
{
    // The status parser may run on a worker's service pass: the events are
    // taken under the same lock.
    std::lock_guard<std::mutex> g (deviceListMutex);
    AdapterEvents events;
    // Without events the structure is returned as it was created, and nothing is taken from the
    // adapter.
    if (adapter == nullptr || ! adapter->HasPendingEvents())
        return events;
    events.muteToggles = adapter->TakeMuteToggle();
    events.volumeSteps = adapter->TakeVolumeSteps();   // 0 while a potentiometer sets the level
    events.groupStep = adapter->TakeGroupStep();
    return events;
}

void MainController::HandleAdapterEvents()
{
    // Taken before the test for a setup, so events that arrive without one are dropped and do not
    // act later. The lock is free again by the time they are acted on.
    const auto events = TakeAdapterEvents();
    if (setup == nullptr)
        return;

    const int n = setup->GetActiveGroupIndex();
    // Group numbers start at 1 and do not wrap round: a step down from the first group or up from
    // the last does nothing.
    if (events.groupStep == -1 && n > 1)
    {
        ActivateGroup (n - 1, false);
        groupBroadcaster.sendChangeMessage();
    }
    else if (events.groupStep == 1 && n < setup->GetGroupCount())
    {
        ActivateGroup (n + 1, false);
        groupBroadcaster.sendChangeMessage();
    }

    // A group step does not keep the volume from being handled as well, but volume steps go before
    // a mute toggle.
    if (events.volumeSteps != 0)
    {
        if (ApplyVolumeStep (events.volumeSteps))
            knobBroadcaster.sendChangeMessage();
    }
    else if (events.muteToggles != 0)
    {
        SetMute (! muted, false);
        knobBroadcaster.sendChangeMessage();
    }
}

void MainController::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (adapter == nullptr || source != &adapter->GetPotentiometerLevelBroadcaster() || setup == nullptr)
        return;

    // The level also "changes" when the adapter or the potentiometer goes
    // away; only a potentiometer that is there sets the volume.
    if (! adapter->IsOnline() || adapter->GetPotentiometerCount() == 0)
        return;

    // The potentiometer gives an absolute level, not a step, so only the setup's upper limit is
    // applied to it. Listeners hear of it through volumeBroadcaster and not through the knob's
    // broadcaster.
    const float t = std::min (setup->GetVolumeMaxLimit(), adapter->GetPotentiometerLevel());
    volumeDb = t;
    SetVolume (t);
    setup->SetVolume (t);
    if (feedback != nullptr)
        feedback->SendVolumeFeedback();
    volumeBroadcaster.sendChangeMessage();
}
