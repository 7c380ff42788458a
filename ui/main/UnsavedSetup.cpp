#include "UnsavedSetup.h"

#include "controller/core/MainController.h"

namespace UnsavedSetup
{
bool HasWorkWithoutFile (MainController& controller)
{
    return controller.HasWorkWithoutFile();
}
}
