#include "SetupSwap.h"

#include "controller/setupfiles/FileOperations.h"
#include "controller/setupfiles/ProgramLeftovers.h"
#include "controller/setupfiles/SafeFileWriter.h"

#include <filesystem>

namespace SetupSwap
{
namespace
{
constexpr const char* kJournalDraftName = ProgramLeftovers::kSwapJournalDraft;
constexpr const char* kNameKey = "name";
constexpr const char* kFileKey = "file";
constexpr const char* kOldDataKey = "oldData";
constexpr const char* kNewDataKey = "newData";
constexpr const char* kFolderKey = "folder";

void Log (const juce::String& line)
{
    juce::Logger::writeToLog ("\t" + line);
}

bool Exists (const juce::File& f)
{
    return f.exists() || f.isSymbolicLink();
}

// What the journal of a swap says.
struct Journal
{
    juce::String name;
    juce::String file;      // the setup file's name; journals that name none swapped "<name>.kjv"
    // The group folder that goes with the file, in "_<name>"; none: the
    // whole data folder "_<name>" goes with it.
    juce::String group;
    bool oldData = false;   // the folder existed before the swap
    bool newData = false;   // the unpacked setup brought that folder

    juce::String DataFolderName() const { return "_" + name; }
    // Its name in the unpacking and the replaced folders.
    juce::String FolderLeaf() const { return group.isNotEmpty() ? group : DataFolderName(); }
    juce::File FolderIn (const juce::File& setupFolder) const
    {
        const auto data = setupFolder.getChildFile (DataFolderName());
        return group.isNotEmpty() ? data.getChildFile (group) : data;
    }
};

juce::String TextOf (const Journal& j)
{
    auto text = juce::String (kNameKey) + "=" + j.name + "\n" + kFileKey + "=" + j.file + "\n" + kOldDataKey + "=" + (j.oldData ? "1" : "0")
              + "\n" + kNewDataKey + "=" + (j.newData ? "1" : "0") + "\n";
    if (j.group.isNotEmpty())
        text << kFolderKey << "=" << j.DataFolderName() << "/" << j.group << "\n";
    return text;
}

juce::String DefaultFileName (const juce::String& name)
{
    return name + kSetupExtension;
}

// The draft of the journal and the files its writing makes beside it: never
// a setup's, never put back.
bool IsJournalDraft (const juce::String& fileName)
{
    return fileName == kJournalDraftName || ProgramLeftovers::Classify (fileName).target == kJournalDraftName;
}

bool ReadJournal (const juce::File& file, Journal& j)
{
    // A journal is a few short lines; anything else is not one.
    constexpr juce::int64 kMaxJournalBytes = 4096;
    if (! file.existsAsFile() || file.isSymbolicLink() || file.getSize() > kMaxJournalBytes)
        return false;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    juce::String folder;
    bool named = false, oldKnown = false, newKnown = false;
    for (const auto& line : lines)
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false);
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        if (key == kNameKey)
        {
            j.name = value;
            named = true;
        }
        else if (key == kFileKey)
        {
            j.file = value;
        }
        else if (key == kOldDataKey && (value == "0" || value == "1"))
        {
            j.oldData = value == "1";
            oldKnown = true;
        }
        else if (key == kNewDataKey && (value == "0" || value == "1"))
        {
            j.newData = value == "1";
            newKnown = true;
        }
        else if (key == kFolderKey)
        {
            folder = value;
        }
    }
    if (j.file.isEmpty())
        j.file = DefaultFileName (j.name);
    // The folder is the data folder or one folder in it, nothing else.
    bool folderKnown = folder.isEmpty() || folder == j.DataFolderName();
    if (! folderKnown && folder.startsWith (j.DataFolderName() + "/"))
    {
        j.group = folder.fromFirstOccurrenceOf ("/", false, false);
        folderKnown = FileOperations::IsSafeFolderName (j.group);
    }
    // Each names one entry of its folder, nothing beyond it.
    return named && oldKnown && newKnown && folderKnown && FileOperations::IsSafeFolderName (j.name)
        && FileOperations::IsSafeFolderName ("_" + j.name) && FileOperations::IsSafeFolderName (j.file);
}

juce::String IdOf (const juce::File& folder, const char* prefix)
{
    return folder.getFileName().substring (juce::String (prefix).length());
}

juce::File ReplacedFolderFor (const juce::File& setupFolder, const juce::String& swapId)
{
    return setupFolder.getChildFile (kReplacedPrefix + swapId);
}

