/*
 * Counts matching nodes in one pass over the view; a view without nodes gives 0.
 */
#include "WooferExtensionCount.h"

#include "controller/view/SetupView.h"

int CountActiveWooferExtensions (const SetupView& view)
{
    int n = 0;
    for (const auto& node : view.nodes)
        if (node.IsInGroup() && node.ModelClass().equalsIgnoreCase ("WooferExtensionGen2"))
            ++n;
    return n;
}
