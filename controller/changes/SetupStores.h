#pragma once

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

// The open setup stored at the user's word (a page's Confirm, a calibration
// kept, a setup saved on the way out), as a step for
// WindowDoor::RequestSetupStep: made on the user-action thread after every
// request the page asked before it. What the page did becomes the user's
// setup (MainController::ConfirmSetupWork), then the setup is written to
// path (MainController::WriteSetup). A page waits for it with AwaitedStep.
namespace SetupStores
{
    SetupStep ConfirmAndWrite (const juce::String& path, bool duplicate);
}
