/*
 * Unpacks a server's archive in three stages: the names and sizes in the archive's directory are
 * checked, the entries are written to a temporary folder inside the target folder, and the
 * finished files are moved up. Extract puts each stored name to IsAcceptableName, which joins its
 * own tests of the text with IsProtectedName and IsResultName. The plan list carries what passed
 * from the first stage to the second. A refusal in the first stage returns before anything is
 * created; a failure while unpacking or moving is kept in one result, so that the temporary folder
 * is still removed.
 */
#include "CloudResultArchive.h"

#include "controller/cloud/ArchiveEntryNames.h"

#include "MeasurementDescription.h"
#include "OxLemRules.h"
#include "controller/setupfiles/ApplicationFolders.h"

namespace CloudResultArchive
{
namespace
{
using ArchiveEntryNames::IsValidText;
using ArchiveEntryNames::Printable;

// Programs, libraries and the archives being exchanged are never replaced
// by what a server sends.
bool IsProtectedName (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    static const char* const exact[] = { "zelbor", "ox_lem", "todownload.zip", "toupload.zip" };
    for (auto* e : exact)
        if (lower == e)
            return true;
    static const char* const extensions[] = { ".exe", ".dll", ".so", ".dylib", ".sh", ".bat", ".cmd", ".com" };
    // The second test finds a program extension inside the name: "a.exe.txt" ends in ".txt" but
    // contains ".exe.", and "libx.so.6" contains ".so.".
    for (auto* e : extensions)
        if (lower.endsWith (e) || lower.contains (juce::String (e) + "."))
            return true;
    return false;
}

// A cloud calibration's result is text: the optimiser's results ("totqx.json",
// "<woofer extension>_WS.txt", "<monitor>_Main.txt", ...) or its error text.
// The optimiser's own files (its programs, their libraries, the data file it
// runs on) and what this computer gave the optimiser to work on stay as they
// are: a server's archive that names one of them is no result.
bool IsResultName (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    if (! (lower.endsWith (".json") || lower.endsWith (".txt")) || name.startsWithChar ('.'))
        return false;
    // Case is ignored here and below, because on a file system that ignores case a name in other
    // letters would still replace the same file.
    if (ApplicationFolders::OptimizerFileNames().contains (name, true))
        return false;
    for (auto* input : { MeasurementDescription::kJsonFileName, MeasurementDescription::kTextFileName, OxLemRules::kConfigFileName })
        if (name.equalsIgnoreCase (input))
            return false;
    return true;
}

// An entry that passed the checks. Its size is the one declared in the archive's directory, and
// the bytes unpacked later must match it exactly.
struct Planned
{
    int index;
    juce::String name;
    juce::int64 size;
};
}

bool IsAcceptableName (const juce::String& storedName)
{
    if (! IsValidText (storedName) || storedName.isEmpty() || storedName.length() > 255)
        return false;
    if (storedName == "." || storedName == ".." || storedName.containsAnyOf ("/\\:*?\"<>|"))
        return false;
    for (auto p = storedName.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7F)
            return false;
    // Windows drops trailing dots and blanks: "a.exe." would become a program.
    if (storedName.endsWithChar ('.') || storedName.endsWithChar (' ') || storedName.startsWithChar (' '))
        return false;
    return ! IsProtectedName (storedName) && IsResultName (storedName);
}

juce::Result Extract (const juce::File& archive, const juce::File& folder, const std::function<bool()>& shouldContinue,
                      juce::int64 maxUnpackedBytes)
{
    // Without a callback this is false throughout, so a caller that passes none gets a run that is
    // not stopped.
    const auto stopped = [&shouldContinue] { return shouldContinue != nullptr && ! shouldContinue(); };
    if (! archive.existsAsFile())
        return juce::Result::fail ("The archive is missing");
    if (! folder.isDirectory())
        return juce::Result::fail ("The folder is missing");

    juce::ZipFile zip (archive);
    // juce::ZipFile reports no error of its own: a file it cannot read as an archive just shows no
    // entries, so both cases end here.
    if (zip.getNumEntries() == 0)
        return juce::Result::fail ("The archive is empty or damaged");
    if (zip.getNumEntries() > kMaxEntries)
        return juce::Result::fail ("The archive holds too many files");

    juce::Array<Planned> plan;
    juce::int64 declared = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (! IsAcceptableName (entry->filename))
            return juce::Result::fail ("The archive holds a file that may not be unpacked: " + Printable (entry->filename));
        if (entry->isSymbolicLink)
            return juce::Result::fail ("The archive holds a link: " + Printable (entry->filename));
        if (entry->uncompressedSize < 0)
            return juce::Result::fail ("The archive is damaged");
        // The sum is tested after each addition, so it never grows by more than one entry past the
        // limit. With a limit of 100 and sizes of 60 and 50, the second entry brings it to 110 and
        // is refused.
        declared += entry->uncompressedSize;
        if (declared > maxUnpackedBytes)
            return juce::Result::fail ("The archive unpacks to more than a calibration result can hold");
        plan.add ({ i, entry->filename, entry->uncompressedSize });
    }

