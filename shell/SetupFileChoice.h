#pragma once

#include <juce_core/juce_core.h>

// A setup's file as a save dialog gives it: a name typed in the folder the
// dialog shows. The dialog makes a path of whatever is typed ("a/b" a file
// in a new folder "a", "../x" one beside the folder, "/tmp/x" one
// anywhere): a typed path is refused where it is typed, and what comes back
// is taken only as a name a setup may have, in a folder that exists.
namespace SetupFileChoice
{
constexpr const char* kSetupExtension = ".kjv";

constexpr const char* kTypedPathMessage
    = NEEDS_TRANS ("Please type in a name without a folder: the file is saved in the folder shown.");
constexpr const char* kInvalidNameMessage
    = NEEDS_TRANS ("Setup name contains invalid charaters, please type in a name without special characters.");

// Whether the file a save dialog gave lies directly in the folder it showed:
// what was typed there was a name, not a path.
bool IsNameInFolder (const juce::File& chosen, const juce::File& folderShown);

struct Outcome
{
    juce::File file;         // the setup's file, ".kjv" added where missing; none when refused
    juce::String refusal;    // why it was refused (not translated), for a message box

    bool Taken() const noexcept { return refusal.isEmpty(); }
};

// chosen: the file the dialog gave (not none). Taken when its name, all of
// it but the extension, is a name a setup may have (Utils::IsValidName: not
// empty, no separator of either kind; not dots alone) and its folder exists
// or is setupFilesDir, the program's own (made again when gone): a save
// never makes a folder of a typed name's.
Outcome Take (const juce::File& chosen, const juce::File& setupFilesDir);
}
