#include "SystemSetup.h"

#include "NodeLookup.h"

#include "network/AdapterDevice.h"
#include "network/KNetFrame.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <optional>

namespace
{
    constexpr const char* kSubwooferGen1Class = "SubwooferGen1";
    constexpr const char* kQJSubwooferGen1Class = "QJSubwooferGen1";
    constexpr int kFirstAddress = SpeakerNode::kFirstAddress;
    constexpr int kLastAddress = SpeakerNode::kLastAddress;

    // Leaves any mute, solo, noise or tone mode the loudspeaker may be in.
    void LeaveSignalModes (DeviceModel& model)
    {
        model.SetOutputMode (false, false, false, false, false, false, false, false, false, 0, 0);
    }

    bool IsQJMonitor (const SpeakerNode& node)
    {
        return node.GetModel() == SpeakerNode::kQJMonitorModel;
    }
}

void SystemSetup::ActivateGroup (int n, bool onTheBus)
{
    ++groupActivations;
    struct Bound
    {
        SpeakerNode* node;
        DeviceModel* member;
        juce::String previousClass;
        bool added;
    };
    std::vector<Bound> bound;
    SpeakerGroup* group = nullptr;
    {
        // The group becomes the active one whole, in one step that sends
        // nothing: every other thread sees the setup before it or after it.
        ControllerLock::StepGuard step (GetNodeLock());
        if (engine == nullptr)
            return;
        group = GetGroup (n);
        if (group == nullptr)
        {
            juce::Logger::writeToLog ("In SystemSetup.ActivateGroup(), there is no group " + juce::String (n));
            return;
        }

        activeGroup = n;
        group->SetEngine (engine);

        // Only the active group's models may reach the loudspeakers: a model of
        // another group that kept its address would change what plays when a
        // page edits that group.
        for (auto& other : groups)
            if (other.get() != group)
                for (auto& member : other->Members())
                    member->SetBusAddress (SpeakerNode::kNoAddress);

        NodeLookup lookup (nodes, group);

        // A group made before a node joined the setup gets a silent member for it.
        std::vector<DeviceModel*> added;
        if (group->GetMemberCount() < GetNodeCount())
        {
            for (auto* node : Nodes().Keep())
            {
                lookup.Update();
                if (lookup.FirstMemberNamed (node->GetUniqueName()) != nullptr)
                    continue;
                auto& member = group->AddDevice (*node);
                BindNode (*node, member);
                member.SetGroupOn (false);
                member.SetEngine (engine);
                added.push_back (&member);
            }
        }

        lookup.Update();
        for (auto* member : group->Members())
        {
            member->SetEngine (engine);
            auto* node = lookup.FirstNodeNamed (member->GetSerialString());
            if (node == nullptr)
                continue;
            const bool isNew = std::find (added.begin(), added.end(), member) != added.end();
            bound.push_back ({ node, member, node->GetModelClassName(), isNew });
            BindNode (*node, *member);
        }
    }

    // Then each loudspeaker hears of its member, a step of its own.
    for (const auto& b : bound)
    {
        ControllerLock::StepGuard step (GetNodeLock());
        if (activeGroup != n || GetGroup (n) != group)
            return;   // another switch took this one's place
        auto& node = *b.node;
        auto& member = *b.member;
        if (b.added)
            LeaveSignalModes (member);

        if (member.GetGroupOn() && onTheBus)
            engine->BroadcastCommand04();
        else if (b.previousClass == kSubwooferGen1Class || b.previousClass == kQJSubwooferGen1Class)
            member.SetPassThrough (true, true);

        LeaveSignalModes (member);
        // The indicators go out once before and once after the input request:
        // some loudspeakers reset them when their input changes.
        if (! member.GetGroupOn())
            node.SetInGroup (false);
        else
            node.UpdateState();
        member.SetInput (member.GetInput(), false, false, true, false);
        if (! member.GetGroupOn())
            node.SetInGroup (false);
        else
            node.UpdateState();
    }

    if (onTheBus)
        UpdateNodesFromBus();
}

