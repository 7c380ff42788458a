// The system's stop requests end the program whatever its message thread is
// doing: after a freeze the request is still carried out, and a program that
// does not end in time (or is asked a second time) is ended.
#include "app/ForcedEndSettings.h"
#include "app/QuitOnSignal.h"
#include "shell/UserSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace
{
bool RunMessageLoopUntil (const std::function<bool()>& done, int limitMs)
{
    for (int waited = 0; waited < limitMs && ! done(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}
}

TEST (QuitOnSignal, ARequestDuringAFreezeIsCarriedOutAfterIt)
{
    std::atomic<int> quits { 0 }, hardExits { 0 };
    QuitOnSignal watcher ([&] { ++quits; }, 60000, {}, [&] (int) { ++hardExits; });

    ::raise (SIGTERM);
    juce::Thread::sleep (1500);   // the message thread is frozen
    EXPECT_EQ (quits, 0) << "the quit runs on the message thread";

    EXPECT_TRUE (RunMessageLoopUntil ([&] { return quits > 0; }, 5000));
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
    for (int i = 0; i < 300 && exitCode == 0; ++i)
        juce::Thread::sleep (10);

    EXPECT_EQ (exitCode, 128 + SIGTERM);
    EXPECT_TRUE (childrenEnded) << "the children go first";
}

TEST (QuitOnSignal, ASecondRequestEndsTheProgramAtOnce)
{
    std::atomic<int> exitCode { 0 };
    QuitOnSignal watcher ([] {}, 60000, {}, [&] (int code) { exitCode = code; });

    ::raise (SIGINT);
    juce::Thread::sleep (100);
    EXPECT_EQ (exitCode, 0);
    ::raise (SIGTERM);
    for (int i = 0; i < 300 && exitCode == 0; ++i)
        juce::Thread::sleep (10);

    EXPECT_EQ (exitCode, 128 + SIGINT);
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
    for (int i = 0; i < 300 && exitCode == 0; ++i)
        juce::Thread::sleep (10);

    EXPECT_EQ (exitCode, 128 + SIGTERM);
    EXPECT_TRUE (fileHeldTheSettingsAtTheEnd) << file.loadFileAsString();
    forcedEnd.Set (nullptr);
}
