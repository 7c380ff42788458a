/*
 * Owns the nodes and hands out plain pointers to them, each read or append made under a StepGuard
 * on the lock.
 */
#include "NodeList.h"

void NodeList::DestroyAll()
{
    // Popping from the back fixes the order, which the vector's own clear would leave unspecified.
    while (! nodes.empty())
        nodes.pop_back();
}

NodeWalk NodeList::Walk() const
{
    return NodeWalk (CopyFrom (0), lock);
}

std::vector<SpeakerNode*> NodeList::CopyFrom (size_t first) const
{
    ControllerLock::StepGuard g (lock);
    std::vector<SpeakerNode*> copy;
    // Unsigned subtraction would wrap if first lay past the end: with 5 nodes and first 7 nothing
    // is reserved and the loop adds nothing.
    if (first < nodes.size())
        copy.reserve (nodes.size() - first);
    for (size_t i = first; i < nodes.size(); ++i)
        copy.push_back (nodes[i].get());
    return copy;
}

int NodeList::Count() const
{
    ControllerLock::StepGuard g (lock);
    return (int) nodes.size();
}

SpeakerNode* NodeList::At (int index) const
{
    ControllerLock::StepGuard g (lock);
    return index >= 0 && index < (int) nodes.size() ? nodes[(size_t) index].get() : nullptr;
}

SpeakerNode* NodeList::Append (std::unique_ptr<SpeakerNode> node)
{
    if (node == nullptr)
        return nullptr;
    ControllerLock::StepGuard g (lock);
    nodes.push_back (std::move (node));
    return nodes.back().get();
}
