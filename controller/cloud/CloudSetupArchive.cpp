/*
 * Checks a downloaded setup archive, unpacks it into a folder of its own and hands the result over
 * to replace the local setup. Extract drives the steps: MakePlan judges every entry by the
 * archive's directory and fixes its target path, Unpack writes what the plan lists, and
 * SetupSwap::Replace exchanges the files. The order matters, since Unpack relies on the names
 * having passed KindOfEntry. Until Replace runs, writing is confined to the unpacking folder, so
 * earlier failures only need that folder deleted.
 */
#include "CloudSetupArchive.h"

#include "ArchiveEntryNames.h"
#include "CloudSetupList.h"
#include "SetupSwap.h"

namespace CloudSetupArchive
{
namespace
{
using ArchiveEntryNames::IsValidText;
using ArchiveEntryNames::Printable;

// Judges one piece of a path between slashes. An empty piece, as in "a//b", is refused, as are the
// two dot names that would move within the tree. A colon is refused because Windows reads it as a
// drive or stream separator.
bool IsSafeSegment (const juce::String& segment)
{
    if (segment.isEmpty() || segment == "." || segment == ".." || segment.containsChar (':'))
        return false;
    for (auto p = segment.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7F)
            return false;
    return true;
}

// The approved entries in archive order. It is complete only when MakePlan returned ok.
struct Plan
{
    struct Entry
    {
        // Position in the ZIP directory, with which Unpack finds the entry's stream and declared
        // size again.
        int index;
        EntryKind kind;
        juce::String relativePath;   // below the unpacking folder
    };
    juce::Array<Entry> entries;
};

// Works from the archive's directory alone and writes nothing to disk. Target paths already carry
// storeAsName, so Unpack needs neither of the two names.
juce::Result MakePlan (juce::ZipFile& zip, juce::int64 archiveBytes, const juce::String& setupName, const juce::String& storeAsName, Plan& plan)
{
    // The smaller of a fixed cap and one that grows with the archive: 1 MiB may unpack to 200 + 1
    // = 201 MiB, and from a little over 10 MiB the fixed 2 GiB applies.
    const auto limit = juce::jmin (kMaxUnpackedBytes, archiveBytes * kMaxCompressionRatio + kUnpackAllowanceBytes);
    if (zip.getNumEntries() > kMaxEntries)
        return juce::Result::fail ("The archive holds too many files");

    bool setupFileFound = false;
    juce::int64 declared = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        const auto kind = KindOfEntry (entry->filename, setupName);
        if (kind == EntryKind::refused)
            return juce::Result::fail ("The archive holds a file that is no part of the setup: " + Printable (entry->filename));
        if (entry->isSymbolicLink)
            return juce::Result::fail ("The archive holds a link: " + Printable (entry->filename));
        // A negative size would lower the running sum and make room for other entries under the
        // limit.
        if (entry->uncompressedSize < 0)
            return juce::Result::fail ("The archive is damaged");
        declared += entry->uncompressedSize;
        if (declared > limit)
            return juce::Result::fail ("The archive unpacks to more than a setup can hold");

        juce::String relative;
        if (kind == EntryKind::setupFile)
        {
            // Two setup files would share one target path, and the later would silently overwrite
            // the earlier.
            if (setupFileFound)
                return juce::Result::fail ("The archive holds the setup file twice");
            setupFileFound = true;
            relative = storeAsName + ".kjv";
        }
        else if (kind == EntryKind::log)
        {
            relative = kLogFileName;
        }
        else
        {
            // Swaps the folder name and keeps the rest from the first slash on. With storeAsName
            // "Hall 2", "_Hall/a/b.wav" becomes "_Hall 2/a/b.wav". A usable setup name holds no
            // slash, so the first one always ends the folder name.
            relative = "_" + storeAsName + entry->filename.fromFirstOccurrenceOf ("/", true, false);
        }
        plan.entries.add ({ i, kind, relative });
    }
    // An archive that cannot be read as a ZIP shows no entries and ends here as well.
    if (! setupFileFound)
        return juce::Result::fail ("The archive holds no setup file " + (setupName + ".kjv").quoted());
    return juce::Result::ok();
}

// Writes the planned entries one after another and stops at the first failure, leaving partial
// files behind for Extract to delete. A result of ok means that every file has exactly its
// declared size.
juce::Result Unpack (juce::ZipFile& zip, const Plan& plan, const juce::File& folder, const std::function<bool()>& shouldContinue)
{
    // Counts over all entries, while written further down starts again for each file.
    juce::int64 total = 0;
    juce::HeapBlock<char> buffer (65536);
    for (auto& e : plan.entries)
    {
        if (shouldContinue != nullptr && ! shouldContinue())
            return juce::Result::fail ("Stopped");

        // getChildFile resolves ".." and accepts absolute paths, so only names that passed
        // KindOfEntry may reach it.
        const auto target = folder.getChildFile (e.relativePath);
        if (e.kind == EntryKind::dataFolder)
        {
            if (! target.createDirectory())
                return juce::Result::fail ("Cannot create " + target.getFullPathName());
            continue;
        }
        // An archive may list a file without an entry for its folder, so the parent is created
        // here too.
        if (! target.getParentDirectory().createDirectory())
            return juce::Result::fail ("Cannot create " + target.getParentDirectory().getFullPathName());

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (e.index));
        if (in == nullptr)
            return juce::Result::fail ("Cannot read " + e.relativePath.quoted() + " from the archive");

        juce::FileOutputStream out (target);
        if (! out.openedOk())
            return juce::Result::fail ("Cannot write " + target.getFullPathName());
        // JUCE opens an existing file for appending. Going back to the start and truncating lets
        // an entry that repeats a path replace the earlier content instead of extending it.
        out.setPosition (0);
        out.truncate();

        const auto expected = zip.getEntry (e.index)->uncompressedSize;
        juce::int64 written = 0;
        for (;;)
        {
            // Asked again for each block of 64 KiB, so a large file does not delay stopping.
            if (shouldContinue != nullptr && ! shouldContinue())
                return juce::Result::fail ("Stopped");
            const auto n = in->read (buffer.get(), 65536);
            // Both the end of the data and a read error leave the loop here; the size comparison
            // after it catches a file cut short.
            if (n <= 0)
                break;
            written += n;
            total += n;
            // The sizes in the archive's directory bound what is written,
            // whatever the compressed stream claims.
            if (written > expected || total > kMaxUnpackedBytes)
                return juce::Result::fail ("The archive's file " + e.relativePath.quoted() + " is larger than it says");
            if (! out.write (buffer.get(), (size_t) n))
                return juce::Result::fail ("Cannot write " + target.getFullPathName());
        }
        // Flushed before the status is read, so that a failure to write the last buffered bytes is
        // noticed.
        out.flush();
        if (written != expected || out.getStatus().failed())
            return juce::Result::fail ("The archive's file " + e.relativePath.quoted() + " is incomplete");
    }
    return juce::Result::ok();
}

}

