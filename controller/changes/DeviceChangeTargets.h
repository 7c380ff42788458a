#pragma once

#include <juce_core/juce_core.h>

class DeviceModel;
class SpeakerGroup;
class SpeakerNode;
class SystemSetup;

// How the loudspeaker pages' changes find what a page named, on the bus side
// with the controller lock held: a loudspeaker by its unique name, a group by
// its id. A page's change goes only to the group it was made in: once
// another group is active, its loudspeakers play another group's models.
namespace DeviceChangeTargets
{
    SpeakerNode* NodeNamed (const SystemSetup& setup, const juce::String& uniqueName);
    // The group with the id while it is the active one; null otherwise.
    SpeakerGroup* ActiveGroupWithId (const SystemSetup& setup, int groupId);
    // The loudspeaker's model while the group with the id is the active one
    // and the model is one of its members; null otherwise.
    DeviceModel* ModelInGroup (const SystemSetup& setup, int groupId, const juce::String& uniqueName);
}
