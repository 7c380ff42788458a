/*
 * Ends a session in three ordered steps, handing the page's answer about dropping edits on to the
 * controller.
 */
#include "SetupOnQuit.h"

#include "MainComponent.h"
#include "PopUpWindows.h"

#include "controller/window/WindowDoor.h"

namespace Utils
{
void CloseWindowsAndWriteSetup (WindowDoor& controller, MainComponent* main, double endByMs)
{
    CloseAllWindows();
    const bool dropEdits = main != nullptr && main->LeavePageAtEnd();
    controller.EndWithConfirmedSetup (endByMs, dropEdits);
}
}
