#include "LeavingRules.h"

namespace LeavingRules
{
Steps Decide (const Situation& s)
{
    Steps steps;
    // A setup without a file has no confirmed state to go back to: its work
    // is kept or lost as a whole, by the question about the setup.
    if (s.setupHasFile)
    {
        steps.askToKeepRun = s.userCanAnswer && s.pageHasFinishedRun;
        // A finished run's question covers the page's edits with it.
        steps.askToKeepEdits = s.userCanAnswer && s.pageHoldsSetupEdits && s.pageEditsToAskAbout && ! steps.askToKeepRun;
        steps.readSetupAgain = s.pageHoldsSetupEdits || s.pageHasFinishedRun;
    }
    else
    {
        steps.askToSaveSetup = s.userCanAnswer && s.setupGoes && s.setupHasWorkWithoutFile;
    }
    return steps;
}
}
