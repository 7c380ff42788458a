/*
 * Takes nodes and groups into the open setup, keeps the index of the active group in range, passes
 * group values on to that group and runs the USB knob. The bus master is handed to a node or a
 * read group as it joins, so SetEngine has to come before they are added. The group values all go
 * through GetActiveGroup: without a group a setter drops its value and a getter answers a fixed
 * default. The knob stands apart from the controller lock, under a mutex of its own.
 */
#include "SystemSetup.h"

#include "controller/remote/kesPowerMateUSB.h"

#include "network/AdapterDevice.h"
#include "network/kesKNetEngine.h"

#include <algorithm>

SystemSetup::SystemSetup() = default;

SystemSetup::~SystemSetup()
{
    // Groups first: the nodes only point at their members.
    while (! groups.empty())
        groups.pop_back();
    nodes.DestroyAll();
    if (knob != nullptr)
    {
        // knobLock is not taken here: no other thread may still be using the setup once its
        // destructor runs.
        knob->Close();
        knob.reset();
    }
}

void SystemSetup::SetEngine (kesKNetEngine* newEngine, AdapterDevice* adapterToUse)
{
    // The engine is replaced even by null, while a null adapter keeps the one already set. Nodes
    // and groups already in the lists are not told of the change here.
    engine = newEngine;
    if (adapterToUse != nullptr)
        adapter = adapterToUse;
}

void SystemSetup::SleepMs (int ms)
{
    if (engine != nullptr)
        engine->Pause (ms);
}

// ---- nodes and groups ------------------------------------------------------------------

void SystemSetup::ForEachNode (const std::function<void (SpeakerNode&)>& step) const
{
    // The walk goes over a copy of the list, so a node that a step appends is not visited in this
    // round.
    for (auto node : Nodes())
        step (*node);
}

juce::StringArray SystemSetup::GetUniqueNames() const
{
    juce::StringArray names;
    for (auto node : Nodes())
        names.add (node->GetUniqueName());
    return names;
}

void SystemSetup::AddNode (std::unique_ptr<SpeakerNode> node)
{
    AppendNode (std::move (node));
}

SpeakerNode* SystemSetup::AppendNode (std::unique_ptr<SpeakerNode> node)
{
    // A null node is refused here, which also covers AddNode; the caller gets null and the list
    // stays as it was.
    if (node == nullptr)
        return nullptr;
    node->SetEngine (engine);
    return nodes.Append (std::move (node));
}

SpeakerGroup* SystemSetup::GetGroup (int n) const noexcept
{
    // An activeGroup of 0, the value without groups, fails the first test, so GetActiveGroup then
    // gives null.
    return n >= 1 && n <= (int) groups.size() ? groups[(size_t) (n - 1)].get() : nullptr;
}

bool SystemSetup::HasGroup (const SpeakerGroup* group) const noexcept
{
    // Only addresses are compared and the pointer is never followed, so a group already destroyed
    // can be asked about.
    return group != nullptr
           && std::any_of (groups.begin(), groups.end(), [group] (const auto& g) { return g.get() == group; });
}

void SystemSetup::AddReadGroup (std::unique_ptr<SpeakerGroup> group)
{
    if (group == nullptr)
        return;
    group->SetEngine (engine);
    AppendGroup (std::move (group));
}

SpeakerGroup& SystemSetup::AppendGroup (std::unique_ptr<SpeakerGroup> group)
{
    // The group must not be null; AddReadGroup checks that before calling. The returned reference
    // outlasts growth of the vector, which moves the owning pointers and not the groups.
    group->SetMemberLock (nodes.GetLock());
    return *groups.emplace_back (std::move (group));
}

void SystemSetup::SetNodeLock (ControllerLock* lock) noexcept
{
    // Covers the groups present now; later ones take the lock from the node list in AppendGroup.
    nodes.SetLock (lock);
    for (auto& group : groups)
        group->SetMemberLock (lock);
}

void SystemSetup::SetActiveGroupIndex (int n) noexcept
{
    // Counted even when the index stays the same. With three groups, 3 is kept, while 0 or 4
    // becomes 1. Only the index changes: the nodes stay bound to the members they had.
    ++groupActivations;
    if (groups.empty())
        activeGroup = 0;
    else
        activeGroup = n >= 1 && n <= (int) groups.size() ? n : 1;
}

void SystemSetup::BindNode (SpeakerNode& node, DeviceModel& member)
{
    // The node borrows the member, which its group owns, so the binding has to be undone or
    // replaced before that group goes away.
    node.SetDeviceModel (&member);
    member.SetBusAddress (node.GetAddress());
}

// ---- system settings ---------------------------------------------------------------------

void SystemSetup::SetVolumeMaxLimit (float dB) noexcept
{
    // Clamped to -60..0 dB: 5 becomes 0 and -75 becomes -60.
    volumeMaxLimit = dB > kMaxVolumeLimit ? kMaxVolumeLimit : (dB < kMinVolumeLimit ? kMinVolumeLimit : dB);
}

void SystemSetup::SetInputMode (int mode) noexcept
{
    // A mode outside 0..3 is ignored and the earlier one stays, unlike the volume limit, which is
    // clamped.
    if (mode >= 0 && mode <= kMaxInputMode)
        inputMode = mode;
}

int SystemSetup::GetInputMode() const noexcept
{
    return inputMode >= 0 && inputMode <= kMaxInputMode ? inputMode : kDefaultInputMode;
}

