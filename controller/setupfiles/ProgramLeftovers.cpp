/*
 * Recognises and deletes the temporary files and staging folders that interrupted writes leave
 * behind. Classify works on the name alone and tells which writer gives such a name and for which
 * target; IsLeftover joins that answer with the folder the file lies in and its kind on disk.
 * PlacesOf describes the folders for a full sweep, which Remove carries out over FoldersToSearch,
 * while PlacesOfWrite describes a single target for the sweep before a write. Staging folders are
 * matched in Remove by their prefix and do not pass through IsLeftover.
 */
#include "ProgramLeftovers.h"

#include "ApplicationFolders.h"
#include "FileOperations.h"
#include "SafeFileWriter.h"


namespace ProgramLeftovers
{
namespace
{
constexpr const char* kSetupExtension = ".kjv";
constexpr const char* kZipExtension = ".zip";
constexpr const char* kFrameworkMark = "_temp";
// Lower case only: a name with upper-case hex digits is not taken for a temporary.
constexpr const char* kHexDigits = "0123456789abcdef";

// For ".take_temp1a2b3c4d.wav" the dot is stripped, the mark is found at 4, the number is
// "1a2b3c4d", the extension ".wav" and the target "take.wav".
Temporary FrameworkTemporary (const juce::String& fileName)
{
    // ".<stem>_temp<hex>[<n>]<extension>": the hex is a random 32-bit
    // number, n a count (with an underscore before it when the hex ends in
    // a digit) when the first name was taken.
    Temporary t;
    const bool hidden = fileName.startsWithChar ('.');
    const auto name = hidden ? fileName.substring (1) : fileName;
    // The last mark counts, so a stem that itself holds the mark survives: "my_temp_temp1f.txt"
    // was written for "my_temp.txt".
    const int mark = name.lastIndexOf (kFrameworkMark);
    // Minus one means no mark, and 0 would leave the target without a stem.
    if (mark <= 0)
        return t;
    const auto rest = name.substring (mark + juce::String (kFrameworkMark).length());
    const int dot = rest.indexOfChar ('.');
    const auto number = dot >= 0 ? rest.substring (0, dot) : rest;
    const auto extension = dot >= 0 ? rest.substring (dot) : juce::String();
    // At most one underscore, not in front, with only decimal digits after it: "3f1_2" passes,
    // "3f_a" and "3f_1_2" do not.
    if (number.isEmpty() || ! number.containsOnly (juce::String (kHexDigits) + "_") || number.startsWithChar ('_')
        || number.indexOfChar ('_') != number.lastIndexOfChar ('_')
        || (number.containsChar ('_') && ! number.fromFirstOccurrenceOf ("_", false, false).containsOnly ("0123456789")))
        return t;
    // No extension at all is fine, but a bare dot or a second dot, as in "x_temp1f.tar.gz", rules
    // the name out.
    if (extension.isNotEmpty() && (extension.length() < 2 || extension.substring (1).containsChar ('.')))
        return t;
    // The fields are filled only after every test has passed, so the early returns above hand back
    // Writer::none.
    t.writer = Temporary::Writer::framework;
    t.hidden = hidden;
    t.target = name.substring (0, mark) + extension;
    return t;
}

juce::File FileOf (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool SameFolder (const juce::File& file, const juce::File& folder)
{
    // Only files directly in the folder match. A place that was not set is the null file and holds
    // nothing.
    return folder != juce::File() && file.getParentDirectory() == folder;
}

// In the data folder of a setup file of this folder ("_<name>" beside
// "<name>.kjv"), or in one of its group folders.
bool InDataFolderOf (const juce::File& file, const juce::File& setupFolder)
{
    // With the setup folder "/s", "/s/_Studio/a.wav" takes its parent as the data folder and
    // "/s/_Studio/Main/a.wav" its grandparent; anything deeper or shallower is refused.
    const auto parent = file.getParentDirectory();
    juce::File data;
    if (parent.getParentDirectory() == setupFolder)
        data = parent;
    else if (parent.getParentDirectory().getParentDirectory() == setupFolder)
        data = parent.getParentDirectory();
    else
        return false;
    const auto name = data.getFileName();
    // Both levels must be real folders, not links, and "_Studio" counts only while "Studio.kjv"
    // exists beside it. The length test keeps a folder called just "_" from being matched with a
    // file called ".kjv".
    return name.startsWithChar ('_') && name.length() > 1 && FileOperations::KindOf (parent) == FileOperations::EntryKind::folder
        && FileOperations::KindOf (data) == FileOperations::EntryKind::folder
        && setupFolder.getChildFile (name.substring (1) + kSetupExtension).existsAsFile();
}

bool IsMicrophoneFileName (const juce::String& name)
{
    return name.startsWith (ApplicationFolders::kMicrophoneFilePrefix) && name.endsWith (ApplicationFolders::kMicrophoneFileSuffix);
}

void AddFolder (juce::Array<juce::File>& folders, const juce::File& folder)
{
    // Unset places read as missing and links as links, so neither is searched. A folder that
    // serves as two places is listed once.
    if (FileOperations::KindOf (folder) == FileOperations::EntryKind::folder)
        folders.addIfNotAlreadyThere (folder);
}

// Every folder a leftover may lie in: each place, and the data and group
// folders of the setups in the setup folders.
juce::Array<juce::File> FoldersToSearch (const Places& places)
{
    juce::Array<juce::File> folders;
    for (const auto& f : { places.dsp, places.microphones, places.system, places.applicationData, places.desktop })
        AddFolder (folders, f);
    for (const auto& setupFolder : places.setupFolders)
    {
        AddFolder (folders, setupFolder);
        for (const auto& data : setupFolder.findChildFiles (juce::File::findDirectories, false, "_*", juce::File::FollowSymlinks::no))
        {
            // The same pairing rule as in InDataFolderOf; a folder accepted by only one of the two
            // would be searched in vain or never reached.
            if (! setupFolder.getChildFile (data.getFileName().substring (1) + kSetupExtension).existsAsFile()
                || FileOperations::KindOf (data) != FileOperations::EntryKind::folder)
                continue;
            AddFolder (folders, data);
            for (const auto& group : data.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
                AddFolder (folders, group);
        }
    }
    return folders;
}
}

Temporary Classify (const juce::String& fileName)
{
    if (SafeFileWriter::IsTemporaryFileName (fileName))
    {
        // ".<target>-<n>.tmp"
        const auto inner = fileName.substring (1, fileName.length() - 4);
        Temporary t;
        t.writer = Temporary::Writer::safeFileWriter;
        t.hidden = true;
        t.target = inner.substring (0, inner.lastIndexOfChar ('-'));
        return t;
    }
    return FrameworkTemporary (fileName);
}

Places PlacesOf (const ApplicationFolders& folders, const juce::StringArray& setupFiles)
{
    Places places;
    places.setupFolders.add (folders.GetSetupFilesDir());
    // Empty and relative entries are passed over, since they have no folder to search.
    for (const auto& path : setupFiles)
        if (const auto file = FileOf (path); file != juce::File())
            places.setupFolders.addIfNotAlreadyThere (file.getParentDirectory());
    places.dsp = folders.GetDspDir();
    places.microphones = folders.GetMicrophonesDir();
    places.system = folders.GetSystemDir();
    places.applicationData = folders.GetLogFile().getParentDirectory();
    places.desktop = folders.GetLocations().desktop;
    return places;
}

Places PlacesOfWrite (const juce::File& target)
{
    // The other places stay unset, so in IsLeftover only the loop over written can accept a file.
    Places places;
    places.written.add (target);
    return places;
}

bool IsLeftover (const juce::File& file, const Places& places)
{
    const auto t = Classify (file.getFileName());
    // The name is tested first, so the disk is asked only about files that carry a temporary's
    // name.
    if (t.writer == Temporary::Writer::none || FileOperations::KindOf (file) != FileOperations::EntryKind::regularFile)
        return false;
    const bool safe = t.writer == Temporary::Writer::safeFileWriter;
    // Framework names without the leading dot are accepted in the microphones folder alone, and
    // there only with a microphone file's name as target.
    const bool hiddenFramework = t.writer == Temporary::Writer::framework && t.hidden;

    // A write's own earlier attempts, wherever the write goes.
    for (const auto& target : places.written)
        if (safe && SameFolder (file, target.getParentDirectory()) && t.target == target.getFileName())
            return true;

    for (const auto& setupFolder : places.setupFolders)
    {
        // Setup files, the support ZIP, and the journal draft of a setup
        // replacement.
        if (SameFolder (file, setupFolder))
        {
            // ".Studio.kjv-.tmp" is accepted here, ".notes.txt-.tmp" is not: the target's ending
            // decides.
            if (safe && (t.target.endsWithIgnoreCase (kSetupExtension) || t.target.endsWithIgnoreCase (kZipExtension)))
                return true;
            if ((safe || hiddenFramework) && t.target == kSwapJournalDraft)
                return true;
        }
        // Calibration files, copied or exchanged.
        if (InDataFolderOf (file, setupFolder) && (safe || hiddenFramework))
            return true;
    }
    // Recordings, results, the optimisers' configuration and programs.
    if (SameFolder (file, places.dsp) && (safe || hiddenFramework))
        return true;
    // Microphone correction files, written and downloaded.
    if (SameFolder (file, places.microphones) && t.writer == Temporary::Writer::framework && IsMicrophoneFileName (t.target))
        return true;
    // The version file, the recent files, the saves under way; the settings
    // and the running instance's note.
    if ((SameFolder (file, places.system) || SameFolder (file, places.applicationData)) && safe)
        return true;
    // A setup's ZIP file for the user.
    return SameFolder (file, places.desktop) && safe && t.target.endsWithIgnoreCase (kZipExtension);
}

int Remove (const Places& places)
{
    int removed = 0;
    // Copies a kill left aside in a data folder, never put in place.
    for (const auto& folder : FoldersToSearch (places))
    {
        // FoldersToSearch also yields group folders and fixed places; this keeps only data folders
        // lying directly in a setup folder.
        if (! folder.getFileName().startsWithChar ('_') || ! places.setupFolders.contains (folder.getParentDirectory()))
            continue;
        for (const auto& staging : folder.findChildFiles (juce::File::findDirectories, false, juce::String (kStagingPrefix) + "*",
                                                          juce::File::FollowSymlinks::no))
        {
            // A link bearing the staging prefix is left alone.
            if (FileOperations::KindOf (staging) != FileOperations::EntryKind::folder)
                continue;
            if (staging.deleteRecursively())
            {
                ++removed;
                juce::Logger::writeToLog ("\tRemoved calibration files an interrupted calibration left aside: " + staging.getFullPathName());
            }
        }
    }
    // The folders are listed afresh, because the first listing took the staging folders just
    // deleted for group folders.
    for (const auto& folder : FoldersToSearch (places))
    {
        // The names are collected before the loop starts, so deleting files does not disturb the
        // walk.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        {
            if (! IsLeftover (file, places))
                continue;
            if (file.deleteFile())
            {
                ++removed;
                juce::Logger::writeToLog ("\tRemoved what an interrupted write left: " + file.getFullPathName());
            }
            else
            {
                juce::Logger::writeToLog ("\tCannot remove what an interrupted write left: " + file.getFullPathName());
            }
        }
    }
    return removed;
}
}