    // Being inside the target folder keeps the unpacked files on the same volume, so putting them
    // in place is a rename and not a copy. The Uuid keeps two runs from sharing a folder.
    const auto unpackFolder = folder.getChildFile (".tqx-unpacking-" + juce::Uuid().toString());
    if (! unpackFolder.createDirectory())
        return juce::Result::fail ("Cannot create " + unpackFolder.getFullPathName());

    // From here on a failure is stored and the loop left, not returned at once, so that the
    // removal of the temporary folder at the end is reached.
    auto result = juce::Result::ok();
    juce::int64 total = 0;
    juce::HeapBlock<char> buffer (65536);
    for (auto& e : plan)
    {
        if (stopped())
        {
            result = juce::Result::fail ("Stopped");
            break;
        }
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (e.index));
        if (in == nullptr)
        {
            result = juce::Result::fail ("Cannot read " + e.name.quoted() + " from the archive");
            break;
        }
        const auto target = unpackFolder.getChildFile (e.name);
        // juce::FileOutputStream appends to a file that exists, so without this a repeated name
        // would be joined to the earlier entry's bytes.
        target.deleteFile();   // a later entry of the same name wins
        juce::FileOutputStream out (target);
        if (! out.openedOk())
        {
            result = juce::Result::fail ("Cannot write " + target.getFullPathName());
            break;
        }
        juce::int64 written = 0;
        for (;;)
        {
            if (stopped())
            {
                result = juce::Result::fail ("Stopped");
                break;
            }
            // Both the end of the stream and a read error end the loop here; the comparison of
            // written with e.size after it tells a short file from a whole one.
            const auto n = in->read (buffer.get(), 65536);
            if (n <= 0)
                break;
            written += n;
            total += n;
            // The sizes in the archive's directory bound what is written,
            // whatever the compressed stream claims.
            if (written > e.size || total > maxUnpackedBytes)
            {
                result = juce::Result::fail ("The archive's file " + e.name.quoted() + " is larger than it says");
                break;
            }
            if (! out.write (buffer.get(), (size_t) n))
            {
                result = juce::Result::fail ("Cannot write " + target.getFullPathName());
                break;
            }
        }
        // The breaks above leave only the block loop; this one carries the failure out of the loop
        // over the entries.
        if (result.failed())
            break;
        // The stream buffers its writes, so an error may show only once they are flushed; the
        // status is read after that.
        out.flush();
        if (written != e.size || out.getStatus().failed())
        {
            result = juce::Result::fail ("The archive's file " + e.name.quoted() + " is incomplete");
            break;
        }
    }

    if (result.wasOk())
    {
        for (auto& f : unpackFolder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        {
            // File::moveFileTo first deletes what stands at the target, which replaces an older
            // result but would also take an empty folder; a folder of that name is therefore a
            // failure.
            const auto target = folder.getChildFile (f.getFileName());
            if (target.isDirectory() || ! f.moveFileTo (target))
            {
                result = juce::Result::fail ("Cannot put " + target.getFullPathName() + " in place");
                break;
            }
        }
    }
    unpackFolder.deleteRecursively();
    return result;
}
}
