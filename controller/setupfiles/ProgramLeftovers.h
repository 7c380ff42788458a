#pragma once

#include <juce_core/juce_core.h>

class ApplicationFolders;

// The temporary files a kill or a power cut leaves of this program's own
// writes, removed at the next start: every write goes to a temporary file
// beside its target first, and a write cut short leaves that file behind.
// Only the names this program's writers give, only in the folders they
// write, only regular files: a user's file that merely looks like one (not
// hidden, another ending, a link, a folder), or one in a folder the program
// does not write, stays.
namespace ProgramLeftovers
{
// Calibration files copied aside in a setup's data folder until they go
// into their group's folder.
constexpr const char* kStagingPrefix = ".tqx-keeping-";
// The journal draft of a setup replacement (SetupSwap), which an older
// recovery put back beside the setups.
constexpr const char* kSwapJournalDraft = "swap.tmp";

// The program's writers and the names of their temporary files.
//   SafeFileWriter:              ".<target>-<n>.tmp", n empty or digits
//   the framework's safe replace: ".<stem>_temp<hex>[<n>]<extension>"
//                                (without the dot where it was asked for none)
struct Temporary
{
    enum class Writer { none, safeFileWriter, framework };
    Writer writer = Writer::none;
    bool hidden = false;
    juce::String target;   // the file the write was for
};
Temporary Classify (const juce::String& fileName);

// The folders the program writes, and which of its temporaries each holds.
struct Places
{
    // Folders holding setup files: Setup Files, and wherever the user saved
    // setups the program opened or wrote (the last used one, the recent
    // ones). Their setup files' data folders ("_<name>" beside "<name>.kjv")
    // and the group folders in them are searched as well.
    juce::Array<juce::File> setupFolders;
    juce::File dsp, microphones, system, applicationData, desktop;
    // Files being written now by SafeFileWriter: the writer's temporaries
    // of each, beside it, are its own wherever it lies.
    juce::Array<juce::File> written;
};

// The places of these folders and setup files.
Places PlacesOf (const ApplicationFolders& folders, const juce::StringArray& setupFiles);

// The place of one write of SafeFileWriter: beside the target, the
// temporaries of earlier writes of that target, and nothing else.
Places PlacesOfWrite (const juce::File& target);

// True when the file at this place is a temporary of one of the program's
// writes there. The one rule of what is the program's own: the start's
// clean-up and the sweep before each write (SafeFileWriter) both ask it.
bool IsLeftover (const juce::File& file, const Places& places);

// Removes every leftover of the places, each with a log line; the number
// removed. Only at start-up: no write of this program is under way then.
int Remove (const Places& places);
}