void SystemSetup::UpdateNodesFromBus (const std::function<bool()>& stillCurrent, const std::function<void()>& afterEach)
{
    // One address's loudspeaker at a time, each a step of its own under the
    // controller lock: a request of another thread waits for one binding,
    // never for all of them.
    std::optional<NodeLookup> lookup;
    const SpeakerGroup* bindingFor = nullptr;

    for (int a = kFirstAddress; a <= kLastAddress; ++a)
    {
        if (engine == nullptr || engine->GetAddressTableEntry (a) == 0)
            continue;
        // A pass that is to end sends nothing more: its pauses go too.
        if (! kesKNetEngine::MayRequest())
            break;

        {
            ControllerLock::StepGuard step (GetNodeLock());
            if (stillCurrent != nullptr && ! stillCurrent())
                return;
            // Between two steps another group may have become the active one:
            // its switch binds the loudspeakers itself.
            auto* group = GetActiveGroup();
            if (group == nullptr || (bindingFor != nullptr && group != bindingFor))
                return;
            if (! lookup.has_value())
            {
                // Nodes by serial and members by name: a look at every node for
                // every address would grow with the square of the loudspeakers.
                lookup.emplace (nodes, group);
                bindingFor = group;
            }
            BindAddress (a, *lookup);
        }
        if (afterEach != nullptr)
            afterEach();
    }

    SetLedOff (ledOff);
}

void SystemSetup::BindAddress (int a, NodeLookup& lookup)
{
    const uint32_t s = engine->GetAddressTableEntry (a);
    if (s == 0)
        return;

    bool found = false;
    lookup.Update();   // takes in the nodes AddNewNode made for earlier addresses
    for (auto* nodePtr : lookup.NodesWithSerial ((int64_t) s))
    {
        auto& node = *nodePtr;
        if (IsQJMonitor (node))
            continue;
        found = true;
        if (node.IsOnline())
            continue;

        node.SetAddress (a);
        node.SetOnline (true);

        auto* member = lookup.FirstMemberNamed (node.GetUniqueName());
        if (member == nullptr)
            continue;

        engine->BroadcastCommand04();
        BindNode (node, *member);
        SendSettingsOnBinding (node, *member);
        TakeGroupState (node, *member);
        node.QueryIdentity();
        node.ReadBarcode();

        if (node.GetModel() == kQJSubwooferModel)
            BindQJMonitors (node, a, lookup);
    }

    if (! found)
    {
        SleepMs (kNewNodePauseMs);
        engine->BroadcastCommand04();
        AddNewNode (a);
    }
}

void SystemSetup::SendSettingsOnBinding (SpeakerNode& node, DeviceModel& member)
{
    member.SendReset();
    LeaveSignalModes (member);
    if (node.GetAddress() != SpeakerNode::kNoAddress)
        member.SendAllSettings();
    member.SetInput (member.GetInput(), false, false, true, true);
}

void SystemSetup::TakeGroupState (SpeakerNode& node, DeviceModel& member)
{
    if (IsPlaced (node))
        node.SetInGroup (member.GetGroupOn());
    else
        node.SetInGroup (false);   // an unplaced loudspeaker plays in no group
}

void SystemSetup::BindQJMonitors (SpeakerNode& subwoofer, int address, const NodeLookup& lookup)
{
    const auto withSerial = lookup.NodesWithSerial (subwoofer.GetSerial());
    for (auto k = withSerial.rbegin(); k != withSerial.rend(); ++k)
    {
        auto& monitor = **k;
        if (&monitor == &subwoofer || ! IsQJMonitor (monitor))
            continue;

        monitor.SetAddress (address);
        monitor.SetOnline (true);

        for (auto* memberPtr : lookup.MembersNamed (monitor.GetUniqueName()))
        {
            auto& member = *memberPtr;

            engine->BroadcastCommand04();
            BindNode (monitor, member);
            LeaveSignalModes (member);
            if (monitor.GetAddress() != SpeakerNode::kNoAddress)
                member.SendAllSettings();
            member.SetInput (member.GetInput(), false, false, true, true);
            // A monitor plays where its subwoofer is placed.
            if (IsPlaced (subwoofer))
                monitor.SetInGroup (member.GetGroupOn());
            else
                monitor.SetInGroup (false);
        }
    }
}

