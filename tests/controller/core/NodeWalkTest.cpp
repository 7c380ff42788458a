// The node list is walked only as a copy taken under the controller lock,
// with the lock held for each node's step: a loudspeaker found meanwhile is
// appended after the step, never under it, and a walk never meets the list
// being reallocated.

#include "controller/core/NodeList.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

std::unique_ptr<SpeakerNode> Node (int64_t serial)
{
    auto node = std::make_unique<SpeakerNode>();
    node->SetSerial (serial);
    return node;
}

struct LockedNodes
{
    ControllerLock lock;
    NodeList nodes;

    explicit LockedNodes (int count)
    {
        nodes.SetLock (&lock);
        for (int i = 0; i < count; ++i)
            nodes.Append (Node (1001 + i));
    }
};

TEST (NodeWalk, AStepHoldsTheLockAndALoudspeakerFoundMeanwhileJoinsAfterIt)
{
    LockedNodes s (3);
    std::atomic<bool> stepEnded { false }, appended { false }, appendedAfterStep { false };
    std::thread service;

    int visited = 0;
    for (auto node : s.nodes.Walk())
    {
        EXPECT_TRUE (s.lock.IsHeldByCurrentThread()) << node->GetSerial();
        if (visited++ == 1)
        {
            // The service finds a loudspeaker while the page is at this node.
            service = std::thread ([&]
            {
                s.nodes.Append (Node (2001));
                appendedAfterStep = stepEnded.load();
                appended = true;
            });
            ASSERT_TRUE (WaitUntilTrue ([&] { return s.lock.GetWaitingCount() == 1; }, "the append waiting for the step"));
            EXPECT_FALSE (appended.load()) << "nothing joins the list under a step";
            stepEnded = true;
        }
    }
    EXPECT_FALSE (s.lock.IsHeldByCurrentThread());
    service.join();

    EXPECT_EQ (visited, 3) << "the walk is the list as it was copied";
    EXPECT_TRUE (appendedAfterStep.load());
    EXPECT_EQ (s.nodes.Count(), 4);
    EXPECT_EQ (s.nodes.At (3)->GetSerial(), 2001);
}

TEST (NodeWalk, AppendingDuringAWalkLeavesTheWalkItsCopy)
{
    LockedNodes s (3);
    std::vector<int64_t> seen;
    for (auto node : s.nodes.Walk())
    {
        seen.push_back (node->GetSerial());
        // Enough to move the list's storage; the thread holds the lock in its
        // step and takes no second hold for the append.
        for (int i = 0; i < 100; ++i)
            s.nodes.Append (Node (5000 + i));
    }
    EXPECT_EQ (seen, (std::vector<int64_t> { 1001, 1002, 1003 }));
    EXPECT_EQ (s.nodes.Count(), 303);
}

TEST (NodeWalk, FindAndContainsAnswerFromTheCopy)
{
    LockedNodes s (4);
    const auto walk = s.nodes.Walk();
    auto* third = s.nodes.At (2);
    EXPECT_EQ (walk.Find ([] (const SpeakerNode& n) { return n.GetSerial() == 1003; }), third);
    EXPECT_EQ (walk.Find ([] (const SpeakerNode& n) { return n.GetSerial() == 9999; }), nullptr);
    EXPECT_TRUE (walk.Contains (third));
    s.nodes.Append (Node (1005));
    EXPECT_FALSE (walk.Contains (s.nodes.At (4))) << "appended after the copy";
    EXPECT_FALSE (walk.Contains (nullptr));
    EXPECT_FALSE (s.lock.IsHeldByCurrentThread());
}

TEST (NodeWalk, ARuleOverAllNodesRunsWithTheLockHeldOnce)
{
    LockedNodes s (3);
    const auto held = s.nodes.Walk().WithAllHeld ([&] (const std::vector<SpeakerNode*>& all)
    {
        return s.lock.IsHeldByCurrentThread() && all.size() == 3u;
    });
    EXPECT_TRUE (held);
    EXPECT_FALSE (s.lock.IsHeldByCurrentThread());
}

} // namespace
