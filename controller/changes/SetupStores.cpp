/*
 * Builds a step that confirms the open setup, then writes it to the given path and answers with
 * the write's own result.
 */
#include "SetupStores.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"

namespace SetupStores
{
SetupStep ConfirmAndWrite (const juce::String& path, bool duplicate)
{
    return { "the setup stored in " + path, [path, duplicate] (WindowDoor& door)
    {
        auto& controller = BusSide::Of (door);
        controller.ConfirmSetupWork();
        return controller.WriteSetup (path, duplicate);
    } };
}
}
