#include "SetupOnQuit.h"

#include "PopUpWindows.h"

#include "controller/core/MainController.h"

namespace Utils
{
void CloseWindowsAndWriteSetup (MainController& controller)
{
    CloseAllWindows();
    controller.WriteSetup (controller.GetCurrentSetupPath(), false);
}
}
