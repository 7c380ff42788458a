#pragma once

#include <juce_core/juce_core.h>

// What the Save As chooser gave, taken as a setup's name: a setup is saved in
// the Setup Files folder under a name, never under a path. The chooser makes
// a path of whatever is typed ("a/b" a file in a new folder "a", "../x" one
// beside the folder, "/tmp/x" one anywhere), so the file it gives is checked
// where it comes in, before anything is written.
namespace SetupFileChoice
{
constexpr const char* kSetupExtension = ".kjv";

constexpr const char* kNotInSetupFilesMessage
    = NEEDS_TRANS ("Setups are kept in the Setup Files folder: please type in a name without a folder.");
constexpr const char* kInvalidNameMessage
    = NEEDS_TRANS ("Setup name contains invalid charaters, please type in a name without special characters.");

struct Outcome
{
    juce::File file;         // the setup's file, ".kjv" added where missing; none when refused
    juce::String refusal;    // why it was refused (not translated), for a message box

    bool Taken() const noexcept { return refusal.isEmpty(); }
};

// chosen: the file the chooser gave (not none); setupFilesDir: the folder
// setups are saved in. Taken only when the file lies directly in that folder
// and its name without the extension is a name a setup may have
// (Utils::IsValidName: not empty, no separator of either kind).
Outcome Take (const juce::File& chosen, const juce::File& setupFilesDir);
}
