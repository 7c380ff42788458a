#pragma once

class WindowDoor;

// Things that may outlive the controller and refer to it (a window that owns
// itself) are told here as the controller starts to go, while it is still
// whole, so that they end their use of it then. A listener may remove, or
// delete, itself or another listener from within the call. Message thread.
namespace ControllerEnd
{
struct Listener
{
    virtual ~Listener() = default;
    // The program is ending: stop what works for the controller, without
    // waiting for it (the waiting, where needed, comes with ControllerEnding).
    virtual void ControllerStopping() {}
    virtual void ControllerEnding() = 0;
};

void Add (const WindowDoor& controller, Listener& listener);
void Remove (const WindowDoor& controller, Listener& listener);

// Tells every listener that the controller ends; they are listed no more.
// The program calls it as it ends, before it takes down the windows these
// listeners are shown over; the controller's destructor calls it first, for
// whatever is listed still.
void Tell (const WindowDoor& controller);

// Calls ControllerStopping of the controller's listeners; they stay listed.
void AskToStop (const WindowDoor& controller);
}
