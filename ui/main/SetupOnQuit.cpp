#include "SetupOnQuit.h"

#include "MainComponent.h"
#include "PopUpWindows.h"

#include "controller/core/MainController.h"

namespace Utils
{
void CloseWindowsAndWriteSetup (MainController& controller, MainComponent* main, double endByMs)
{
    CloseAllWindows();
    const bool dropEdits = main != nullptr && main->LeavePageAtEnd();
    controller.EndWithConfirmedSetup (endByMs, dropEdits);
}
}
