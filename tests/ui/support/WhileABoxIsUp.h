#pragma once

#include "ui/main/GuiControllerUi.h"

#include <gtest/gtest.h>

#include <functional>

// The program's own progress window, run from the test's code as a page
// runs it, with the user's action (a close button pressed) coming in its
// loop while it is up. Returns once the box has gone; fails when the
// action never ran while it was up.
inline ::testing::AssertionResult WhileAProgressWindowIsUp (const juce::String& title, const std::function<void()>& action)
{
    juce::WaitableEvent done { true };
    juce::MessageManager::callAsync ([&]
    {
        action();
        done.signal();
    });
    GuiControllerUi boxes;
    const bool ended = boxes.RunWithProgress (title, [&] (ControllerUi::Progress& progress)
    {
        while (! done.wait (10))
            if (progress.ShouldExit())
                return;
    });
    if (! done.wait (0))
        return ::testing::AssertionFailure() << "the action did not come while the box was up";
    if (! ended)
        return ::testing::AssertionFailure() << "the box was cancelled";
    return ::testing::AssertionSuccess();
}
