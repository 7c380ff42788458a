#include "SystemSetup.h"

#include "models/ModelClasses.h"
#include "network/kesKNetEngine.h"

#include <initializer_list>

namespace
{
    constexpr const char* kAesEbuClass = "AesEbuDev";
    constexpr const char* kSubwooferGen2Class = "SubwooferGen2";
    constexpr const char* kSubwooferGen1Class = "SubwooferGen1";
    constexpr const char* kWooferExtensionClass = "WooferExtensionGen2";

    bool IsSubwooferClass (const juce::String& className)
    {
        return ModelClasses::IsSubwoofer (className);
    }

    bool IsOnInGroup (const SpeakerNode& node)
    {
        return node.GetDeviceModel() != nullptr && node.GetDeviceModel()->GetGroupOn();
    }
}

// ---- queries over nodes ---------------------------------------------------------------------

bool SystemSetup::HasActiveSubwoofer() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    for (auto node : Nodes())
    {
        if (node->GetRing() < 0 || ! IsOnInGroup (*node) || ! IsSubwooferClass (node->GetModelClassName()))
            continue;
        int crossover = 0;
        node->GetDeviceModel()->GetCrossover (crossover);
        if (crossover > DeviceModel::kFullBandCrossover)
            return true;
    }
    return false;
}

bool SystemSetup::HasActiveWooferExtension() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    for (auto node : Nodes())
        if (node->GetRing() >= 0 && IsOnInGroup (*node) && node->GetModelClassName() == kWooferExtensionClass)
            return true;
    return false;
}

int SystemSetup::CountActiveSubwoofers() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    int count = 0;
    for (auto node : Nodes())
        if (node->IsOnline() && IsOnInGroup (*node) && IsSubwooferClass (node->GetModelClassName()))
            ++count;
    return count;
}

bool SystemSetup::HasK210() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    for (auto node : Nodes())
        if (node->GetModel() == kK210Model)
            return true;
    return false;
}

bool SystemSetup::HasAesInputChannel() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    for (auto node : Nodes())
        if (node->GetModel() != kK210Model && node->GetDeviceModel() != nullptr && node->GetDeviceModel()->GetAesChannel (1) > 0)
            return true;
    return false;
}

bool SystemSetup::IsSubwooferGen1 (const SpeakerNode& node)
{
    return node.GetModelClassName() == kSubwooferGen1Class;
}

int SystemSetup::CountStoredSwitchOff (ControllerLock* nodeLock)
{
    auto lock = [nodeLock] { return nodeLock != nullptr ? std::unique_lock<ControllerLock> (*nodeLock) : std::unique_lock<ControllerLock>(); };

    int off = 0;
    for (int i = 0;; ++i)
    {
        {
            auto held = lock();
            auto* node = GetNode (i);
            if (node == nullptr)
                break;
            if (! IsOnInGroup (*node) || ! node->HasStoredSwitch())
                continue;
        }
        if (engine != nullptr)
            engine->BroadcastCommand04();
        SleepMs (kStoredSwitchPauseMs);

        auto held = lock();
        auto* node = GetNode (i);
        // The group may have changed during the pause.
        if (node != nullptr && IsOnInGroup (*node) && ! node->GetDeviceModel()->IsStoredSwitchOn())
            ++off;
    }
    return off;
}

// ---- routing of the active group --------------------------------------------------------------

void SystemSetup::UpdateSubwooferAesLink()
{
    // Both walks go a loudspeaker at a time.
    bool link = false;
    for (auto node : Nodes())
    {
        if (IsOnInGroup (*node) && node->GetModelClassName() == kAesEbuClass)
        {
            link = true;
            break;
        }
    }

    for (auto node : Nodes())
        if (node->GetModelClassName() == kSubwooferGen2Class)
            node->GetDeviceModel()->SetMultiChannelAesEbu (link, false);
}

void SystemSetup::ApplyBassManagement()
{
    // A step per loudspeaker: a request asked meanwhile goes out between two
    // of them. Groups change only on the thread that runs this (or under a
    // hold it already has), so the group stays.
    SpeakerGroup* group = nullptr;
    bool subwoofer = false;
    {
        ControllerLock::StepGuard step (GetNodeLock());
        group = GetActiveGroup();
        subwoofer = group != nullptr && HasActiveSubwoofer();
    }
    if (group == nullptr)
        return;

    bool fullBandEverywhere = false;
    for (auto node : Nodes())
    {
        auto* model = node->GetDeviceModel();
        if (model == nullptr)
            continue;

        if (! subwoofer)
        {
            model->SetCrossover (DeviceModel::kFullBandCrossover, false);
            fullBandEverywhere = true;
            continue;
        }

        int crossover = 0;
        model->GetCrossover (crossover);
        if (crossover == DeviceModel::kFullBandCrossover)
        {
            model->SetCrossover (group->IsCrossoverGlobalMode() ? group->GetCrossover() : DeviceModel::kFullBandCrossover, false);
            group->SetSubwooferBypass (false);
        }
    }

    // Without a subwoofer the whole group plays full band; the group-wide
    // part is the same for every node, so it is done once.
    if (fullBandEverywhere)
    {
        ControllerLock::StepGuard step (GetNodeLock());
        if (group->IsCrossoverGlobalMode())
        {
            group->SetCrossover (DeviceModel::kFullBandCrossover);
            for (auto& member : group->Members())
            {
                int crossover = 0;
                member->GetCrossover (crossover);
                if (crossover > 0)
                    member->SetCrossover (DeviceModel::kFullBandCrossover, false);
            }
        }
        group->SetSubwooferBypass (false);
    }
}

int SystemSetup::GetAudioInputMode() const
{
    auto* group = GetActiveGroup();
    return group != nullptr ? group->GetAudioInputMode() : 0;
}

void SystemSetup::SetGroupInputMode (int mode)
{
    // The group under the lock, then a step per loudspeaker (as in
    // ApplyBassManagement: groups change only on the thread that runs this).
    {
        ControllerLock::StepGuard step (GetNodeLock());
        auto* group = GetActiveGroup();
        if (group == nullptr)
            return;
        group->SetAudioInput (mode);
    }
    for (auto node : Nodes())
        if (node->GetDeviceModel() != nullptr)
            node->ApplyGroupInputMode (mode);
    if (mode == SpeakerGroup::kDigitalInput)
        UpdateSubwooferAesLink();
    ApplyBassManagement();
}
