/*
 * Searches a copied node list. Find holds each node's step only while testing it, so the pointer
 * it returns outlives that step; Contains compares pointers and takes no lock.
 */
#include "NodeWalk.h"

#include <algorithm>

NodeWalk::NodeWalk (std::vector<SpeakerNode*> copy, ControllerLock* controllerLock, std::shared_ptr<const void> keepAlive) noexcept
    : nodes (std::move (copy)), lock (controllerLock), keep (std::move (keepAlive))
{
}

SpeakerNode* NodeWalk::Find (const std::function<bool (const SpeakerNode&)>& test) const
{
    for (auto node : *this)
        if (test (*node))
            return node.get();
    return nullptr;
}

bool NodeWalk::Contains (const SpeakerNode* node) const noexcept
{
    return node != nullptr && std::find (nodes.begin(), nodes.end(), node) != nodes.end();
}
