#pragma once

#include <functional>

class MainController;

// A setup built since File > New (or the first start) that no file holds
// yet: leaving the program drops it unless the user saves it first.
namespace UnsavedSetup
{
// The open setup has no file and holds work: a group defined on the group
// page or added, or a loudspeaker placed in the layout.
bool HasWorkWithoutFile (MainController& controller);

// Asks before a way out drops such a setup. "Yes" runs saveAs (the user
// picks the file); a setup still without a file then keeps the program
// open. True: the way out may go on.
bool MayLeave (MainController& controller, const std::function<void()>& saveAs);
}
