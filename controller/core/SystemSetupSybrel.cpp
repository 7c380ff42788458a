#include "SystemSetup.h"

#include "SpeakerGroup.h"

#include "models/DeviceModel.h"
#include "models/ModelClasses.h"
#include "network/SpeakerNode.h"

namespace
{
    bool IsSubwooferClass (const juce::String& c)
    {
        return ModelClasses::IsSubwoofer (c);
    }

    bool PlaysInGroup (const SpeakerNode& node)
    {
        const auto* model = node.GetDeviceModel();
        return model != nullptr && model->GetGroupOn();
    }
}

bool SystemSetup::AreSybrelPairsComplete() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    bool complete = true;
    for (auto s : Nodes())
    {
        if (! IsSubwooferClass (s->GetModelClassName()) || ! PlaysInGroup (*s))
            continue;
        const auto partner = s->GetDeviceModel()->GetPhaseCalibratedWith();
        if (partner.isEmpty())
            return false;
        bool paired = false;
        for (auto m : Nodes())
        {
            if (m->GetUniqueName() != partner)
                continue;
            if (! m->IsOnline() || ! PlaysInGroup (*m))
                return false;
            paired = true;
        }
        complete = complete && paired;
    }
    return complete && GetNodeCount() > 0;
}

int SystemSetup::CountSybrelPairs() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    int n = 0;
    for (auto s : Nodes())
        if (IsSubwooferClass (s->GetModelClassName()) && s->IsOnline() && PlaysInGroup (*s))
            ++n;
    return n;
}

void SystemSetup::SoloSybrelPair (int n)
{
    ControllerLock::StepGuard step (GetNodeLock());
    for (auto node : Nodes())
        if (auto* model = node->GetDeviceModel())
            node->SetImageState (model->GetGroupOn() ? SpeakerNode::kImageMuted : SpeakerNode::kImageGroupOff);

    int counted = 0;
    for (auto s : Nodes())
    {
        if (! IsSubwooferClass (s->GetModelClassName()) || ! s->IsOnline() || ! PlaysInGroup (*s) || ++counted != n)
            continue;

        const auto className = s->GetModelClassName();
        const auto partner = s->GetDeviceModel()->GetPhaseCalibratedWith();
        sybrelMonitor = nullptr;
        for (auto m : Nodes())
        {
            if (m.get() == s.get() || m->GetUniqueName() != partner || m->GetDeviceModel() == nullptr)
                continue;
            auto& model = *m->GetDeviceModel();
            model.SetInput (className == "SubwooferGen2" ? 4 : 1, false, false, true, true);
            if (m->SupportsOptionalGain())
                model.SetOptionalGain (0.0f, true);
            SetNodeSolo (*m, true, false);
            sybrelMonitor = m.get();
            break;
        }
        if (s->SupportsOptionalGain())
            s->GetDeviceModel()->SetOptionalGain (0.0f, true);
        SetNodeSolo (*s, true, false);
        sybrelSubwoofer = s.get();
        return;
    }
}
