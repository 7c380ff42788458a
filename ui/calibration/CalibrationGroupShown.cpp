/*
 * Derives the group in force from one view, held until SeenBy has read it.
 */
#include "CalibrationGroupShown.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

namespace CalibrationPageSupport
{
GroupInForce GroupShown (WindowDoor& controller)
{
    const auto view = controller.View();
    return GroupInForce::SeenBy (*view);
}
}
