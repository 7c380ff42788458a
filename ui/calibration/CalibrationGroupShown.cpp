#include "CalibrationGroupShown.h"

#include "controller/core/MainController.h"
#include "controller/view/SetupView.h"

namespace CalibrationPageSupport
{
GroupInForce GroupShown (MainController& controller)
{
    const auto view = controller.View();
    return GroupInForce::SeenBy (*view);
}
}
