// The tray icon goes where the desktop has a tray: the program asks whether a
// tray manager is running, and the icon asks that manager to dock it. A press
// on the icon brings the window back.

#include "AppUnderTest.h"

#include "ui/main/XDesktop.h"
#include "ui/main/SystemTrayComponent.h"

#include <gtest/gtest.h>

namespace
{

TEST (TrayIcon, DocksWithTheDesktopsTrayWhenThereIsOne)
{
    XDisplay x;
    ASSERT_TRUE (x.IsOpen());
    if (XDesktop::HasSystemTray())
        GTEST_SKIP() << "this desktop has a tray of its own";

    const auto manager = x.BecomeTrayManager();
    EXPECT_TRUE (XDesktop::HasSystemTray());

    int presses = 0;
    {
        SystemTrayComponent tray ([&presses] { ++presses; });
        tray.SetTip ("TQX4 running!");
        EXPECT_EQ (tray.getTooltip(), "TQX4 running!");
        EXPECT_TRUE (SystemTrayComponent::LoadIcon().isValid());
        EXPECT_EQ (SystemTrayComponent::LoadIcon().getWidth(), 32);

        const auto docked = x.WaitForDockRequest (manager);
        EXPECT_NE (docked, 0u) << "the icon asks the tray to take it";
        EXPECT_EQ (docked, (unsigned long) (juce::pointer_sized_uint) tray.getWindowHandle());

        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent press (mouse, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &tray, &tray, juce::Time::getCurrentTime(),
                                      {}, juce::Time::getCurrentTime(), 1, false);
        tray.mouseDown (press);
        EXPECT_EQ (presses, 1);
    }

    x.Destroy (manager);
    EXPECT_FALSE (XDesktop::HasSystemTray()) << "the tray went with its manager";
}

}
