// The system's stop requests end the program whatever its message thread is
// doing: after a freeze the request is still carried out, and a program that
// does not end in time (or is asked a second time) is ended.
#include "app/ForcedEndSettings.h"
#include "app/QuitOnSignal.h"
#include "shell/UserSettings.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace
{
// Longer than any test waits: a program ended within a test was ended by
// the request, not by this time running out.
constexpr int kNeverMs = 10 * kStateDeadlineMs;
constexpr const char* kHandedOver = "Stop request of the system (signal ";
}

TEST (QuitOnSignal, ARequestDuringAFreezeIsCarriedOutAfterIt)
{
    LogCapture log;
    std::atomic<int> quits { 0 }, hardExits { 0 };
    QuitOnSignal watcher ([&] { ++quits; }, kNeverMs, {}, [&] (int) { ++hardExits; });

    ::raise (SIGTERM);
    // The message thread is frozen (it runs no loop here) while the watcher
    // hands the quit over.
    ASSERT_TRUE (WaitUntilTrue ([&] { return log.Contains (kHandedOver); }, "the request handed over"));
    EXPECT_EQ (quits, 0) << "the quit runs on the message thread";

    EXPECT_TRUE (PumpUntilTrue ([&] { return quits > 0; }, "the quit after the freeze"));
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (hardExits, 0);
}

TEST (QuitOnSignal, AProgramStillRunningAfterTheTimeIsEndedWithItsChildren)
{
    std::atomic<int> exitCode { 0 };
    std::atomic<bool> childrenEnded { false };
    QuitOnSignal watcher ([] {}, 300, [&] { childrenEnded = true; }, [&] (int code) { exitCode = code; });

    ::raise (SIGTERM);
    // The message thread never comes round to the quit.
    EXPECT_TRUE (WaitUntilTrue ([&] { return exitCode != 0; }, "the program ended"));

    EXPECT_EQ (exitCode, 128 + SIGTERM);
    EXPECT_TRUE (childrenEnded) << "the children go first";
}

TEST (QuitOnSignal, ASecondRequestEndsTheProgramAtOnce)
{
    LogCapture log;
    std::atomic<int> exitCode { 0 };
    QuitOnSignal watcher ([] {}, kNeverMs, {}, [&] (int code) { exitCode = code; });

    ::raise (SIGINT);
    ASSERT_TRUE (WaitUntilTrue ([&] { return log.Contains (kHandedOver); }, "the first request handed over"));
    EXPECT_EQ (exitCode, 0);
    ::raise (SIGTERM);
    EXPECT_TRUE (WaitUntilTrue ([&] { return exitCode != 0; }, "the program ended"));

    EXPECT_EQ (exitCode, 128 + SIGINT);
    EXPECT_TRUE (log.Contains ("A second stop request: ending now"));
}

TEST (QuitOnSignal, AForcedEndStillWritesTheSettingsTheUserChanged)
{
    TempFolder home;
    UserSettings settings (home.folder);
    ForcedEndSettings forcedEnd;
    forcedEnd.Set (&settings);
    // Changed on the message thread, which then freezes before the settings'
    // own save (seconds later, on its timer) could run.
    settings.Get().setValue (UserSettings::Keys::theme, "light");
    settings.Get().setValue (UserSettings::Keys::lastUsedSetup, "/home/user/Studio A.kjv");
    ASSERT_FALSE (settings.GetFile().existsAsFile() && settings.GetFile().loadFileAsString().contains ("Studio A"));

    std::atomic<int> exitCode { 0 };
    std::atomic<bool> fileHeldTheSettingsAtTheEnd { false };
    const auto file = settings.GetFile();
    QuitOnSignal watcher ([] {}, 300, [&] { forcedEnd.Write(); },
                          [&] (int code)
                          {
                              const auto text = file.loadFileAsString();
                              fileHeldTheSettingsAtTheEnd = text.contains ("Studio A.kjv") && text.contains ("light");
                              exitCode = code;
                          });

    ::raise (SIGTERM);
    EXPECT_TRUE (WaitUntilTrue ([&] { return exitCode != 0; }, "the program ended"));

    EXPECT_EQ (exitCode, 128 + SIGTERM);
    EXPECT_TRUE (fileHeldTheSettingsAtTheEnd) << file.loadFileAsString();
    forcedEnd.Set (nullptr);
}
