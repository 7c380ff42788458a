#pragma once

#include <juce_core/juce_core.h>

// The small file operations the setup and calibration code is built from.
// Each catches its own failure, writes one log line and answers with a flag;
// none throws. Copies never delete or truncate the destination before the
// new content is complete (SafeFileWriter).
//
// Folder names taken from a setup (a group's name, a setup's name) are
// confined: they must name exactly one folder, so that a delete, copy or
// rename acting on them stays inside the setup's own data folder.
class FileOperations
{
public:
    // Creates the folder with its parents when it is missing. True also when
    // the creation failed (the log says so): callers go on and meet the
    // missing folder at their next step.
    static bool CreateDirectory (const juce::String& path);

    // True at once when both paths name the same file (compared as the file
    // system compares names); false for a missing source. The destination is
    // replaced only by a complete copy.
    static bool CopyFile (const juce::String& source, const juce::String& destination);

    // Copies every file of the folder (not of its sub-folders) whose name
    // matches the wildcard pattern ("*.wav") into the destination folder. A
    // file that fails is logged and the others are still copied. True.
    static bool CopyFilesMatching (const juce::String& sourceFolder, const juce::String& destinationFolder,
                                   const juce::String& pattern);

    // Deletes every file of the folder (not of its sub-folders) whose name
    // matches the pattern; false when one could not be deleted.
    static bool DeleteFilesMatching (const juce::String& folder, const juce::String& pattern);

    // Copies the folder with its files and sub-folders; the destination is
    // created and files already there are replaced (each only by a complete
    // copy). False for a missing source or when anything failed. Symbolic
    // links inside the source are not followed.
    static bool CopyDirectory (const juce::String& source, const juce::String& destination);

    // A text that can name a folder of its own: not empty, not "." or "..",
    // no path separator (either slash), no control character, no leading or
    // trailing blank.
    static bool IsSafeFolderName (const juce::String& name);

    // What lies at a path, a link taken as itself (not followed).
    enum class EntryKind { missing, regularFile, folder, link, other };
    static EntryKind KindOf (const juce::File& path);
    // The same with links followed: missing also for a link that leads to
    // nothing, or round in a loop; never link.
    static EntryKind KindBehind (const juce::File& path);

    // The folder lies strictly inside the parent (not the parent itself, not
    // beside it), judged on the full paths without following links.
    static bool IsStrictChildOf (const juce::File& folder, const juce::File& parent);
};