bool SystemSetup::AddNewNode (int address)
{
    auto* group = GetActiveGroup();
    if (group == nullptr || engine == nullptr)
    {
        juce::Logger::writeToLog ("In SystemSetup.AddNewNode(), no active group for the device at address "
                                  + juce::String (address));
        return false;
    }

    auto created = std::make_unique<SpeakerNode>();
    created->SetEngine (engine);
    if (! created->InitFromNetwork ((int64_t) engine->GetAddressTableEntry (address)))
        return false;
    if (loudspeakerNames != nullptr)
        if (const auto given = loudspeakerNames (created->GetSerial()).trim(); given.isNotEmpty())
            created->SetName (given);

    auto& node = *AppendNode (std::move (created));
    // The member just made for it: in a group with one member per node it is
    // also the one at the node's own position.
    auto& member = group->AddDevice (node);
    BindNode (node, member);
    member.SetGroupOn (false);
    node.SetAddress (address);
    member.SetEngine (engine);
    LeaveSignalModes (member);
    node.UpdateState();
    node.QueryIdentity();
    node.ReadBarcode();
    member.SendReset();
    if (node.GetAddress() != SpeakerNode::kNoAddress)
        member.SendAllSettings();
    node.UpdateState();
    member.SetInput (member.GetInput(), false, false, true, true);

    if (node.GetModel() == kQJSubwooferModel)
        AddQJMonitors (node, address);
    return true;
}

void SystemSetup::AddQJMonitors (const SpeakerNode& subwoofer, int address)
{
    const int64_t serial = subwoofer.GetSerial();
    // Each monitor a step of its own: the threads that wait go in between.
    ControllerLock::LetWaitersIn steps (GetNodeLock());

    for (int output = 1; output <= SpeakerNode::kQJOutputCount; ++output)
    {
        if (output > 1 && GetNodeLock() != nullptr)
            GetNodeLock()->BetweenSteps();
        auto* active = GetActiveGroup();
        if (active == nullptr)
            return;
        auto& group = *active;
        auto created = std::make_unique<SpeakerNode>();
        created->SetEngine (engine);
        created->InitAsQJMonitor (serial);
        created->SetBarcode (kQJChannelBarcodePrefix + juce::String (output));
        // Its output and channel come first: the member made for it takes
        // them, is bound by the unique name they make, and every request it
        // sends names the output (a member of output 0 would stand for no
        // monitor and send nothing).
        // Odd outputs play the left channel, even ones the right.
        const int channel = output % 2 != 0 ? 1 : 2;
        created->SetQJOutput (output);
        created->SetQJInput (channel);

        auto& monitor = *AppendNode (std::move (created));
        auto& member = group.AddDevice (monitor);
        BindNode (monitor, member);
        member.SetGroupOn (false);

        monitor.SetAddress (address);
        member.SetEngine (engine);
        LeaveSignalModes (member);
        monitor.UpdateState();
        if (monitor.GetAddress() != SpeakerNode::kNoAddress)
            member.SendAllSettings();

        member.SetInput (channel, false, false, true, false);
        monitor.SetLayoutPosition (gridSize, -1, -1, -1, false);
    }
}

void SystemSetup::SetMute (bool mute)
{
    if (groups.empty())
        return;
    muted = mute;

    // The adapter's own message belongs to the service pass; this request
    // may come from another thread.
    if (adapter != nullptr && adapter->IsOnline() && engine != nullptr)
    {
        KNetMessage message;
        message.BeginRequest (KNetFrame::kAdapterAddress, AdapterDevice::kIndicatorCommand);
        message.request.AppendByte (mute ? 1 : 0);
        message.EndRequest();
        engine->Transact (message);
    }

    ForEachNode ([mute] (SpeakerNode& node) { node.SetImageState (mute ? SpeakerNode::kImageMuted : SpeakerNode::kImageNormal); });
    ForEachNode ([] (SpeakerNode& node) { node.UpdateState(); });
}
