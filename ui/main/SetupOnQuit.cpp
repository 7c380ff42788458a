#include "SetupOnQuit.h"

#include "MainComponent.h"
#include "PopUpWindows.h"

#include "controller/core/MainController.h"

namespace Utils
{
void CloseWindowsAndWriteSetup (MainController& controller, MainComponent* main)
{
    CloseAllWindows();
    if (main != nullptr)
        main->DropPageWork (true);
    controller.WriteSetup (controller.GetCurrentSetupPath(), false);
}
}
