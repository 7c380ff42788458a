#include "SetupFileChoice.h"

#include "NameAndVersionChecks.h"

#include <cstring>

namespace SetupFileChoice
{
Outcome Take (const juce::File& chosen, const juce::File& setupFilesDir)
{
    Outcome outcome;
    // The folder first: "a/b" and "../x" end in names a setup may have, but
    // lead out of the folder.
    if (setupFilesDir == juce::File() || chosen.getParentDirectory() != setupFilesDir)
    {
        outcome.refusal = kNotInSetupFilesMessage;
        juce::Logger::writeToLog ("\tA setup is saved in " + setupFilesDir.getFullPathName() + " only, not as " + chosen.getFullPathName());
        return outcome;
    }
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
    outcome.file = setupFilesDir.getChildFile (name + kSetupExtension);
    return outcome;
}
}
