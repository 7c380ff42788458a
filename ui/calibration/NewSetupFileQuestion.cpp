/*
 * Turns the user's answer in a file chooser into a file the setup may be written to; nothing is
 * written here. A cancel, a refused name or a declined replacement gives a default File.
 */
#include "NewSetupFileQuestion.h"

#include "controller/window/WindowDoor.h"
#include "shell/SetupFileChoice.h"

namespace CalibrationPageSupport
{
juce::File AskForNewSetupFile (WindowDoor& controller)
{
    auto& ui = controller.GetUi();
    const juce::File folder (controller.GetFolders().GetSetupFilesDir());
    // A free name is suggested: when "Setup.kjv" exists, a number in brackets is added until no
    // file has it.
    const auto suggested = folder.getNonexistentChildFile (juce::translate ("Setup"), ".kjv", true).getFileName();
    const auto chosen = ui.ChooseFile ({ "TQX4 - Save As...", folder, "*.kjv", true, suggested });
    if (chosen == juce::File())
        return {};
    const auto taken = SetupFileChoice::Take (chosen, folder);
    if (! taken.Taken())
    {
        ui.ShowMessage ("Error", taken.refusal, ControllerUi::Icon::warning);
        return {};
    }
    const auto& file = taken.file;
    // Asked about the file Take gave back, since that is the one the caller will write.
    if (file.exists()
        && ! ui.AskYesNo ("TQX4 - Save As...",
                          juce::translate ("The file already exists. Do you want to replace it?") + "\n" + file.getFullPathName()))
        return {};
    return file;
}
}
