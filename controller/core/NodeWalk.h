#pragma once

#include "ControllerLock.h"

#include "network/SpeakerNode.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

// The only way to go through a setup's nodes from outside the setup: a copy
// of the node list taken under the controller lock, walked one node at a
// time with the lock held (as a request) around each node's step.
//
//   for (auto node : setup.Nodes())      // node holds the lock while it lives
//       node->SetImageState (...);
//
// A node's step is what a range-for body does with it: the reads and writes
// of the node, its model and the group, and the bus requests that go with
// them. The service pass, which appends loudspeakers it finds, waits for the
// step, so the walk never meets a list being reallocated nor a node half bound. A thread
// that holds the lock already (the pass itself, a group being applied) walks
// without a second hold.
//
// A step holds the lock: inside it, nothing that takes the lock as an
// ordinary holder (SetLevelOnThisThread, ActivateGroup, NewSetup) may be called.
//
// Nodes are never taken out of a live setup, and a walk keeps its setup
// alive: the copy's nodes stay valid for as long as the walk lives, also
// when another thread replaces the setup between two steps.
class NodeWalk
{
public:
    // One node with the controller lock held (unless the thread holds it
    // already) for as long as the step lives.
    class Step
    {
    public:
        SpeakerNode& operator*() const noexcept { return *node; }
        SpeakerNode* operator->() const noexcept { return node; }
        SpeakerNode* get() const noexcept { return node; }

        Step (const Step&) = delete;
        Step& operator= (const Step&) = delete;
        // Inside a Yielding hold the threads that wait go before the next step.
        ~Step()
        {
            if (lock != nullptr)
                lock->BetweenSteps();
        }

    private:
        friend class NodeWalk;
        Step (SpeakerNode& n, ControllerLock* l) : guard (l), node (&n), lock (l) {}

        ControllerLock::StepGuard guard;
        SpeakerNode* node;
        ControllerLock* lock;
    };

    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Step;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Step;

        Step operator*() const { return walk->At (index); }
        Iterator& operator++() noexcept { ++index; return *this; }
        bool operator== (const Iterator& other) const noexcept { return index == other.index; }
        bool operator!= (const Iterator& other) const noexcept { return index != other.index; }

    private:
        friend class NodeWalk;
        Iterator (const NodeWalk& w, size_t i) noexcept : walk (&w), index (i) {}
        const NodeWalk* walk;
        size_t index;
    };

    NodeWalk() = default;
    // nodes: a copy taken under lock (null for a setup no other thread sees).
    // keep: what keeps the nodes alive for as long as the walk lives (the
    // setup, which another thread may replace between two steps).
    NodeWalk (std::vector<SpeakerNode*> nodes, ControllerLock* lock, std::shared_ptr<const void> keep = {}) noexcept;

    Iterator begin() const noexcept { return { *this, 0 }; }
    Iterator end() const noexcept { return { *this, nodes.size() }; }
    size_t size() const noexcept { return nodes.size(); }
    bool empty() const noexcept { return nodes.empty(); }

    // The step of the i-th node of the copy (i < size()).
    Step At (size_t i) const { return Step (*nodes[i], lock); }
    // One node's step outside a walk, for a page's action on a node it keeps.
    static Step Guard (SpeakerNode& node, ControllerLock* lock) { return Step (node, lock); }
    Step operator[] (size_t i) const { return At (i); }

    // The first node of the copy for which test holds, each test run in its
    // node's step; null when none does.
    SpeakerNode* Find (const std::function<bool (const SpeakerNode&)>& test) const;
    bool Contains (const SpeakerNode* node) const noexcept;

    // rule (the copy's nodes) with the lock held once around the whole of
    // it: for a page's rule that looks at the nodes together (a partner, an
    // editor's target). The rule does nothing slow.
    template <typename Rule>
    auto WithAllHeld (Rule&& rule) const
    {
        ControllerLock::StepGuard hold (lock);
        return rule (nodes);
    }

    // The nodes themselves, for keeping them (the cells of a page's grid, a
    // result read for a node) or for a walk whose step must end before slow
    // work (a file read). Whatever is done to one of them is a step of its
    // own (SystemSetup::Guard).
    // (A walk that is about to go hands its nodes over, so that
    // `for (auto* n : setup.Nodes().Keep())` holds no dangling reference.)
    const std::vector<SpeakerNode*>& Keep() const& noexcept { return nodes; }
    std::vector<SpeakerNode*> Keep() && noexcept { return std::move (nodes); }
    // The lock the walk follows; null for a setup no other thread sees.
    ControllerLock* GetLock() const noexcept { return lock; }

private:
    std::vector<SpeakerNode*> nodes;
    ControllerLock* lock = nullptr;
    std::shared_ptr<const void> keep;
};
