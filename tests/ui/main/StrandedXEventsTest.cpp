#include "ui/main/StrandedXEvents.h"

#include "support/WaitFor.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <poll.h>

namespace
{
struct ClickCounter : juce::Component
{
    int downs = 0;
    int ups = 0;
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
};

XEvent ButtonEvent (::Window window, int type, juce::Point<int> at)
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.window = window;
    event.xbutton.x = at.x;
    event.xbutton.y = at.y;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.time = CurrentTime;
    return event;
}
}

// A click that arrives while the program waits for an answer of the X
// server is read into the X library's queue, and the connection has nothing
// more to read: the message loop, which waits on the connection, would not
// see it. It is handled all the same.
TEST (StrandedXEvents, AClickReadOffTheConnectionByAnotherCallIsHandled)
{
    ClickCounter target;
    target.setBounds (100, 100, 200, 120);
    target.addToDesktop (0);
    target.setVisible (true);
    ASSERT_TRUE (PumpUntilTrue ([&] { return target.isShowing() && target.getPeer() != nullptr; }, "the window shown"));
    RunPostedMessages();
    const auto window = (::Window) target.getWindowHandle();
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    ASSERT_TRUE (windows != nullptr && windows->getDisplay() != nullptr) << "the framework's X display";
    auto* display = windows->getDisplay();

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto press = ButtonEvent (window, ButtonPress, { 50, 40 });
        auto release = ButtonEvent (window, ButtonRelease, { 50, 40 });
        XSendEvent (display, window, False, ButtonPressMask, &press);
        XSendEvent (display, window, False, ButtonReleaseMask, &release);
        // A round trip: the server's answer comes after the two events,
        // which the library keeps in its queue meanwhile.
        XSync (display, False);
        ASSERT_GE (XEventsQueued (display, QueuedAlready), 2);
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        ASSERT_EQ (poll (&connection, 1, 0), 0) << "the connection has nothing more to read";
    }

    StrandedXEvents stranded;
    EXPECT_TRUE (PumpUntilTrue ([&] { return target.ups > 0; }, "the click handled"));
    EXPECT_EQ (target.downs, 1);
    EXPECT_EQ (target.ups, 1);
}
