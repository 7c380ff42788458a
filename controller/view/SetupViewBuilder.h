#pragma once

#include "SetupView.h"

class SpeakerNode;
class SystemSetup;

// Makes the copy the pages read of a live setup. Bus side only, with the
// controller lock held: it reads the nodes, groups and models as they stand
// and sends nothing.
namespace SetupViewBuilder
{
    SetupView Build (const SystemSetup& setup, int setupId);
    // One loudspeaker with its bound model.
    NodeView ViewOfNode (const SpeakerNode& node);
}