void SystemSetup::SetLedOff (int value)
{
    // The pass calls this between its steps, without the controller lock:
    // the value and each loudspeaker's LEDs change in steps of their own
    // under it, as the copy the window reads is built under it.
    {
        ControllerLock::StepGuard step (GetNodeLock());
        ledOff = value;
    }
    for (auto node : Nodes())
    {
        ControllerLock::StepGuard step (GetNodeLock());
        // Stored before UpdateState, so that the state sent next carries the new value.
        node->SetLedOff (value);
        node->UpdateState();
    }
}

void SystemSetup::UpdateAllNodeStates()
{
    ForEachNode ([] (SpeakerNode& node) { node.UpdateState(); });
}

// ---- active-group values -------------------------------------------------------------------

void SystemSetup::SetVolumePreset (int which, float dB)
{
    if (auto* group = GetActiveGroup())
        group->SetVolumePreset (which, dB);
}

float SystemSetup::GetVolumePreset (int which) const
{
    auto* group = GetActiveGroup();
    return group != nullptr ? group->GetVolumePreset (which) : kNoVolumePreset;
}

void SystemSetup::SetVolumeMute (bool on)
{
    if (auto* group = GetActiveGroup())
        group->SetVolumeMute (on);
}

bool SystemSetup::GetVolumeMute() const
{
    auto* group = GetActiveGroup();
    return group != nullptr && group->GetVolumeMute();
}

void SystemSetup::SetVolumeDim (bool on)
{
    if (auto* group = GetActiveGroup())
        group->SetVolumeDim (on);
}

bool SystemSetup::GetVolumeDim() const
{
    auto* group = GetActiveGroup();
    return group != nullptr && group->GetVolumeDim();
}

void SystemSetup::SetSubwooferBypass (bool on)
{
    if (auto* group = GetActiveGroup())
        group->SetSubwooferBypass (on);
}

bool SystemSetup::GetSubwooferBypass() const
{
    auto* group = GetActiveGroup();
    return group != nullptr && group->GetSubwooferBypass();
}

void SystemSetup::SetReferenceLevelActive (bool on)
{
    if (auto* group = GetActiveGroup())
        group->SetReferenceLevelActive (on);
}

bool SystemSetup::GetReferenceLevelActive() const
{
    auto* group = GetActiveGroup();
    return group != nullptr && group->GetReferenceLevelActive();
}

float SystemSetup::GetGroupSensitivity() const
{
    auto* group = GetActiveGroup();
    return group != nullptr ? group->GetSensitivity() : 0.0f;
}

void SystemSetup::SetGroupSensitivity (float dB)
{
    if (auto* group = GetActiveGroup())
        group->SetSensitivity (dB);
}

int SystemSetup::GetVideoDelay() const
{
    auto* group = GetActiveGroup();
    return group != nullptr ? group->GetVideoDelay() : 0;
}

int SystemSetup::GetMaxSystemDelay() const
{
    auto* group = GetActiveGroup();
    return group != nullptr ? group->GetMaxDelay() : kNoSystemDelayHeadroom;
}

void SystemSetup::SetSystemDelay (int ms)
{
    if (auto* group = GetActiveGroup())
        group->SetVideoDelay (ms);
}

bool SystemSetup::SetNodeDelay (int nodeIndex, double ms)
{
    auto* node = GetNode (nodeIndex);
    if (node == nullptr)
        return false;
    bool result = false;
    {
        // The node's step ends with this block, before the group-wide delay is looked at. A node
        // without a model returns early and leaves the system delay alone.
        auto step = Guard (*node);
        auto* model = node->GetDeviceModel();
        if (model == nullptr)
            return false;
        result = model->SetDelay (ms, false);
    }

    // A longer node delay leaves less room for the system delay.
    const int maxSystemDelay = GetMaxSystemDelay();
    // If the system delay is 10 and the members now leave room for 7, it drops to 7. Without an
    // active group 0 is compared with 10 and nothing happens.
    if (GetVideoDelay() > maxSystemDelay)
        SetSystemDelay (maxSystemDelay);
    return result;
}

// ---- USB volume knob ----------------------------------------------------------------------

bool SystemSetup::EnablePowerMate()
{
    std::lock_guard<std::mutex> g (knobLock);
    if (knob == nullptr)
        knob = knobFactory != nullptr ? knobFactory() : std::make_unique<kesPowerMateUSB> (CreateSystemHidApi());
    if (knob == nullptr)
        return false;
    // A knob that did not connect is kept, so the next call opens the same object again instead of
    // making another.
    knob->Open();
    return knob->IsConnected();
}

void SystemSetup::DisablePowerMate()
{
    std::lock_guard<std::mutex> g (knobLock);
    if (knob == nullptr)
        return;
    knob->Close();
    knob.reset();
}

bool SystemSetup::PollKnob (int& rotation, bool& pressed, bool& longPressed)
{
    std::lock_guard<std::mutex> g (knobLock);
    // Without a knob the result is false and the three output arguments keep what the caller put
    // in them.
    return knob != nullptr && knob->Poll (rotation, pressed, longPressed);
}

bool SystemSetup::IsKnobConnected() const
{
    std::lock_guard<std::mutex> g (knobLock);
    return knob != nullptr && knob->IsConnected();
}

void SystemSetup::SetPowerMateEnabled (bool on)
{
    // The setting records the choice, whether or not a knob connects. knobLock is left to the two
    // calls below: they take it themselves, and a std::mutex cannot be locked twice by one thread.
    powerMateEnabled = on;
    if (on)
        EnablePowerMate();
    else
        DisablePowerMate();
}
