/*
 * Saves a setup file together with its data as one step. The new content is first gathered in an
 * unpack folder beside the target, and SetupSwap::Replace then puts it in place, so a failure
 * while gathering leaves the target alone. A list on disk names the folders with a save under way:
 * a save enters its folder before its first file and takes it out when it returns. What is still
 * listed at the next start is settled by RecoverPending. Files are written, copied, renamed and
 * deleted through the SwapFiles object the caller passes in.
 */
#include "SetupSaveAs.h"

#include "FileOperations.h"
#include "SafeFileWriter.h"

namespace SetupSaveAs
{
namespace
{
// Deeper than any setup's data folder.
constexpr int kMaxDepth = 32;

void Log (const juce::String& line)
{
    juce::Logger::writeToLog ("\t" + line);
}

// Cuts at the last dot only: "Room.v2.kjv" gives "Room.v2", and ".kjv" gives an empty name.
juce::String NameOf (const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 ? fileName.substring (0, dot) : fileName;
}

// A list that does not exist reads as an empty one, so callers need no case of their own for it.
juce::StringArray ReadList (const juce::File& pendingList)
{
    juce::StringArray lines;
    if (pendingList.existsAsFile())
        lines.addLines (pendingList.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

bool WriteList (const juce::File& pendingList, const juce::StringArray& lines, SetupSwap::SwapFiles& files)
{
    // An empty list is kept as no file at all, which lets RecoverPending return at once; if there
    // is none already, that counts as success.
    if (lines.isEmpty())
        return ! pendingList.exists() || files.DeleteRecursively (pendingList);
    const auto text = lines.joinIntoString ("\n") + "\n";
    return files.WriteData (pendingList, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// The folder stays in the list while a save into it is under way: the
// entry is made before the first file of the save and taken out after the
// last, through the save's own seam, so a kill in between leaves it for the
// next start.
class PendingEntry
{
public:
    PendingEntry (const juce::File& listToUse, const juce::File& folderToNote, SetupSwap::SwapFiles& filesToUse)
        : list (listToUse), folder (folderToNote), files (filesToUse)
    {
        if (list == juce::File())
            return;
        auto lines = ReadList (list);
        // The entry was made by someone else, perhaps a save that was killed. As noted stays
        // false, the destructor leaves it for the recovery.
        if (lines.contains (folder.getFullPathName()))
            return;
        lines.add (folder.getFullPathName());
        list.getParentDirectory().createDirectory();
        // A list that cannot be written does not stop the save; it only goes without the entry,
        // and the destructor then has nothing to take out.
        noted = WriteList (list, lines, files);
        if (! noted)
            Log ("Cannot note the save under way in " + list.getFullPathName());
    }

    ~PendingEntry()
    {
        if (! noted)
            return;
        // Read afresh, not kept from the constructor, so that entries added to the list in the
        // meantime survive the rewrite.
        auto lines = ReadList (list);
        lines.removeString (folder.getFullPathName());
        WriteList (list, lines, files);
    }

private:
    juce::File list, folder;
    // Only a reference: the object has to outlive the entry, whose destructor still writes through
    // it.
    SetupSwap::SwapFiles& files;
    bool noted = false;
    JUCE_DECLARE_NON_COPYABLE (PendingEntry)
};

// A copy of the data folder through the swap's seam, so that a kill is
// possible after any one of its files too.
juce::Result CopyTreeFrom (const juce::File& from, const juce::File& to, SetupSwap::SwapFiles& files, int depth,
                           const std::function<bool (const juce::File&)>& leaveOut)
{
    // The top folder has depth 0, so folders down to depth 32 are copied and one at 33 fails the
    // whole copy instead of being cut off silently.
    if (depth > kMaxDepth)
        return juce::Result::fail ("Too deep to be a setup's data folder: " + from.getFullPathName());
    if (! files.CreateFolder (to))
        return juce::Result::fail ("Cannot create " + to.getFullPathName());

    // Lists one level only. Going deeper is left to the recursion below, so that each entry's kind
    // is known before it is entered.
    for (const auto& entry : juce::RangedDirectoryIterator (from, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& item = entry.getFile();
        const auto target = to.getChildFile (item.getFileName());
        if (leaveOut != nullptr && leaveOut (item))
            continue;
        switch (FileOperations::KindOf (item))
        {
            case FileOperations::EntryKind::folder:
                // The filter is not handed down: leaveOut decides about the entries of the top
                // folder alone, and an entry of the same name deeper in is copied.
                if (auto copied = CopyTreeFrom (item, target, files, depth + 1, {}); copied.failed())
                    return copied;
                break;
            case FileOperations::EntryKind::regularFile:
                // A write of this program's that a kill cut short is nobody's file.
                if (SafeFileWriter::IsTemporaryFileName (item.getFileName()))
                    break;
                // The first failure ends the copy, and what was copied before it stays in the
                // destination for the caller to remove.
                if (! files.CopyFile (item, target))
                    return juce::Result::fail ("Cannot copy " + item.getFullPathName());
                break;
            case FileOperations::EntryKind::link:
            case FileOperations::EntryKind::other:
                // What a link leads to is not the setup's, and a pipe or a
                // device holds no data of it.
                Log ("Not copied with the setup's data (not a regular file): " + item.getFullPathName());
                break;
            // Listed, but gone by the time it was looked at: passed over, not an error.
            case FileOperations::EntryKind::missing:
                break;
        }
    }
    return juce::Result::ok();
}
}

juce::Result CopyTree (const juce::File& from, const juce::File& to, SetupSwap::SwapFiles& files,
                       const std::function<bool (const juce::File&)>& leaveOut)
{
    return CopyTreeFrom (from, to, files, 0, leaveOut);
}

// The data folder lies beside the setup file: "Room.kjv" has "_Room".
juce::File DataFolderOf (const juce::File& setupFile)
{
    return setupFile.getSiblingFile ("_" + NameOf (setupFile.getFileName()));
}

// The target's folder must exist already; it is not created here. A failed result from the
// gathering means that the swap was never begun.
juce::Result Save (const juce::File& target, const juce::MemoryBlock& content, const juce::File& dataToCopy,
                   const juce::File& pendingList, SetupSwap::SwapFiles& files)
{
    const auto folder = target.getParentDirectory();
    const auto fileName = target.getFileName();
    const auto name = NameOf (fileName);
    // Both forms are checked because both become names on disk: the full one for the setup file,
    // the one without its ending for the data folder.
    if (target == juce::File() || ! FileOperations::IsSafeFolderName (name) || ! FileOperations::IsSafeFolderName (fileName))
        return juce::Result::fail ("Not a name a setup can be saved under: " + target.getFullPathName());
    if (! folder.isDirectory())
        return juce::Result::fail ("No folder " + folder.getFullPathName());

    // Lives until the function returns, so the entry also covers the swap. The refusals above come
    // before it and leave the list untouched.
    const PendingEntry pending (pendingList, folder, files);
    // The same id goes to Replace below, which is not told the unpack folder itself, so the two
    // have to match.
    const auto swapId = juce::Uuid().toString();
    const auto unpacked = SetupSwap::UnpackFolderFor (folder, swapId);
    if (! files.CreateFolder (unpacked))
        return juce::Result::fail ("Cannot create " + unpacked.getFullPathName());

    auto result = juce::Result::ok();
    if (! files.WriteData (unpacked.getChildFile (fileName), content))
        result = juce::Result::fail ("Cannot write " + unpacked.getChildFile (fileName).getFullPathName());
    // Anything but a real folder, such as a source without data, is no failure: the setup file is
    // then saved alone.
    if (result.wasOk() && FileOperations::KindOf (dataToCopy) == FileOperations::EntryKind::folder)
    {
        // Named after the target, not the source: the data "_Old" saved with "New.kjv" becomes
        // "_New".
        result = CopyTreeFrom (dataToCopy, unpacked.getChildFile ("_" + name), files, 0, {});
    }

    if (result.wasOk())
    {
        if (FileOperations::KindOf (DataFolderOf (target)) != FileOperations::EntryKind::missing)
            Log ("The setup's data folder replaces the one that was there: " + DataFolderOf (target).getFullPathName());
        // From here the unpack folder is Replace's to deal with; the clean-up below serves only a
        // failed gathering.
        return SetupSwap::Replace (folder, swapId, name, files, fileName);
    }
    files.DeleteRecursively (unpacked);
    return result;
}

// Saves the setup file along with one group folder the caller prepared directly inside the
// target's data folder. That folder is used up by the call: it is moved into the unpack folder, or
// deleted when the save fails before the swap.
juce::Result SaveWithGroupFolder (const juce::File& target, const juce::MemoryBlock& content, const juce::String& groupFolderName,
                                  const juce::File& newGroupFolder, const juce::File& pendingList, SetupSwap::SwapFiles& files)
{
    const auto folder = target.getParentDirectory();
    const auto fileName = target.getFileName();
    const auto name = NameOf (fileName);
    auto result = juce::Result::ok();
    if (target == juce::File() || ! FileOperations::IsSafeFolderName (name) || ! FileOperations::IsSafeFolderName (fileName)
        || ! FileOperations::IsSafeFolderName (groupFolderName))
        result = juce::Result::fail ("Not a name a setup or a group can be saved under: " + target.getFullPathName() + ", "
                                     + groupFolderName.quoted());
    else if (FileOperations::KindOf (newGroupFolder) != FileOperations::EntryKind::folder
             || newGroupFolder.getParentDirectory() != DataFolderOf (target))
        result = juce::Result::fail ("No group folder prepared in " + DataFolderOf (target).getFullPathName());
    if (result.failed())
    {
        files.DeleteRecursively (newGroupFolder);
        return result;
    }

    const PendingEntry pending (pendingList, folder, files);
    const auto swapId = juce::Uuid().toString();
    const auto unpacked = SetupSwap::UnpackFolderFor (folder, swapId);
    // The rename comes last in the chain, so after any failure in it the prepared folder is still
    // where the caller made it and can be deleted by that path.
    if (! files.CreateFolder (unpacked))
        result = juce::Result::fail ("Cannot create " + unpacked.getFullPathName());
    else if (! files.WriteData (unpacked.getChildFile (fileName), content))
        result = juce::Result::fail ("Cannot write " + unpacked.getChildFile (fileName).getFullPathName());
    else if (! files.Rename (newGroupFolder, unpacked.getChildFile (groupFolderName)))
        result = juce::Result::fail ("Cannot move " + newGroupFolder.getFullPathName());

    if (result.wasOk())
        return SetupSwap::Replace (folder, swapId, name, files, fileName, groupFolderName);
    files.DeleteRecursively (newGroupFolder);
    files.DeleteRecursively (unpacked);
    return result;
}

// Relative lines are dropped before a File is made of them, as juce::File expects an absolute
// path. Folders that no longer exist are left out too, and one listed twice is returned once.
juce::Array<juce::File> PendingFolders (const juce::File& pendingList)
{
    juce::Array<juce::File> folders;
    for (const auto& line : ReadList (pendingList))
        if (juce::File::isAbsolutePath (line) && juce::File (line).isDirectory())
            folders.addIfNotAlreadyThere (juce::File (line));
    return folders;
}

// Belongs at the start, before any save: the list is rewritten from what was read at the
// beginning, so an entry noted meanwhile would be lost.
void RecoverPending (const juce::File& pendingList, SetupSwap::SwapFiles& files)
{
    if (! pendingList.existsAsFile())
        return;
    juce::StringArray unsettled;
    for (const auto& folder : PendingFolders (pendingList))
    {
        Log ("A save was under way in " + folder.getFullPathName() + " when the program last ended");
        // Success is judged by what is on disk afterwards: a folder whose name begins with
        // kReplacedPrefix still lying there means the swap is not settled.
        SetupSwap::Recover (folder, files);
        // One that could not be settled now is tried again at the next start.
        if (! folder.findChildFiles (juce::File::findDirectories, false, juce::String (SetupSwap::kReplacedPrefix) + "*",
                                     juce::File::FollowSymlinks::no).isEmpty())
            unsettled.add (folder.getFullPathName());
    }
    // With nothing unsettled this deletes the list. Lines that PendingFolders passed over are not
    // written back.
    if (! WriteList (pendingList, unsettled, files))
        Log ("Cannot rewrite " + pendingList.getFullPathName());
}
}
