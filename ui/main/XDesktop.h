#pragma once

#include <juce_core/juce_core.h>

// Facts about the X desktop the program asks before the framework opens its
// windows.
namespace XDesktop
{
// A bare X server (a virtual display without a window manager) lacks the
// window-manager atoms the framework looks up without creating them, and the
// first window would fail. Makes them and keeps a connection open for the
// life of the process, because a bare server forgets its atoms when its last
// client leaves. Does nothing without a display.
void PrepareAtomsForBareServer();

// Puts the native window in front of the others. The framework only asks the
// window manager to do it, which does nothing where there is none.
void Raise (void* nativeWindowHandle);

// True when the native window is mapped and all its ancestors are.
bool IsShown (void* nativeWindowHandle);

// True when a system tray (a tray manager owning the screen's tray
// selection) is running, so a tray icon has somewhere to go.
bool HasSystemTray();

// True when some window (or the pointer's, with focus following the
// pointer) takes the keyboard: there is a window in front.
bool HasFocusedWindow();

// Starts watching the key presses the native window receives, on a
// connection of our own, so that LatestKeypadDigit can tell which physical
// key a key press of the framework came from. A window watched before goes
// on reporting while it exists.
void WatchKeyPresses (void* nativeWindowHandle);

// The numeric keypad digit (1 to 9) of the latest key press on a watched
// window; 0 when that key was another key, or nothing is watched.
int LatestKeypadDigit();
}
