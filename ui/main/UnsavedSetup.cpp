#include "UnsavedSetup.h"

#include "controller/core/MainController.h"

namespace UnsavedSetup
{
bool HasWorkWithoutFile (MainController& controller)
{
    return controller.HasWorkWithoutFile();
}

bool MayLeave (MainController& controller, const std::function<void()>& saveAs)
{
    if (! HasWorkWithoutFile (controller))
        return true;
    if (! controller.GetUi().AskYesNo ("Setup not saved",
                                       "This setup has never been saved and will be lost. Save it before exiting?"))
    {
        juce::Logger::writeToLog ("\tA setup that was never saved is left unsaved at the user's word");
        return true;
    }
    if (saveAs)
        saveAs();
    return controller.GetCurrentSetupPath().isNotEmpty();
}
}