// Compares names exactly, including case, and refuses whatever matches none of the known forms.
// For the setup "Hall", "_Hall/a.wav" is a data file and "_Hall/a/" a folder, while "_Hall2/a.wav"
// and "_Hall" are refused.
EntryKind KindOfEntry (const juce::String& storedName, const juce::String& setupName)
{
    if (! IsValidText (storedName) || ! IsValidText (setupName))
        return EntryKind::refused;
    if (! CloudSetupList::IsUsableSetupName (setupName) || storedName.containsChar ('\\') || storedName.startsWithChar ('/'))
        return EntryKind::refused;
    if (storedName == setupName + ".kjv")
        return EntryKind::setupFile;
    if (storedName == kLogFileName)
        return EntryKind::log;

    const auto folderPrefix = "_" + setupName + "/";
    if (! storedName.startsWith (folderPrefix))
        return EntryKind::refused;

    const auto rest = storedName.substring (folderPrefix.length());
    const bool isFolder = rest.isEmpty() || rest.endsWithChar ('/');
    juce::StringArray segments;
    // Drops the one slash that marks a folder entry, which would otherwise leave an empty last
    // segment and get the entry refused.
    segments.addTokens (isFolder ? rest.dropLastCharacters (rest.isEmpty() ? 0 : 1) : rest, "/", "");
    if (rest.isEmpty())
        return EntryKind::dataFolder;
    for (auto& s : segments)
        if (! IsSafeSegment (s))
            return EntryKind::refused;
    return isFolder ? EntryKind::dataFolder : EntryKind::dataFile;
}

