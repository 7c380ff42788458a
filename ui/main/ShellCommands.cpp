/*
 * Turns command ids into requests to the controller or calls on the main window. GetAllCommands
 * decides which ids are offered, and GetCommandInfo looks up the texts and default key in one
 * table. Perform dispatches in two stages: the housekeeping ids first, as they need no controller,
 * then the operating ids through RequestMute, StepVolume and ActivateGroup. A group change
 * finishes in a callback, which sends the feedback and the change message.
 */
#include "ShellCommands.h"

#include "controller/window/WindowDoor.h"

namespace ShellCommands
{
namespace
{
struct Row
{
    int id;
    const char* shortName;
    const char* description;
    int keyCode;   // 0: no default key
};

// Ids 6 to 14 run from activateGroup1 to activateGroup1 + 8. NEEDS_TRANS only marks a text for
// translation; GetCommandInfo translates it at each lookup, so it follows the language in force
// then.
const Row kRows[] = {
    { toggleMute, NEEDS_TRANS ("Toggle Mute"), NEEDS_TRANS ("Toggle mute state"), juce::KeyPress::spaceKey },
    { volumeUp, NEEDS_TRANS ("Volume up"), NEEDS_TRANS ("Step volume up"), juce::KeyPress::upKey },
    { groupUp, NEEDS_TRANS ("Group up"), NEEDS_TRANS ("Step group up"), juce::KeyPress::rightKey },
    { volumeDown, NEEDS_TRANS ("Volume down"), NEEDS_TRANS ("Step volume down"), juce::KeyPress::downKey },
    { groupDown, NEEDS_TRANS ("Group down"), NEEDS_TRANS ("Step group down"), juce::KeyPress::leftKey },
    { 6, NEEDS_TRANS ("Activate group 1"), NEEDS_TRANS ("Activate group 1"), juce::KeyPress::numberPad1 },
    { 7, NEEDS_TRANS ("Activate group 2"), NEEDS_TRANS ("Activate group 2"), juce::KeyPress::numberPad2 },
    { 8, NEEDS_TRANS ("Activate group 3"), NEEDS_TRANS ("Activate group 3"), juce::KeyPress::numberPad3 },
    { 9, NEEDS_TRANS ("Activate group 4"), NEEDS_TRANS ("Activate group 4"), juce::KeyPress::numberPad4 },
    { 10, NEEDS_TRANS ("Activate group 5"), NEEDS_TRANS ("Activate group 5"), juce::KeyPress::numberPad5 },
    { 11, NEEDS_TRANS ("Activate group 6"), NEEDS_TRANS ("Activate group 6"), juce::KeyPress::numberPad6 },
    { 12, NEEDS_TRANS ("Activate group 7"), NEEDS_TRANS ("Activate group 7"), juce::KeyPress::numberPad7 },
    { 13, NEEDS_TRANS ("Activate group 8"), NEEDS_TRANS ("Activate group 8"), juce::KeyPress::numberPad8 },
    { 14, NEEDS_TRANS ("Activate group 9"), NEEDS_TRANS ("Activate group 9"), juce::KeyPress::numberPad9 },
    { hideUi, NEEDS_TRANS ("Hide UI"), NEEDS_TRANS ("Hide UI"), 0 },
    { resumeUi, NEEDS_TRANS ("Resume UI"), NEEDS_TRANS ("Resume UI"), 0 },
    { keypressEnableDisable, NEEDS_TRANS ("Keypress enable disable"), NEEDS_TRANS ("Keypress enable disable"), 0 },
};

void StepVolume (WindowDoor& controller, float step)
{
    // A wired potentiometer owns the volume.
    if (controller.GetAdapterState().potentiometer)
        return;
    // The sum is held within the limits: a step up from -0.2 dB asks for 0.0, not 0.3, and a step
    // down at -130 asks for -130 again.
    controller.RequestLevel (controller.CurrentSetupId(), juce::jlimit (kMinVolumeDb, kMaxVolumeDb, controller.GetVolume() + step),
                             LevelFrom::keys);
}

// The group goes out behind the window; a key pressed meanwhile follows it.
void ActivateGroup (WindowDoor& controller, int n)
{
    // The answer may come after this function has returned, so the controller must outlive the
    // request.
    auto* c = &controller;
    // A key acts on the setup open when it is pressed.
    const bool asked = controller.RequestGroup (controller.CurrentSetupId(), n, GroupLevels::bypassWhenChanged, [c] (bool applied)
    {
        // A switch another one took the place of leaves the feedback to it.
        if (! applied)
            return;
        if (auto* feedback = c->GetRemoteFeedback())
            feedback->SendGroupFeedback();
        c->GroupNews().sendChangeMessage();
    });
    // Past the first or last group the pages show the group in force.
    if (! asked)
        controller.GroupNews().sendChangeMessage();
}

// A step starts from the group the last key asked for, still being sent or not.
int ActiveGroupNumber (WindowDoor& controller)
{
    return controller.GetRequestedGroupIndex();
}
}

void GetAllCommands (juce::Array<juce::CommandID>& commands, bool keyboardShortcutsEnabled)
{
    commands.add (hideUi, resumeUi, keypressEnableDisable);
    // Without shortcuts the operating commands are not listed at all, so their default keys have
    // nothing to trigger. The loop ends at 6 + 9 - 1 = 14 and needs the ids to stay contiguous.
    if (keyboardShortcutsEnabled)
        for (int id = toggleMute; id <= activateGroup1 + kDirectGroups - 1; ++id)
            commands.add (id);
}

void GetCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    for (auto& row : kRows)
    {
        if (row.id != id)
            continue;
        // Shown where the framework lists the commands, in the user's language.
        info.setInfo (juce::translate (row.shortName), juce::translate (row.description), "Button", 0);
        if (row.keyCode != 0)
            info.addDefaultKeypress (row.keyCode, juce::ModifierKeys::noModifiers);
        return;
    }
}

bool Perform (juce::CommandID id, WindowDoor* controller, WindowControl& window)
{
    juce::Logger::writeToLog ("Command ID: " + juce::String (id) + " triggered");
    // This check also protects the last default branch below, which would otherwise turn an
    // unknown id such as 20 into group 15.
    if (id < kFirstId || id > kLastId)
        return false;

    switch (id)
    {
        case hideUi:
            juce::Logger::writeToLog ("Hiding UI");
            window.HideMainWindow();
            return true;
        case resumeUi:
            juce::Logger::writeToLog ("Resuming UI");
            window.ResumeMainWindow();
            return true;
        case keypressEnableDisable:
            juce::Logger::writeToLog ("keypress enable / disable called");
            window.RegisterCommands();
            return true;
        default:
            break;
    }

    // An operating command without a controller still counts as handled, though it changes
    // nothing.
    if (controller == nullptr)
        return true;

    switch (id)
    {
        case toggleMute:
            controller->RequestMute (controller->CurrentSetupId(), ! controller->IsMuted(), true);
            break;
        case volumeUp:   StepVolume (*controller, kVolumeStepDb); break;
        case volumeDown: StepVolume (*controller, -kVolumeStepDb); break;
        // The number is not limited here: a step down from group 1 asks for 0, and ActivateGroup
        // deals with a request that is turned down.
        case groupUp:    ActivateGroup (*controller, ActiveGroupNumber (*controller) + 1); break;
        case groupDown:  ActivateGroup (*controller, ActiveGroupNumber (*controller) - 1); break;
        // Only 6 to 14 get this far; 14 gives 14 - 6 + 1, group 9.
        default:         ActivateGroup (*controller, id - activateGroup1 + 1); break;
    }
    return true;
}
}
