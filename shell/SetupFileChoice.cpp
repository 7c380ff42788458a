#include "SetupFileChoice.h"

#include "NameAndVersionChecks.h"

#include <cstring>

namespace SetupFileChoice
{
bool IsNameInFolder (const juce::File& chosen, const juce::File& folderShown)
{
    return chosen != juce::File() && folderShown != juce::File() && chosen.getParentDirectory() == folderShown;
}

Outcome Take (const juce::File& chosen, const juce::File& setupFilesDir)
{
    Outcome outcome;
    // The name is all that was typed but the extension: no part of it is
    // taken for one (".." in "..\x" is part of the name).
    auto name = chosen.getFileName();
    if (name.endsWithIgnoreCase (kSetupExtension))
        name = name.dropLastCharacters ((int) std::strlen (kSetupExtension));
    if (! Utils::IsValidName (name) || name.containsOnly ("."))
    {
        outcome.refusal = kInvalidNameMessage;
        juce::Logger::writeToLog ("\tNot a name a setup may have: " + chosen.getFileName());
        return outcome;
    }
    // "a/b" would make a folder "a" for the file.
    if (! chosen.getParentDirectory().isDirectory() && chosen.getParentDirectory() != setupFilesDir)
    {
        outcome.refusal = kTypedPathMessage;
        juce::Logger::writeToLog ("\tNo folder to save the setup in: " + chosen.getFullPathName());
        return outcome;
    }
    outcome.file = chosen.getParentDirectory().getChildFile (name + kSetupExtension);
    return outcome;
}
}
