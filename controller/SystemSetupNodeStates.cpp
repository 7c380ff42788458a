#include "SystemSetup.h"

void SystemSetup::ResetNodeStates()
{
    for (auto& node : nodes)
    {
        auto* model = node->GetDeviceModel();
        if (model != nullptr && model->GetGroupOn())
            node->SetImageState (SpeakerNode::kImageNormal);
    }

    // While the system is muted the loudspeakers keep the mute they were
    // sent; the states are shown again when the mute is released.
    if (! muted)
        UpdateAllNodeStates();
}
