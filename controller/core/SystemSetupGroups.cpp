#include "SystemSetup.h"

#include <algorithm>

juce::String SystemSetup::GetGroupName (int n) const
{
    auto* group = n == 0 ? GetActiveGroup() : GetGroup (n);
    return group != nullptr ? group->GetName() : juce::String();
}

void SystemSetup::RenameActiveGroup (const juce::String& name)
{
    if (auto* group = GetActiveGroup())
        group->SetName (name);
}

void SystemSetup::MarkActiveGroupDefined()
{
    if (auto* group = GetActiveGroup())
        group->MarkDefined();
}

void SystemSetup::AddGroup()
{
    // The group list changes in one step; the new group is then activated
    // and routed a loudspeaker at a time (ActivateGroup, ApplyBassManagement).
    bool copied = false;
    {
        ControllerLock::StepGuard step (GetNodeLock());
        if (auto* active = GetActiveGroup(); active != nullptr || ! groups.empty())
        {
            const auto& source = active != nullptr ? *active : *groups.back();
            AppendGroup (std::make_unique<SpeakerGroup> (source, false));
            groups.back()->SetEngine (engine);
            copied = true;
        }
        else
        {
            AppendGroup (std::make_unique<SpeakerGroup>()).SetEngine (engine);
        }
    }
    if (copied)
    {
        SleepMs (kNewGroupPauseMs);
        {
            ControllerLock::StepGuard step (GetNodeLock());
            activeGroup = GetGroupCount();
            MakeUniqueGroupName();
        }
        ActivateGroup (GetGroupCount());
    }
    else
    {
        auto& group = *groups.back();
        for (auto node : Nodes())
        {
            BindNode (*node, group.AddDevice (*node));
            node->UpdateState();
        }
        {
            ControllerLock::StepGuard step (GetNodeLock());
            activeGroup = GetGroupCount();
        }
        ActivateGroup (GetGroupCount());
        ControllerLock::StepGuard step (GetNodeLock());
        UpdateSubwooferAesLink();
    }
    ApplyBassManagement();
}

void SystemSetup::DuplicateGroup()
{
    if (auto* active = GetActiveGroup(); active != nullptr || ! groups.empty())
    {
        const auto& source = active != nullptr ? *active : *groups.back();
        AppendGroup (std::make_unique<SpeakerGroup> (source, true));
        activeGroup = GetGroupCount();
        MakeUniqueGroupName();
    }
    else
    {
        auto& group = AppendGroup (std::make_unique<SpeakerGroup>());
        for (auto node : Nodes())
        {
            BindNode (*node, group.AddDevice (*node));
            node->UpdateState();
        }
        activeGroup = GetGroupCount();
    }
    ActivateGroup (activeGroup);
}

std::unique_ptr<SpeakerGroup> SystemSetup::RemoveActiveGroup()
{
    if (groups.empty())
        return nullptr;

    ++groupActivations;
    const int current = activeGroup;
    const int index = current >= 1 && current <= GetGroupCount() ? current : GetGroupCount();
    auto removed = std::move (groups[(size_t) (index - 1)]);
    groups.erase (groups.begin() + (index - 1));

    // The caller destroys the group: no node may keep pointing into it.
    for (auto node : Nodes())
        if (removed->HasMember (node->GetDeviceModel()))
            node->SetDeviceModel (nullptr);

    activeGroup = index;
    if (GetGroupCount() < activeGroup)
        --activeGroup;
    return removed;
}

bool SystemSetup::RestoreGroup (const SpeakerGroup* group, const juce::MemoryBlock& block)
{
    if (group == nullptr || group == GetActiveGroup())
        return false;
    const auto place = std::find_if (groups.begin(), groups.end(), [group] (const auto& g) { return g.get() == group; });
    if (place == groups.end())
        return false;

    auto restored = std::make_unique<SpeakerGroup>();
    restored->SetEngine (engine);
    juce::MemoryInputStream in (block, false);
    if (! restored->ReadBlock (in))
        return false;
    if (group->IsDefined())
        restored->MarkDefined();
    juce::String status, saved;
    group->GetCalibrationTexts (status, saved);
    restored->SetCalibrationTexts (status, restored->GetCalibrated());
    // Only the active group's models may reach the loudspeakers.
    for (auto& member : restored->Members())
        member->SetBusAddress (SpeakerNode::kNoAddress);
    restored->SetMemberLock (nodes.GetLock());
    restored->TakeIdOf (*group);
    *place = std::move (restored);
    return true;
}

void SystemSetup::MakeUniqueGroupName()
{
    auto* active = GetActiveGroup();
    if (active == nullptr)
        return;

    int n = GetGroupCount();
    auto candidate = kGroupNamePrefix + juce::String (n);
    // Each clash moves the number on and starts the walk again, so the name
    // found clashes with no group at all. There are fewer clashes than groups.
    for (bool clash = true; clash;)
    {
        clash = false;
        for (auto& group : groups)
        {
            if (group.get() == active || group->GetName() != candidate)
                continue;
            candidate = kGroupNamePrefix + juce::String (++n);
            clash = true;
            break;
        }
    }
    active->SetName (candidate);
}

bool SystemSetup::IsGroupNameTaken (juce::String& name) const
{
    auto* active = GetActiveGroup();
    for (auto& group : groups)
    {
        if (group.get() == active || group->GetName() != name)
            continue;
        name = active != nullptr ? active->GetName() : juce::String();
        return true;
    }
    return false;
}
