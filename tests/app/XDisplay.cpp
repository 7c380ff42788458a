/*
 * Watches and handles the windows of an X display over a connection of its own, apart from the
 * program under test. The look-ups by title or by id go through a fresh listing of the root
 * window's children, so nothing is remembered between calls. Methods that change something end
 * with XSync, so the server has handled the request when they return. It can also stand in for the
 * desktop's tray manager and wait for an icon to ask for docking. The connection is null when no
 * display opens, and only the destructor allows for that: callers check IsOpen first.
 */
#include "AppUnderTest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
Display* D (void* display)
{
    return static_cast<Display*> (display);
}
}

namespace
{
// Windows come and go while the test looks at them: a request about a window
// that has just gone is no failure of the test.
int IgnoreErrors (Display*, XErrorEvent*)
{
    // Xlib ignores the value. What counts is returning at all, as its default handler ends the
    // process.
    return 0;
}
}

XDisplay::XDisplay() : display (XOpenDisplay (nullptr))
{
    // The handler holds for the whole process, not just this connection, and stays set after this
    // object is gone.
    XSetErrorHandler (IgnoreErrors);
}

XDisplay::~XDisplay()
{
    if (display != nullptr)
        XCloseDisplay (D (display));
}

std::vector<XWindowInfo> XDisplay::TopLevelWindows() const
{
    std::vector<XWindowInfo> result;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // False keeps the events already queued; discarding them could lose a dock request that
    // WaitForDockRequest is to find.
    XSync (D (display), False);
    if (XQueryTree (D (display), DefaultRootWindow (D (display)), &root, &parent, &children, &count) == 0)
        return result;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowInfo info;
        info.id = children[i];
        // The server lists the children from the bottom up, so a higher index is nearer the top. A
        // window skipped below leaves a gap: of 0, 1 and 2 with 1 gone, 0 and 2 remain.
        info.stackIndex = (int) i;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (D (display), children[i], &attributes) == 0)
            continue;
        info.bounds = { attributes.x, attributes.y, attributes.width, attributes.height };
        info.viewable = attributes.map_state == IsViewable;
        info.name = NameOf (info.id);
        info.pid = PidOf (info.id);
        result.push_back (info);
    }
    if (children != nullptr)
        XFree (children);
    return result;
}

std::optional<XWindowInfo> XDisplay::Find (long pid, const juce::String& name) const
{
    // The title must match exactly. With several matches the lowest in the stack is returned.
    for (auto& w : TopLevelWindows())
        if (w.pid == pid && w.name == name && w.viewable)
            return w;
    return std::nullopt;
}

int XDisplay::StackIndexOf (unsigned long window) const
{
    for (auto& info : TopLevelWindows())
        if (info.id == window)
            return info.stackIndex;
    // Below every real index, which start at 0.
    return -1;
}

unsigned long XDisplay::CreateCover (juce::Rectangle<int> bounds)
{
    const auto w = XCreateSimpleWindow (D (display), DefaultRootWindow (D (display)), bounds.getX(), bounds.getY(),
                                        (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), 0, 0, 0x808080);
    XMapRaised (D (display), w);
    XSync (D (display), False);
    return w;
}

std::vector<uint32_t> XDisplay::Pixels (juce::Rectangle<int> area) const
{
    std::vector<uint32_t> pixels;
    auto* image = XGetImage (D (display), DefaultRootWindow (D (display)), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    // No image comes back when, for one, the area reaches beyond the screen; callers then get an
    // empty list.
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) area.getWidth() * (size_t) area.getHeight());
    // Row by row from the top left: in an area 10 wide, the pixel at x 3, y 2 has index 23.
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            pixels.push_back ((uint32_t) XGetPixel (image, x, y));
    XDestroyImage (image);
    return pixels;
}

void XDisplay::Destroy (unsigned long window)
{
    XDestroyWindow (D (display), window);
    XSync (D (display), False);
}

// Asks as a window manager's close button does, so the program can run its own closing steps;
// Destroy removes the window outright.
void XDisplay::RequestClose (unsigned long window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (D (display), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (D (display), "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window.
    XSendEvent (D (display), window, False, NoEventMask, &event);
    XSync (D (display), False);
}

juce::String XDisplay::NameOf (unsigned long window) const
{
    // The framework writes WM_NAME as UTF-8 text.
    XTextProperty property {};
    juce::String name;
    if (XGetWMName (D (display), window, &property) != 0 && property.value != nullptr)
    {
        name = juce::String::fromUTF8 ((const char*) property.value, (int) property.nitems);
        XFree (property.value);
    }
    return name;
}

long XDisplay::PidOf (unsigned long window) const
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    const auto atom = XInternAtom (D (display), "_NET_WM_PID", False);
    if (XGetWindowProperty (D (display), window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success
        && data != nullptr)
    {
        // Xlib hands over 32-bit items as longs, 8 bytes each on 64-bit Linux, hence the cast.
        // Without the property the result stays 0.
        if (items == 1)
            pid = (long) *reinterpret_cast<unsigned long*> (data);
        XFree (data);
    }
    return pid;
}

unsigned long XDisplay::BecomeTrayManager()
{
    // Never mapped, so never seen: the window is there only to own the selection, which for screen
    // 0 is _NET_SYSTEM_TRAY_S0. Destroying it gives the selection up.
    const auto manager = XCreateSimpleWindow (D (display), DefaultRootWindow (D (display)), -10, -10, 1, 1, 0, 0, 0);
    const auto selection = "_NET_SYSTEM_TRAY_S" + juce::String (DefaultScreen (D (display)));
    XSetSelectionOwner (D (display), XInternAtom (D (display), selection.toRawUTF8(), False), manager, CurrentTime);
    XSync (D (display), False);
    return manager;
}

unsigned long XDisplay::WaitForDockRequest (unsigned long manager)
{
    constexpr long kRequestDock = 0;
    const auto opcode = XInternAtom (D (display), "_NET_SYSTEM_TRAY_OPCODE", False);
    unsigned long docked = 0;
    WaitUntilTrue ([&]
    {
        XEvent event {};
        // Takes only client messages to the manager off the queue and leaves other events. If
        // several dock requests wait, the last one counts; 0 means none came in time.
        while (XCheckTypedWindowEvent (D (display), manager, ClientMessage, &event))
            if (event.xclient.message_type == opcode && event.xclient.data.l[1] == kRequestDock)
                docked = (unsigned long) event.xclient.data.l[2];
        return docked != 0;
    }, "a dock request");
    return docked;
}
