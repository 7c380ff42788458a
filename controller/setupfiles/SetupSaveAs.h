#pragma once

#include "controller/cloud/SetupSwap.h"

#include <juce_core/juce_core.h>

#include <functional>

// A setup saved under a name of its own (Save As, a first save, a converted
// setup): the setup file and its data folder "_<name>" take the place of the
// pair of that name whole. The replaced setup's results never stay inside
// the new setup's group folders, and a kill at any moment leaves the old
// pair or the new one (SetupSwap), never a mix and never a half-copied data
// folder under the new name.
//
// The new pair is made in a hidden folder beside the target first: the setup
// file's bytes and, when the setup has one, a copy of its data folder. Only
// a complete pair is swapped in. The folder of a save under way is noted in
// a list kept with the program's own files, so that the next start finds an
// interrupted one wherever the user saved.
namespace SetupSaveAs
{
// The list of folders with a save under way, kept in the System folder.
constexpr const char* kPendingListName = "savesunderway.txt";

// The setup file content becomes target; a copy of dataToCopy (when it is
// an existing folder) becomes target's data folder. A pair already at target
// is replaced whole: its data folder goes even when the new setup brings
// none. On failure nothing at target has changed. Links, pipes and devices
// inside dataToCopy are not copied (each is logged); a file that cannot be
// read fails the save. pendingList, when given, is the list of folders with
// a save under way.
juce::Result Save (const juce::File& target, const juce::MemoryBlock& content, const juce::File& dataToCopy,
                   const juce::File& pendingList = {}, SetupSwap::SwapFiles& files = SetupSwap::SwapFiles::Disk());

// The setup file written with one of its group folders as one (a
// calibration's files kept with its group): content becomes target and
// newGroupFolder, complete and beside it in target's data folder, becomes
// the group's folder "_<name>/<groupFolderName>" in one swap (SetupSwap),
// so that a kill at any moment leaves the old file with the old folder or
// the new file with the new one. The setup's other groups are not touched.
// On failure nothing at target has changed and newGroupFolder is gone.
juce::Result SaveWithGroupFolder (const juce::File& target, const juce::MemoryBlock& content, const juce::String& groupFolderName,
                                  const juce::File& newGroupFolder, const juce::File& pendingList = {},
                                  SetupSwap::SwapFiles& files = SetupSwap::SwapFiles::Disk());

// Copies the folder's files and folders into to (created when missing)
// through the swap's seam, leaving out what leaveOut names, the temporary
// files of interrupted writes, and links, pipes and devices (each logged).
// A file that cannot be copied fails the copy.
juce::Result CopyTree (const juce::File& from, const juce::File& to, SetupSwap::SwapFiles& files,
                       const std::function<bool (const juce::File&)>& leaveOut = {});

// The folders the list names (existing folders only).
juce::Array<juce::File> PendingFolders (const juce::File& pendingList);

// At start-up: settles the saves a kill interrupted in every folder the list
// names, then empties the list. Each change is logged.
void RecoverPending (const juce::File& pendingList, SetupSwap::SwapFiles& files = SetupSwap::SwapFiles::Disk());

// The data folder of a setup file: "_" and the file's name without its
// extension, beside it.
juce::File DataFolderOf (const juce::File& setupFile);
}
