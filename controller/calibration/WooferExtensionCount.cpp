#include "WooferExtensionCount.h"

#include "controller/core/SystemSetup.h"
#include "network/SpeakerNode.h"

int CountActiveWooferExtensions (const SystemSetup& setup)
{
    int n = 0;
    for (auto node : setup.Nodes())
        if (node->IsInGroup() && node->GetModelClassName().equalsIgnoreCase ("WooferExtensionGen2"))
            ++n;
    return n;
}
