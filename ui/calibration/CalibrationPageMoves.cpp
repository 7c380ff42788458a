#include "CalibrationPageMoves.h"

#include "controller/window/WindowDoor.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/MonitorControllerComponent.h"

namespace CalibrationPageSupport
{
void ShowMainPageWithTheGroup (WindowDoor& controller, PageNavigator* navigator, bool reopenTheFile)
{
    if (navigator == nullptr)
        return;
    // The calibration left the system silent; the main page plays again at
    // the listener's level (a wired potentiometer's, which would not move
    // the level until turned), and shows it.
    controller.RequestLevel (controller.CurrentSetupId(), controller.GetUserLevel(), LevelFrom::userLevel);
    if (reopenTheFile)
        navigator->ShowMainView();
    else
        navigator->ShowMainPage();
    if (auto* page = dynamic_cast<MonitorControllerComponent*> (navigator->GetContent()))
        page->ApplyCurrentGroup();
}
}
