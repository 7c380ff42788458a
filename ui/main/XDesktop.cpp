#include "XDesktop.h"

#include <X11/Xlib.h>

namespace XDesktop
{
void PrepareAtomsForBareServer()
{
    static Display* keeper = nullptr;
    if (keeper != nullptr)
        return;
    keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
        return;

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
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XRaiseWindow (display, (Window) (juce::pointer_sized_uint) nativeWindowHandle);
    XSync (display, False);
    XCloseDisplay (display);
}

bool IsShown (void* nativeWindowHandle)
{
    if (nativeWindowHandle == nullptr)
        return false;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XWindowAttributes attributes {};
    const bool viewable = XGetWindowAttributes (display, (Window) (juce::pointer_sized_uint) nativeWindowHandle, &attributes) != 0
                          && attributes.map_state == IsViewable;
    XCloseDisplay (display);
    return viewable;
}

bool HasSystemTray()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto selection = "_NET_SYSTEM_TRAY_S" + juce::String (DefaultScreen (display));
    const Atom atom = XInternAtom (display, selection.toRawUTF8(), True);
    const bool hasTray = atom != None && XGetSelectionOwner (display, atom) != None;
    XCloseDisplay (display);
    return hasTray;
}
}

namespace XDesktop
{
bool HasFocusedWindow()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    XCloseDisplay (display);
    // PointerRoot: the keyboard follows the pointer, whatever window is under it.
    return focus != None;
}
}
