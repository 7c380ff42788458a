/*
 * Exchanges two loudspeakers in the setup and lets the calibration files in the group folders
 * follow. The nodes change places under the controller lock, where the group names are copied too;
 * the slower file work then runs without it. A folder with a cloud result has its entries and
 * recordings swapped, another has the local files copied from the first serial to the second.
 * Exchange wraps this as a setup step that notes its outcome in a Record, and GiveBack later uses
 * those records to return the files.
 */
#include "CalibrationFileExchange.h"

#include "CloudResultFile.h"
#include "ResultFileReader.h"
#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "controller/setupfiles/SafeFileWriter.h"

#include "models/OptimiserResult.h"
#include "network/SpeakerNode.h"
#include "controller/core/SystemSetup.h"

CalibrationFileExchange::CalibrationFileExchange (WindowDoor& door) noexcept : controller (BusSide::Of (door)) {}

namespace
{
    // The local calibration files of one loudspeaker: its serial and these.
    constexpr const char* kLocalSuffixes[] = { ".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav",
                                               ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt" };

    juce::String Join (const juce::String& folder, const juce::String& name)
    {
        return folder + juce::File::getSeparatorString() + name;
    }

    // The entries of serials sa and sb change places: sa's (the first of
    // them) takes sb's "uid" and sb's first, when there is one, sa's, so
    // that no serial gains an entry and doing it again gives the file back
    // as it was.
    void SwapEntries (const juce::var& speaker, const juce::String& sa, const juce::String& sb)
    {
        // Copying the array copies only references to its objects, so setting a property through
        // entries changes the parsed document itself. A lone object is treated as a list of one.
        juce::Array<juce::var> entries;
        if (auto* list = speaker.getArray())
            entries = *list;
        else
            entries.add (speaker);
        juce::DynamicObject* ofA = nullptr;
        juce::DynamicObject* ofB = nullptr;
        for (auto& entry : entries)
        {
            auto* object = entry.getDynamicObject();
            if (object == nullptr || ! object->hasProperty ("uid"))
                continue;
            // Compared as text, so a uid stored as a number matches too; after the swap it is
            // stored as a string.
            const auto uid = object->getProperty ("uid").toString();
            if (uid == sa && ofA == nullptr)
                ofA = object;
            else if (uid == sb && ofB == nullptr)
                ofB = object;
        }
        if (ofA != nullptr)
            ofA->setProperty ("uid", sb);
        if (ofB != nullptr)
            ofB->setProperty ("uid", sa);
    }
}

// A false answer does not mean that the nodes stayed where they were: it also comes when they were
// exchanged but a cloud result could not be rewritten.
bool CalibrationFileExchange::ExchangeNodes (SpeakerNode& a, SpeakerNode& b)
{
    const auto sa = juce::String (a.GetSerial());
    const auto sb = juce::String (b.GetSerial());

    juce::StringArray groupNames;
    {
        // A pass on another thread may be walking the nodes and members.
        std::lock_guard<ControllerLock> g (controller.GetControllerLock());
        auto* setup = controller.GetSetup();
        if (setup == nullptr || ! setup->ExchangeNodes (a, b))
            return false;
        // Group numbers start at 1. The names are copied while the lock is held, so that the file
        // work need not touch the setup.
        for (int n = 1; n <= setup->GetGroupCount(); ++n)
            groupNames.add (setup->GetGroupName (n));
    }
    return FollowWithFiles (sa, sb, groupNames);
}

bool CalibrationFileExchange::FollowWithFiles (const juce::String& sa, const juce::String& sb, const juce::StringArray& groupNames)
{
    // What the exchange writes is kept, so that Cancel can give it back.
    controller.BeginKeepingFiles (sa, sb);
    // Ends the keeping on every way out of the function, an exception included.
    struct Stop { MainController& c; ~Stop() { c.EndKeepingFiles(); } } stop { controller };

    bool ok = true;
    for (auto& name : groupNames)
    {
        const auto folder = controller.GroupFolderFor (name);
        if (folder.isEmpty())
            continue;

        const auto resultFile = Join (folder, CloudResultFile::kName);
        // The call stands left of && on purpose: after one failed folder the others are still
        // rewritten, and ok stays false.
        if (juce::File (resultFile).existsAsFile())
            ok = RetargetCloudResult (resultFile, folder, sa, sb) && ok;
        else
            CopyNodeFiles (folder, sa, sb);
    }
    return ok;
}

// The step runs later than it is built, so it holds the unique names by value and looks the nodes
// up when it runs, instead of keeping pointers to them. The record must not be null; it is shared
// with whoever may give the exchange back.
SetupStep CalibrationFileExchange::Exchange (juce::String uniqueA, juce::String uniqueB, std::shared_ptr<Record> record)
{
    return { "exchange of " + uniqueA + " for " + uniqueB, [uniqueA, uniqueB, record] (WindowDoor& door)
    {
        auto& controller = BusSide::Of (door);
        juce::String sa, sb;
        juce::StringArray groupNames;
        {
            std::lock_guard<ControllerLock> g (controller.GetControllerLock());
            auto* setup = controller.GetSetup();
            if (setup == nullptr)
                return false;
            auto named = [setup] (const juce::String& name)
            {
                return setup->FindNode ([&name] (const SpeakerNode& n) { return n.GetUniqueName() == name; });
            };
            auto* a = named (uniqueA);
            auto* b = named (uniqueB);
            if (a == nullptr || b == nullptr)
                return false;
            sa = juce::String (a->GetSerial());
            sb = juce::String (b->GetSerial());
            if (! setup->ExchangeNodes (*a, *b))
                return false;
            for (int n = 1; n <= setup->GetGroupCount(); ++n)
                groupNames.add (setup->GetGroupName (n));
        }
        // Filled only once the nodes have changed places. A step that fails earlier does not set
        // exchanged, and GiveBack passes over such a record.
        record->serialA = sa;
        record->serialB = sb;
        record->exchanged = true;
        record->complete = CalibrationFileExchange (controller).FollowWithFiles (sa, sb, groupNames);
        if (! record->complete)
            juce::Logger::writeToLog ("\tExchange of " + sa + " for " + sb + " left a calibration result as it was");
        // The step succeeds once the nodes are exchanged; files that could not follow show only in
        // record->complete and in the log.
        return true;
    } };
}

// Works backwards, because a later exchange may have changed files an earlier one wrote: after A
// for B and then B for C, the second must be undone first. A failure does not stop the rest, it
// only makes the step answer false. The nodes themselves are not moved here.
SetupStep CalibrationFileExchange::GiveBack (std::vector<std::shared_ptr<Record>> records)
{
    return { "exchanges given back", [records = std::move (records)] (WindowDoor& door)
    {
        auto& controller = BusSide::Of (door);
        bool ok = true;
        for (auto it = records.rbegin(); it != records.rend(); ++it)
        {
            const auto& r = **it;
            if (! r.exchanged)
                continue;
            if (! CalibrationFileExchange (controller).ReturnCloudResult (r.serialA, r.serialB))
            {
                juce::Logger::writeToLog ("\tThe calibration result of " + r.serialB + " could not be given back to " + r.serialA);
                ok = false;
            }
        }
        return ok;
    } };
}

bool CalibrationFileExchange::ReturnCloudResult (const juce::String& sa, const juce::String& sb)
{
    juce::StringArray groupNames;
    {
        std::lock_guard<ControllerLock> g (controller.GetControllerLock());
        auto* setup = controller.GetSetup();
        if (setup == nullptr)
            return false;
        for (int n = 1; n <= setup->GetGroupCount(); ++n)
            groupNames.add (setup->GetGroupName (n));
    }

    // Every file back as it was before the exchange.
    if (const auto restored = controller.RestoreKeptFiles (sa, sb))
    {
        if (! *restored)
            juce::Logger::writeToLog ("\tCancel of the exchange of " + sa + " for " + sb + " could not restore every file");
        return *restored;
    }

    bool ok = true;
    for (auto& name : groupNames)
    {
        const auto folder = controller.GroupFolderFor (name);
        const auto resultFile = Join (folder, CloudResultFile::kName);
        // The serials are passed the other way round, so that the swap runs from sb back to sa.
        // Folders without a cloud result are left alone.
        if (folder.isNotEmpty() && juce::File (resultFile).existsAsFile())
            ok = RetargetCloudResult (resultFile, folder, sb, sa) && ok;
    }
    return ok;
}

// Goes one way only: with serials 100 and 200, "100_1.wav" is copied to "200_1.wav" and the files
// of 100 keep their names. Equal serials would copy each file onto itself.
void CalibrationFileExchange::CopyNodeFiles (const juce::String& folder, const juce::String& sa, const juce::String& sb)
{
    if (sa == sb)
        return;
    for (auto* suffix : kLocalSuffixes)
        controller.CopyKeepingForCancel (Join (folder, sa + suffix), Join (folder, sb + suffix));
}

bool CalibrationFileExchange::RetargetCloudResult (const juce::String& resultFile, const juce::String& folder,
                                          const juce::String& sa, const juce::String& sb)
{
    if (sa == sb)
        return true;

    bool ok = true;
    const juce::File file (resultFile);
    juce::var document;
    juce::MemoryBlock bytes;
    // Read as every result is read (a regular file of a result's size) and
    // parsed with the depth guard: a damaged file is left as it is.
    const auto read = ResultFileReader::Read (file, bytes);
    // A result that cannot be read or parsed is logged but leaves ok true, and the recordings
    // below are still handled.
    if (read.Read() && OptimiserResult::ParseDocument (bytes.getData(), bytes.getSize(), document).wasOk() && document.isObject())
    {
        SwapEntries (document.getProperty ("speaker", {}), sa, sb);

        // Must come before the write, or the content kept for Cancel would already be the new one.
        controller.KeepForCancel (file);
        const auto json = juce::JSON::toString (document, false);
        // Through a temporary file: a failed write keeps the result there was.
        const auto result = SafeFileWriter::Write (file, [&json] (juce::OutputStream& out)
        {
            // Plain UTF-8 without a byte order mark, with the line ends as the JSON text has them.
            return out.writeText (json, false, false, nullptr);
        });
        if (result.failed())
        {
            juce::Logger::writeToLog ("\tCannot rewrite " + resultFile + ": " + result.getErrorMessage());
            ok = false;
        }
    }
    else
    {
        juce::Logger::writeToLog ("\t" + resultFile + " holds no cloud result; left as it is");
    }

    // The recordings follow their entries: they change places with sb's
    // when sb has its own, else sa's are copied to sb's names.
    const auto follow = [this, &folder, &sa, &sb] (const juce::String& suffix)
    {
        const juce::File from (Join (folder, sa + suffix)), to (Join (folder, sb + suffix));
        if (! from.existsAsFile())
            return false;
        if (! to.existsAsFile())
            return controller.CopyKeepingForCancel (from.getFullPathName(), to.getFullPathName());
        // Both recordings are in memory before either is overwritten, as each write destroys what
        // the other file needs. If one cannot be read, neither is changed and the loop goes on to
        // the next number.
        juce::MemoryBlock a, b;
        if (! from.loadFileAsData (a) || ! to.loadFileAsData (b))
            return true;
        controller.KeepForCancel (from);
        controller.KeepForCancel (to);
        from.replaceWithData (b.getData(), b.getSize());
        to.replaceWithData (a.getData(), a.getSize());
        return true;
    };
    follow (".wav");
    // Counts up until sa lacks a number: with "_1" and "_2" present, the call for "_3" ends the
    // loop.
    for (int k = 1; follow ("_" + juce::String (k) + ".wav"); ++k)
        ;
    return ok;
}
