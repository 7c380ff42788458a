#pragma once

#include "ControllerLock.h"
#include "NodeWalk.h"

#include "network/SpeakerNode.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// A setup's speaker nodes, owned, in list order. The list itself is reached
// by no one, the setup included: every look at it is a copy taken under the
// controller lock (a NodeWalk, a count, one node), and a node joins it under
// the same lock. So the service pass may append a loudspeaker it found while
// a page or a worker walks the nodes.
class NodeList
{
public:
    NodeList() = default;
    ~NodeList() { DestroyAll(); }

    // The controller lock the copies are taken under; null for a setup of its
    // own that no other thread sees (a setup being read from a file).
    void SetLock (ControllerLock* controllerLock) noexcept { lock = controllerLock; }
    ControllerLock* GetLock() const noexcept { return lock; }

    NodeWalk Walk() const;
    // The nodes from index first on, as a copy taken under the lock (for a
    // lookup that takes in the nodes appended since it last looked).
    std::vector<SpeakerNode*> CopyFrom (size_t first) const;
    int Count() const;
    // The node at a list position; null outside the list.
    SpeakerNode* At (int index) const;

    // Appends the node under the lock and hands it back.
    SpeakerNode* Append (std::unique_ptr<SpeakerNode> node);
    // Destroys the nodes from the last to the first: for the setup's end,
    // when no walk of it is left.
    void DestroyAll();

private:
    std::vector<std::unique_ptr<SpeakerNode>> nodes;
    ControllerLock* lock = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeList)
};
