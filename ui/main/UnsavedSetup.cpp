/*
 * Tells whether the open setup holds work that exists in no file. The overload taking the
 * controller gathers the views and the path, and the plain one judges each view; work in either is
 * enough.
 */
#include "UnsavedSetup.h"
#include "PageWork.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

#include <algorithm>

namespace UnsavedSetup
{
bool HasWorkWithoutFile (const SetupView& view, bool setupHasFile)
{
    if (setupHasFile || ! view.hasSetup)
        return false;
    if (view.GroupCount() > 1)
        return true;
    if (std::any_of (view.groups.begin(), view.groups.end(), [] (const GroupView& g) { return g.defined; }))
        return true;
    // A negative ring marks a loudspeaker not placed in the layout.
    return std::any_of (view.nodes.begin(), view.nodes.end(), [] (const NodeView& n) { return n.ring >= 0; });
}

bool HasWorkWithoutFile (const SetupView& published, const SetupView* shownAhead, bool setupHasFile)
{
    return HasWorkWithoutFile (published, setupHasFile) || (shownAhead != nullptr && HasWorkWithoutFile (*shownAhead, setupHasFile));
}

bool HasWorkWithoutFile (WindowDoor& controller, const PageWork* shownBy)
{
    // Null here, from a missing page or no pending change, leaves the published view to decide
    // alone.
    const auto shownAhead = shownBy != nullptr ? shownBy->SetupShownAhead() : nullptr;
    const auto view = controller.View();
    return HasWorkWithoutFile (*view, shownAhead.get(), controller.GetCurrentSetupPath().isNotEmpty());
}
}
