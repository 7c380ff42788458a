// Once the program starts to quit by any road (not only on a stop request of
// the system), the watcher bounds the end: an end that does not finish is
// ended, children first; one that finishes is left alone.
#include "app/QuitOnSignal.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>

TEST (ForcedEnd, AQuitThatDoesNotFinishIsEndedWithoutAnySignal)
{
    std::atomic<int> quits { 0 }, exitCode { -1 };
    std::atomic<bool> childrenEnded { false }, childrenFirst { false };
    QuitOnSignal watcher ([&] { ++quits; }, 200, [&] { childrenEnded = true; },
                          [&] (int code)
                          {
                              childrenFirst = childrenEnded.load();
                              exitCode = code;
                          });

    watcher.BeginEnd();   // the program's own quit, e.g. File > Exit, then a worker that never ends
    ASSERT_TRUE (WaitUntilTrue ([&] { return exitCode >= 0; }, "the forced end"));
    EXPECT_EQ (exitCode, 1) << "not a signal's code";
    EXPECT_TRUE (childrenFirst);
    EXPECT_EQ (quits, 0) << "the quit was under way already: not asked again";
}

TEST (ForcedEnd, AQuitThatFinishesIsNotForced)
{
    std::atomic<int> exitCode { -1 };
    {
        QuitOnSignal watcher ([] {}, 60000, {}, [&] (int code) { exitCode = code; });
        watcher.BeginEnd();
        watcher.BeginEnd();
    }   // the end of the shutdown: the watcher goes
    EXPECT_EQ (exitCode, -1);
}
