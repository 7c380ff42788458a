#pragma once

// What happens to the page shown and to the setup in memory when a way
// other than the page's own Confirm leaves them. Plain rules, decided
// before anything is asked or dropped.
namespace LeavingRules
{
struct Situation
{
    bool pageHoldsSetupEdits = false;   // beyond what the setup's file holds
    bool pageHasFinishedRun = false;    // a result the user may want
    bool setupHasFile = false;
    bool setupHasWorkWithoutFile = false;   // placements or groups no file holds
    bool setupGoes = false;        // the way replaces the setup or ends the program
    bool userCanAnswer = true;     // false: the system asked the program to end
    // The page changed the setup since it was confirmed, and the way out is
    // one that has nothing to do with the page (logging out): a user would
    // not expect it to drop them unasked.
    bool pageEditsToAskAbout = false;
};

struct Steps
{
    bool askToKeepRun = false;     // Save / Don't Save / Cancel for the page's run
    bool askToKeepEdits = false;   // Save / Don't Save / Cancel for the page's edits
    bool askToSaveSetup = false;   // Save / Don't Save / Cancel for the setup
    bool readSetupAgain = false;   // the page's edits go: the file's setup comes back
};

Steps Decide (const Situation& situation);
}
