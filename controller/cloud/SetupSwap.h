#pragma once

#include <juce_core/juce_core.h>

// Puts a setup prepared beside the setups ("<N>.kjv" and its data folder
// "_<N>", unpacked from the cloud or written by Save As; or "<N>.kjv" and
// one group's folder in "_<N>", a calibration kept) in the place of the
// local setup of that name, so that a kill or a power cut at any moment
// leaves the user the old pair or the new pair, never the old setup file
// with the new data folder or the other way round.
//
// Two renames cannot happen at once, so the swap is written down first: a
// journal in the folder that receives the old data folder names the setup
// and what each side holds. The new setup file's rename is the moment the
// swap counts as done. Whatever a crash interrupted is finished or undone by
// Recover at the next start, from the journal and what lies on the disk;
// Recover itself may be interrupted and run again.
//
// Every change to the disk goes through SwapFiles, so that a test can end a
// swap (or a recovery) after any one of them as a kill would.
namespace SetupSwap
{
constexpr const char* kUnpackPrefix = ".tqx-unpacking-";
constexpr const char* kReplacedPrefix = ".tqx-replaced-";
constexpr const char* kDiscardPrefix = ".tqx-discard-";
constexpr const char* kJournalName = "swap.txt";
constexpr const char* kSetupExtension = ".kjv";

// The file operations of a swap. Each answers whether it was done.
class SwapFiles
{
public:
    virtual ~SwapFiles() = default;
    virtual bool CreateFolder (const juce::File& folder);
    // One rename: the target is the old entry or the new one at every moment.
    virtual bool Rename (const juce::File& source, const juce::File& target);
    virtual bool DeleteRecursively (const juce::File& fileOrFolder);
    virtual bool WriteText (const juce::File& file, const juce::String& text);
    virtual bool WriteData (const juce::File& file, const juce::MemoryBlock& data);
    // A complete copy of one regular file, or none.
    virtual bool CopyFile (const juce::File& source, const juce::File& target);

    // The disk itself.
    static SwapFiles& Disk();
};

// The unpacking folder of a swap (created by the caller, who fills it with
// the setup file and, when the setup has one, "_<name>").
juce::File UnpackFolderFor (const juce::File& setupFolder, const juce::String& swapId);

// Replaces the setup file and "_<name>" of setupFolder with those of the
// unpacking folder of swapId. The setup file is setupFileName, or
// "<name>.kjv" when none is given. With groupFolderName, only that group's
// folder in "_<name>" goes with the file (the unpacking folder holds it
// under that name); the setup's other groups stay where they are. On
// failure the local pair is as it was. The unpacking folder is removed in
// either case.
juce::Result Replace (const juce::File& setupFolder, const juce::String& swapId, const juce::String& name,
                      SwapFiles& files = SwapFiles::Disk(), const juce::String& setupFileName = {},
                      const juce::String& groupFolderName = {});

// At start-up: finishes or undoes every swap a crash interrupted, and removes
// the folders swaps left behind. Every change is logged.
void Recover (const juce::File& setupFolder, SwapFiles& files = SwapFiles::Disk());
}