juce::Result Extract (const juce::File& archive, const juce::File& setupFolder, const juce::String& setupName,
                      const juce::String& storeAsName, const std::function<bool()>& shouldContinue,
                      const std::function<bool (const juce::File&)>& isReadableSetup, SetupSwap::SwapFiles& files)
{
    // Both names become parts of paths below, so they are checked before anything else.
    if (! CloudSetupList::IsUsableSetupName (setupName) || ! CloudSetupList::IsUsableSetupName (storeAsName))
        return juce::Result::fail ("Not a setup name: " + storeAsName.quoted());
    if (! archive.existsAsFile())
        return juce::Result::fail ("The archive is missing");

    juce::ZipFile zip (archive);
    Plan plan;
    // A refused archive returns here, before any folder has been created.
    if (auto planned = MakePlan (zip, archive.getSize(), setupName, storeAsName, plan); planned.failed())
        return planned;

    // A fresh id for each run keeps the unpacking folder apart from one an earlier run left
    // behind. Replace receives the same id and must get the one the folder was named with.
    const auto swapId = juce::Uuid().toString();
    const auto unpackFolder = SetupSwap::UnpackFolderFor (setupFolder, swapId);
    if (! files.CreateFolder (unpackFolder))
        return juce::Result::fail ("Cannot create " + unpackFolder.getFullPathName());

    auto result = Unpack (zip, plan, unpackFolder, shouldContinue);
    const auto newSetup = unpackFolder.getChildFile (storeAsName + ".kjv");
    // getSize also gives 0 for a file that does not exist.
    if (result.wasOk() && newSetup.getSize() <= 0)
        result = juce::Result::fail ("The archive's setup file is empty");
    // A setup the program cannot read would replace a working one with
    // nothing it can open.
    if (result.wasOk() && isReadableSetup && ! isReadableSetup (newSetup))
        result = juce::Result::fail ("The archive's setup file cannot be read");

    // The archive's program log is the other computer's: it stays out of the
    // setup folder, and goes with the unpacking folder.
    if (result.wasOk())
        return SetupSwap::Replace (setupFolder, swapId, storeAsName, files);
    // Reached only when unpacking or a check of the new setup failed; on success the function has
    // already returned with the result of Replace.
    files.DeleteRecursively (unpackFolder);
    return result;
}

// The two patterns match different files, as the second needs two leading dots. Only the setup
// folder itself is searched, not its subfolders, and a download that cannot be deleted is passed
// over without a log line.
void RecoverInterruptedSwaps (const juce::File& setupFolder)
{
    SetupSwap::Recover (setupFolder);
    // Downloads, and the files a download cut short was writing beside them
    // (older versions named those with a second leading dot).
    for (const auto& pattern : { juce::String (kDownloadPrefix) + "*", "." + juce::String (kDownloadPrefix) + "*" })
        for (const auto& download : setupFolder.findChildFiles (juce::File::findFilesAndDirectories, false, pattern,
                                                               juce::File::FollowSymlinks::no))
            if (SetupSwap::SwapFiles::Disk().DeleteRecursively (download))
                juce::Logger::writeToLog ("\tRemoved an unfinished download: " + download.getFullPathName());
}
}
