#pragma once

#include "controller/core/SystemSetup.h"

// How a change finds what a page named: a loudspeaker by its unique name, a
// group by its id. Only the functions that build changes use them, on the
// bus side with the controller lock held.
namespace ChangeLookups
{
    // The node of the unique name; null when the setup has none (it was
    // replaced, or the loudspeaker exchanged).
    inline SpeakerNode* NodeNamed (const SystemSetup& setup, const juce::String& uniqueName)
    {
        return setup.FindNode ([&uniqueName] (const SpeakerNode& n) { return n.GetUniqueName() == uniqueName; });
    }

    // The active group when it is the group of that id; null when another
    // one is active: a change meant for one group never reaches another.
    inline SpeakerGroup* ActiveGroupWithId (const SystemSetup& setup, int groupId)
    {
        auto* active = setup.GetActiveGroup();
        return active != nullptr && active->GetId() == groupId ? active : nullptr;
    }
}
