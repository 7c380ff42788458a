#pragma once

#include "network/ThreadRules.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// How many times slower the tests run in this build: instrumented for
// ThreadSanitizer, the program, its stand-ins and the child programs they
// start run several times slower.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kBuildSlowdown = 5;
#else
inline constexpr int kBuildSlowdown = 1;
#endif

// How long a test waits for a state before it calls it a fault. Long enough
// that no load a machine may carry reaches it; a passing test never waits
// this long, it goes on the moment the state holds.
inline constexpr int kStateDeadlineMs = 60000 * kBuildSlowdown;

// Runs the message loop until `holds` is true. At the deadline it fails,
// naming what it waited for, so a test asserts the state, not a span of time:
//   ASSERT_TRUE (PumpUntilTrue ([&] { return confirm.isEnabled(); }, "Confirm enabled"));
inline ::testing::AssertionResult PumpUntilTrue (const std::function<bool()>& holds, const char* what = "the state",
                                                 int deadlineMs = kStateDeadlineMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    while (! holds())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return ::testing::AssertionFailure() << "waited " << deadlineMs << " ms for " << what;
        // What the loop runs is the window's: watched in the window tests.
        ThreadRules::WindowEvents events;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return ::testing::AssertionSuccess();
}

// The same for tests without a message loop: threads report through state the
// condition reads. A condition that reads a file or the screen is looked at
// less often (lookEveryMs).
inline ::testing::AssertionResult WaitUntilTrue (const std::function<bool()>& holds, const char* what = "the state",
                                                 int deadlineMs = kStateDeadlineMs, int lookEveryMs = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);
    while (! holds())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << "waited " << deadlineMs << " ms for " << what;
        std::this_thread::sleep_for (std::chrono::milliseconds (lookEveryMs));
    }
    return ::testing::AssertionSuccess();
}

// Runs the message loop until every message posted before this call has been
// handled: messages run in the order they were posted, so a message of our
// own, once handled, says so. A message handled then may post another (a
// change broadcast from an update): a few rounds follow such chains. What a
// timer, a repaint or another thread brings about later is a state of its
// own, waited for with PumpUntilTrue.
inline ::testing::AssertionResult RunPostedMessages (int rounds = 4)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto handled = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        if (auto r = PumpUntilTrue ([handled] { return handled->load(); }, "the messages posted before"); ! r)
            return r;
    }
    return ::testing::AssertionSuccess();
}