// Renamed out of the way first, so that a removal cut short is never taken
// for a swap still to be settled.
bool Discard (const juce::File& folder, SwapFiles& files)
{
    const auto discarded = folder.getParentDirectory().getChildFile (kDiscardPrefix + IdOf (folder, kReplacedPrefix));
    return files.Rename (folder, discarded) && files.DeleteRecursively (discarded);
}

// A swap without a journal moved nothing yet, unless an older program made
// it: what it holds goes back where it is missing, and whatever cannot go
// back is left where it is.
// A journal that could be read says where its folder came from.
void SettleWithoutJournal (const juce::File& setupFolder, const juce::File& replaced, SwapFiles& files, const Journal* j = nullptr)
{
    bool keep = false;
    for (const auto& kept : replaced.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        if (IsJournalDraft (kept.getFileName()) || (j != nullptr && kept.getFileName() == kJournalName))
            continue;
        const auto target = j != nullptr && kept.getFileName() == j->FolderLeaf() ? j->FolderIn (setupFolder)
                                                                                  : setupFolder.getChildFile (kept.getFileName());
        if (! Exists (target) && files.Rename (kept, target))
        {
            Log ("Put back after an interrupted replacement: " + target.getFullPathName());
            continue;
        }
        keep = true;
        Log ("Kept after an interrupted replacement, beside a newer one: " + kept.getFullPathName());
    }
    if (! keep && Discard (replaced, files))
        Log ("Removed what an interrupted replacement left: " + replaced.getFullPathName());
}

// The swap of replaced settled: done when the new setup file is in place,
// else undone. False when it could not be settled (the folders then stay
// for the next try).
bool Settle (const juce::File& setupFolder, const juce::File& replaced, SwapFiles& files, bool logOutcome)
{
    Journal j;
    if (! ReadJournal (replaced.getChildFile (kJournalName), j))
    {
        SettleWithoutJournal (setupFolder, replaced, files);
        return true;
    }

    const auto unpacked = setupFolder.getChildFile (kUnpackPrefix + IdOf (replaced, kReplacedPrefix));
    const auto setupFile = setupFolder.getChildFile (j.file);
    const auto dataFolder = j.FolderIn (setupFolder);
    const auto oldDataKept = replaced.getChildFile (j.FolderLeaf());
    const auto newDataWaiting = unpacked.getChildFile (j.FolderLeaf());

    if (! unpacked.isDirectory())
    {
        // Not one of this program's swaps as they run: only what is missing
        // is put back.
        Log ("A replacement of " + j.name.quoted() + " was interrupted and its unpacking folder is gone");
        SettleWithoutJournal (setupFolder, replaced, files, &j);
        return true;
    }

    const bool newSetupInPlace = ! Exists (unpacked.getChildFile (j.file)) && setupFile.existsAsFile();
    if (newSetupInPlace)
    {
        // The new setup file is in place and its data folder went in before
        // it: the swap is done, only the replaced data folder is left.
        if (! Discard (replaced, files))
            return false;
        files.DeleteRecursively (unpacked);
        if (logOutcome)
            Log ("An interrupted replacement of " + j.name.quoted() + " was completed: " + setupFile.getFullPathName()
                 + " and its data folder are the new ones");
        return true;
    }

    // Undone: the new data folder goes back out, the old one back in.
    if (j.newData && ! Exists (newDataWaiting) && Exists (dataFolder) && ! files.Rename (dataFolder, newDataWaiting))
        return false;
    if (j.oldData && Exists (oldDataKept) && ! Exists (dataFolder) && ! files.Rename (oldDataKept, dataFolder))
        return false;
    if (j.oldData && Exists (oldDataKept))
        return false;   // something stands in the old data folder's place: both stay

    if (! Discard (replaced, files))
        return false;
    files.DeleteRecursively (unpacked);
    if (logOutcome)
        Log ("An interrupted replacement of " + j.name.quoted() + " was undone: " + setupFile.getFullPathName()
             + " and its data folder are as they were");
    return true;
}
}

bool SwapFiles::CreateFolder (const juce::File& folder)
{
    return folder.createDirectory().wasOk();
}

bool SwapFiles::Rename (const juce::File& source, const juce::File& target)
{
    std::error_code error;
    std::filesystem::rename (std::filesystem::path (source.getFullPathName().toStdString()),
                             std::filesystem::path (target.getFullPathName().toStdString()), error);
    return ! error;
}

bool SwapFiles::DeleteRecursively (const juce::File& fileOrFolder)
{
    if (fileOrFolder.isSymbolicLink() || ! fileOrFolder.isDirectory())
        return fileOrFolder.deleteFile();
    return fileOrFolder.deleteRecursively (false);
}

