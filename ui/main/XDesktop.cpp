#include "XDesktop.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace XDesktop
{
namespace
{
// One connection for the life of the process, for everything asked here: a
// bare server forgets its atoms when its last client leaves, and the
// splash's first-paint wait asks on every turn of its loop, where a new
// connection each time costs a round of the server's handshake.
Display* Connection()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
}

void PrepareAtomsForBareServer()
{
    static bool prepared = false;
    auto* keeper = Connection();
    if (prepared || keeper == nullptr)
        return;
    prepared = true;

    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS",
                            "_NET_WM_ALLOWED_ACTIONS" };
    for (auto* name : names)
        XInternAtom (keeper, name, False);
    XSync (keeper, False);
}

void Raise (void* nativeWindowHandle)
{
    if (nativeWindowHandle == nullptr)
        return;
    auto* display = Connection();
    if (display == nullptr)
        return;
    XRaiseWindow (display, (Window) (juce::pointer_sized_uint) nativeWindowHandle);
    XSync (display, False);
}

bool IsShown (void* nativeWindowHandle)
{
    if (nativeWindowHandle == nullptr)
        return false;
    auto* display = Connection();
    if (display == nullptr)
        return false;
    XWindowAttributes attributes {};
    const bool viewable = XGetWindowAttributes (display, (Window) (juce::pointer_sized_uint) nativeWindowHandle, &attributes) != 0
                          && attributes.map_state == IsViewable;
    return viewable;
}

bool HasSystemTray()
{
    auto* display = Connection();
    if (display == nullptr)
        return false;

    const auto selection = "_NET_SYSTEM_TRAY_S" + juce::String (DefaultScreen (display));
    const Atom atom = XInternAtom (display, selection.toRawUTF8(), True);
    const bool hasTray = atom != None && XGetSelectionOwner (display, atom) != None;
    return hasTray;
}
}

namespace XDesktop
{
bool HasFocusedWindow()
{
    auto* display = Connection();
    if (display == nullptr)
        return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    // PointerRoot: the keyboard follows the pointer, whatever window is under it.
    return focus != None;
}
}

namespace XDesktop
{
namespace
{
struct KeyWatch
{
    Display* display = nullptr;
    Window window = None;
    int latestDigit = 0;
};

KeyWatch& Watch()
{
    static KeyWatch watch;
    return watch;
}
}

void WatchKeyPresses (void* nativeWindowHandle)
{
    auto& watch = Watch();
    const auto window = (Window) (juce::pointer_sized_uint) nativeWindowHandle;
    if (window == None || window == watch.window)
        return;
    if (watch.display == nullptr)
        watch.display = XOpenDisplay (nullptr);
    if (watch.display == nullptr)
        return;
    // The old window is left alone: it may be gone already, and asking
    // anything of a gone window is an error. Key presses go to every client
    // that asks for them on a window.
    XSelectInput (watch.display, window, KeyPressMask);
    XFlush (watch.display);
    watch.window = window;
}

int LatestKeypadDigit()
{
    auto& watch = Watch();
    if (watch.display == nullptr)
        return 0;
    // The server sends the press to us and to the framework at once: by the
    // time the framework hands it on, ours has arrived.
    while (XPending (watch.display) > 0)
    {
        XEvent event;
        XNextEvent (watch.display, &event);
        if (event.type != KeyPress)
            continue;
        watch.latestDigit = 0;
        for (int digit = 1; digit <= 9; ++digit)
            if (XKeysymToKeycode (watch.display, (KeySym) (XK_KP_0 + digit)) == event.xkey.keycode)
                watch.latestDigit = digit;
    }
    return watch.latestDigit;
}
}
