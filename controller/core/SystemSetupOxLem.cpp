#include "SystemSetup.h"

#include "controller/calibration/OxLemRules.h"

#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"

bool SystemSetup::AreOxLemPairsComplete() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    const auto playsInGroup = [] (const SpeakerNode& n)
    {
        const auto* model = n.GetDeviceModel();
        return model != nullptr && model->GetGroupOn();
    };

    bool complete = true;
    for (auto s : Nodes())
    {
        if (s->GetModelClassName() != OxLemRules::kWooferExtensionClass || ! playsInGroup (*s))
            continue;
        const auto partner = s->GetDeviceModel()->GetPhaseCalibratedWith();
        if (partner.isEmpty() || ! s->IsOnline())
            return false;
        bool paired = false;
        for (auto m : Nodes())
        {
            if (m->GetUniqueName() != partner)
                continue;
            if (! m->IsOnline() || ! playsInGroup (*m))
                return false;
            paired = true;
        }
        complete = complete && paired;
    }
    return complete && GetNodeCount() > 0;
}
