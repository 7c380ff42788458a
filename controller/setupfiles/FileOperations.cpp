/*
 * Turns path texts into files and runs folder and file operations on them: creating, copying,
 * deleting by pattern, and judging names, containment and entry kinds. Texts go through FileOf
 * first, so an empty or relative one becomes the null file instead of being resolved against the
 * working directory. File contents travel through SafeFileWriter::Copy, called by CopyFile for one
 * file and by the recursive CopyTree for a whole folder. No state is kept between calls.
 */
#include "FileOperations.h"

#include "SafeFileWriter.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    // A path text as a file; empty or relative texts name no file.
    juce::File FileOf (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // Copies the files of one level and calls itself for each sub-folder. Levels finished before a
    // failure stay on disk; nothing is rolled back.
    bool CopyTree (const juce::File& source, const juce::File& destination, int depth)
    {
        // Deeper than any setup's data folder; a loop made by links ends here.
        constexpr int kMaxDepth = 32;
        // The top folder has depth 0, so folders at depth 32 are still copied and one at depth 33
        // makes the whole copy answer false.
        if (depth > kMaxDepth)
            return false;
        // A destination that already exists is accepted, which merges the source into it.
        if (! destination.isDirectory() && ! destination.createDirectory().wasOk())
            return false;

        bool ok = true;
        for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto& item = entry.getFile();
            const auto target = destination.getChildFile (item.getFileName());
            // A skipped link leaves ok as it was, so a tree holding links can still be reported as
            // fully copied.
            if (item.isSymbolicLink())
                continue;
            // In both branches the copy stands left of the &&, so it runs even when ok is already
            // false: one failed entry does not stop the rest.
            if (entry.isDirectory())
                ok = CopyTree (item, target, depth + 1) && ok;
            else
                ok = SafeFileWriter::Copy (item, target).wasOk() && ok;
        }
        return ok;
    }
}

bool FileOperations::CreateDirectory (const juce::String& path)
{
    const auto folder = FileOf (path);
    if (folder.isDirectory())
        return true;
    // An empty or relative path ends in the same log line as a failed creation.
    if (folder == juce::File() || ! folder.createDirectory().wasOk())
        juce::Logger::writeToLog ("\tCannot create " + path + " directory");
    return true;
}

bool FileOperations::CopyFile (const juce::String& source, const juce::String& destination)
{
    const auto from = FileOf (source);
    if (from == juce::File() || ! from.existsAsFile())
        return false;
    // The same file by the file system's own rule: ignoring case where the
    // system does, exactly where it does not (two files may differ in case only).
    if (from == FileOf (destination))
        return true;

    // A destination that names no file is refused inside Copy and comes back here as a failed
    // result.
    const auto result = SafeFileWriter::Copy (from, FileOf (destination));
    if (result.failed())
    {
        juce::Logger::writeToLog ("\tFailed to copy file copyFile().");
        juce::Logger::writeToLog ("\t" + result.getErrorMessage());
        return false;
    }
    return true;
}

bool FileOperations::CopyFilesMatching (const juce::String& sourceFolder, const juce::String& destinationFolder,
                                        const juce::String& pattern)
{
    const auto from = FileOf (sourceFolder);
    // A missing folder counts as having nothing to copy.
    if (! from.isDirectory())
        return true;

    for (const auto& entry : juce::RangedDirectoryIterator (from, false, pattern, juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (! CopyFile (file.getFullPathName(), destinationFolder + juce::File::getSeparatorString() + file.getFileName()))
            juce::Logger::writeToLog ("\tFailed to copy data copyFileWithExtension.");
    }
    return true;
}

bool FileOperations::DeleteFilesMatching (const juce::String& folder, const juce::String& pattern)
{
    const auto in = FileOf (folder);
    if (! in.isDirectory())
        return true;

    bool ok = true;
    // Deleting stands left of the &&, so the files after a failed one are still tried.
    for (const auto& entry : juce::RangedDirectoryIterator (in, false, pattern, juce::File::findFiles))
        ok = entry.getFile().deleteFile() && ok;
    return ok;
}

bool FileOperations::CopyDirectory (const juce::String& source, const juce::String& destination)
{
    const auto from = FileOf (source);
    const auto to = FileOf (destination);
    if (source.isEmpty() || ! from.isDirectory())
        return false;

    // Copying a folder into itself would never end.
    if (to == juce::File() || to == from || to.isAChildOf (from) || ! CopyTree (from, to, 0))
    {
        juce::Logger::writeToLog ("Cannot doublicate " + destination + " directory!");
        return false;
    }
    return true;
}

bool FileOperations::IsSafeFolderName (const juce::String& name)
{
    // Comparing with the trimmed text rejects "Studio " and " Studio" but keeps blanks inside a
    // name.
    if (name.isEmpty() || name == "." || name == ".." || name != name.trim())
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Both slashes are refused on each platform, so a name has the same standing wherever the
        // setup is opened.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool FileOperations::IsStrictChildOf (const juce::File& folder, const juce::File& parent)
{
    if (folder == juce::File() || parent == juce::File())
        return false;
    // The comparison is one of path texts: a "." or ".." left in the path
    // ("/setups/_Studio/..") would pass it while naming another folder.
    for (const auto& path : { folder.getFullPathName(), parent.getFullPathName() })
    {
        juce::StringArray parts;
        parts.addTokens (path, juce::File::getSeparatorString(), {});
        // Whole path parts are compared, so a folder called "a..b" is accepted while a part that
        // is exactly ".." is not.
        if (parts.contains (".") || parts.contains (".."))
            return false;
    }
    // "/setups/_Studio/Main" lies inside "/setups/_Studio"; "/setups/_Studio2" does not, although
    // its text begins the same.
    return folder.isAChildOf (parent) && folder != parent;
}

FileOperations::EntryKind FileOperations::KindOf (const juce::File& path)
{
    if (path == juce::File())
        return EntryKind::missing;
   #if JUCE_WINDOWS
    // The link question comes first because a link to a folder may also answer as a folder.
    if (path.isSymbolicLink())
        return EntryKind::link;
    if (path.isDirectory())
        return EntryKind::folder;
    return path.existsAsFile() ? EntryKind::regularFile : EntryKind::missing;
   #else
    struct stat info {};
    // lstat looks at the link itself, where stat in KindBehind looks at its target. A failed call,
    // for whatever reason, reads as missing.
    if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return EntryKind::missing;
    if (S_ISLNK (info.st_mode))
        return EntryKind::link;
    if (S_ISDIR (info.st_mode))
        return EntryKind::folder;
    // Pipes, sockets and devices come out as other.
    return S_ISREG (info.st_mode) ? EntryKind::regularFile : EntryKind::other;
   #endif
}

FileOperations::EntryKind FileOperations::KindBehind (const juce::File& path)
{
    if (path == juce::File())
        return EntryKind::missing;
   #if JUCE_WINDOWS
    if (path.isDirectory())
        return EntryKind::folder;
    return path.existsAsFile() ? EntryKind::regularFile : EntryKind::missing;
   #else
    struct stat info {};
    if (::stat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return EntryKind::missing;
    if (S_ISDIR (info.st_mode))
        return EntryKind::folder;
    return S_ISREG (info.st_mode) ? EntryKind::regularFile : EntryKind::other;
   #endif
}
