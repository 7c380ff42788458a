#include "UnsavedSetup.h"

#include "controller/core/MainController.h"

namespace UnsavedSetup
{
bool HasWorkWithoutFile (MainController& controller)
{
    if (controller.GetCurrentSetupPath().isNotEmpty())
        return false;
    std::lock_guard<ControllerLock> lock (controller.GetControllerLock());
    auto* setup = controller.GetSetup();
    if (setup == nullptr)
        return false;
    // A new setup starts with one empty group: that alone is no work.
    if (setup->GetGroupCount() > 1)
        return true;
    for (int n = 1; n <= setup->GetGroupCount(); ++n)
        if (auto* group = setup->GetGroup (n); group != nullptr && group->IsDefined())
            return true;
    for (auto& node : setup->GetNodes())
        if (node->GetRing() >= 0)
            return true;
    return false;
}
}