bool SwapFiles::WriteText (const juce::File& file, const juce::String& text)
{
    return SafeFileWriter::Write (file, text.toRawUTF8(), text.getNumBytesAsUTF8()).wasOk();
}

bool SwapFiles::WriteData (const juce::File& file, const juce::MemoryBlock& data)
{
    return SafeFileWriter::Write (file, data).wasOk();
}

bool SwapFiles::CopyFile (const juce::File& source, const juce::File& target)
{
    const auto result = SafeFileWriter::Copy (source, target);
    if (result.failed())
        Log (result.getErrorMessage());
    return result.wasOk();
}

SwapFiles& SwapFiles::Disk()
{
    static SwapFiles disk;
    return disk;
}

juce::File UnpackFolderFor (const juce::File& setupFolder, const juce::String& swapId)
{
    return setupFolder.getChildFile (kUnpackPrefix + swapId);
}

juce::Result Replace (const juce::File& setupFolder, const juce::String& swapId, const juce::String& name, SwapFiles& files,
                      const juce::String& setupFileName, const juce::String& groupFolderName)
{
    const auto unpacked = UnpackFolderFor (setupFolder, swapId);
    const auto replaced = ReplacedFolderFor (setupFolder, swapId);

    Journal j;
    j.name = name;
    j.file = setupFileName.isNotEmpty() ? setupFileName : DefaultFileName (name);
    j.group = groupFolderName;
    const auto dataFolder = j.FolderIn (setupFolder);
    j.oldData = Exists (dataFolder);
    j.newData = unpacked.getChildFile (j.FolderLeaf()).isDirectory();

    auto result = juce::Result::ok();
    const auto draft = replaced.getChildFile (kJournalDraftName);
    if (! FileOperations::IsSafeFolderName (j.name) || ! FileOperations::IsSafeFolderName (j.file))
        result = juce::Result::fail ("Not a setup's name: " + j.file.quoted());
    else if (j.group.isNotEmpty() && ! FileOperations::IsSafeFolderName (j.group))
        result = juce::Result::fail ("Not a group folder's name: " + j.group.quoted());
    else if (! files.CreateFolder (replaced) || ! files.WriteText (draft, TextOf (j))
             || ! files.Rename (draft, replaced.getChildFile (kJournalName)))
        result = juce::Result::fail ("Cannot write down the replacement in " + replaced.getFullPathName());

    // The old data folder out, the new one in, then the setup file in one
    // rename: from there on the swap is done.
    if (result.wasOk() && j.oldData && ! files.Rename (dataFolder, replaced.getChildFile (j.FolderLeaf())))
        result = juce::Result::fail ("Cannot move " + dataFolder.getFullPathName());
    if (result.wasOk() && j.newData && ! files.Rename (unpacked.getChildFile (j.FolderLeaf()), dataFolder))
        result = juce::Result::fail ("Cannot put " + dataFolder.getFullPathName() + " in place");
    if (result.wasOk() && ! files.Rename (unpacked.getChildFile (j.file), setupFolder.getChildFile (j.file)))
        result = juce::Result::fail ("Cannot put " + j.file + " in place");

    if (Exists (replaced) && ! Settle (setupFolder, replaced, files, false))
        Log ("A replacement of " + name.quoted() + " could not be settled; the next start tries again: " + replaced.getFullPathName());
    if (Exists (unpacked) && ! Exists (replaced))
        files.DeleteRecursively (unpacked);
    return result;
}

void Recover (const juce::File& setupFolder, SwapFiles& files)
{
    const auto hidden = setupFolder.findChildFiles (juce::File::findDirectories, false, ".tqx-*", juce::File::FollowSymlinks::no);

    // The swaps first: they say what their unpacking folders hold.
    for (const auto& folder : hidden)
        if (! folder.isSymbolicLink() && folder.getFileName().startsWith (kReplacedPrefix)
            && ! Settle (setupFolder, folder, files, true))
            Log ("An interrupted replacement could not be settled; it is tried again at the next start: " + folder.getFullPathName());

    for (const auto& folder : hidden)
    {
        if (folder.isSymbolicLink() || ! folder.isDirectory())
            continue;
        const auto name = folder.getFileName();
        const bool unpacking = name.startsWith (kUnpackPrefix)
                            && ! Exists (ReplacedFolderFor (setupFolder, IdOf (folder, kUnpackPrefix)));
        if ((unpacking || name.startsWith (kDiscardPrefix)) && files.DeleteRecursively (folder))
            Log ("Removed what an interrupted replacement left: " + folder.getFullPathName());
    }
}
}
