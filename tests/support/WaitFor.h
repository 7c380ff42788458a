#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

// How long a test waits for a state before it calls it a fault. Long enough
// that no load a machine may carry reaches it; a passing test never waits
// this long, it goes on the moment the state holds.
inline constexpr int kStateDeadlineMs = 60000;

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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return ::testing::AssertionSuccess();
}

// The same for tests without a message loop: threads report through state the
// condition reads.
inline ::testing::AssertionResult WaitUntilTrue (const std::function<bool()>& holds, const char* what = "the state",
                                                 int deadlineMs = kStateDeadlineMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);
    while (! holds())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << "waited " << deadlineMs << " ms for " << what;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return ::testing::AssertionSuccess();
}
