#include "SetupOnQuit.h"

#include "MainComponent.h"
#include "PopUpWindows.h"

#include "controller/core/MainController.h"

namespace Utils
{
void CloseWindowsAndWriteSetup (MainController& controller)
{
    CloseAllWindows();
    if (mainComponent != nullptr)
        mainComponent->DropPageWork (true);
    controller.WriteSetup (controller.GetCurrentSetupPath(), false);
}
}
