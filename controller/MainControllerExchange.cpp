/*
 * Keeps the calibration files in line with the loudspeakers when two nodes change places. The
 * setup is changed and the group names are copied under the lock; the slower file work follows
 * without it, folder by folder. A folder with a cloud result has the serial in that result
 * rewritten, while one without it gets copies of the local files under the other serial.
 * ReturnCloudResult uses the same rewrite in the opposite direction.
 */
#include "MainController.h"

#include "SafeFileWriter.h"

namespace
{
    // The local calibration files of one loudspeaker: its serial and these.
    constexpr const char* kLocalSuffixes[] = { ".tt", ".gra", ".wav", "_1.wav", "_2.wav", "_3.wav",
                                               ".gtd", "_1.gtd", "_2.gtd", "_3.gtd", ".txt" };
    constexpr const char* kCloudResultFile = "totqx.json";

    juce::String Join (const juce::String& folder, const juce::String& name)
    {
        return folder + juce::File::getSeparatorString() + name;
    }

    // The entry of serial sa takes serial sb as its "uid"; true when one did.
    bool RetargetEntry (const juce::var& entry, const juce::String& sa, const juce::String& sb)
    {
        auto* object = entry.getDynamicObject();
        if (object == nullptr || ! object->hasProperty ("uid") || object->getProperty ("uid").toString() != sa)
            return false;
        // The var refers to a shared object, so this changes the document the entry was taken
        // from, which the caller then writes out.
        object->setProperty ("uid", sb);
        return true;
    }
}

bool MainController::ExchangeNodes (SpeakerNode& a, SpeakerNode& b)
{
    // Read before the exchange, so that they are the serials the files on disk were named after.
    const auto sa = juce::String (a.GetSerial());
    const auto sb = juce::String (b.GetSerial());

    juce::StringArray groupNames;
    {
        // A pass on another thread may be walking the nodes and members.
        std::lock_guard<ControllerLock> g (deviceListMutex);
        if (setup == nullptr || ! setup->ExchangeNodes (a, b))
            return false;
        // Groups are numbered from 1, so the last one is GetGroupCount() itself.
        for (int n = 1; n <= setup->GetGroupCount(); ++n)
            groupNames.add (setup->GetGroupName (n));
    }

    bool ok = true;
    for (auto& name : groupNames)
    {
        const auto folder = GroupFolderFor (name);
        if (folder.isEmpty())
            continue;

        const auto resultFile = Join (folder, kCloudResultFile);
        // The call stands before "&& ok" on purpose: the other way round, one failed folder would
        // keep the later ones from being rewritten. Only a failed rewrite makes the result false;
        // the plain copies do not count.
        if (juce::File (resultFile).existsAsFile())
            ok = RetargetCloudResult (resultFile, folder, sa, sb) && ok;
        else
            CopyNodeFiles (folder, sa, sb);
    }
    return ok;
}

// Passes the serials the other way round, so an entry that was given sb gets sa back. Folders
// without a cloud result are passed over.
bool MainController::ReturnCloudResult (const juce::String& sa, const juce::String& sb)
{
    juce::StringArray groupNames;
    {
        std::lock_guard<ControllerLock> g (deviceListMutex);
        if (setup == nullptr)
            return false;
        for (int n = 1; n <= setup->GetGroupCount(); ++n)
            groupNames.add (setup->GetGroupName (n));
    }

    bool ok = true;
    for (auto& name : groupNames)
    {
        const auto folder = GroupFolderFor (name);
        const auto resultFile = Join (folder, kCloudResultFile);
        if (folder.isNotEmpty() && juce::File (resultFile).existsAsFile())
            ok = RetargetCloudResult (resultFile, folder, sb, sa) && ok;
    }
    return ok;
}

void MainController::CopyNodeFiles (const juce::String& folder, const juce::String& sa, const juce::String& sb)
{
    // With equal serials each file would be copied onto itself.
    if (sa == sb)
        return;
    // Goes one way only: with serials 123 and 456, "123_1.wav" is copied to "456_1.wav", and the
    // files of 456 are not copied back.
    for (auto* suffix : kLocalSuffixes)
        copyFile (Join (folder, sa + suffix), Join (folder, sb + suffix));
}

bool MainController::RetargetCloudResult (const juce::String& resultFile, const juce::String& folder,
                                          const juce::String& sa, const juce::String& sb)
{
    if (sa == sb)
        return true;

    bool ok = true;
    const juce::File file (resultFile);
    juce::var document;
    const auto text = file.loadFileAsString();
    if (file.existsAsFile() && juce::JSON::parse (text, document).wasOk() && document.isObject())
    {
        // The result holds either a list of loudspeakers or a single entry directly under
        // "speaker"; both forms are handled.
        const auto speaker = document.getProperty ("speaker", {});
        if (auto* entries = speaker.getArray())
        {
            // Stops at the first entry with serial sa; one further down the list keeps its "uid".
            for (auto& entry : *entries)
                if (RetargetEntry (entry, sa, sb))
                    break;
        }
        else
        {
            RetargetEntry (speaker, sa, sb);
        }

        // Written back even when no entry matched, and that still counts as success.
        const auto json = juce::JSON::toString (document, false);
        // Through a temporary file: a failed write keeps the result there was.
        const auto result = SafeFileWriter::Write (file, [&json] (juce::OutputStream& out)
        {
            return out.writeText (json, false, false, nullptr);
        });
        if (result.failed())
        {
            juce::Logger::writeToLog ("\tCannot rewrite " + resultFile + ": " + result.getErrorMessage());
            // The wave files below are still copied after a failed write; only the return value
            // tells of it.
            ok = false;
        }
    }
    else
    {
        // Not counted as a failure: ok stays true and the wave files are copied all the same.
        juce::Logger::writeToLog ("\t" + resultFile + " holds no cloud result; left as it is");
    }

    const auto wav = Join (folder, sa + ".wav");
    if (juce::File (wav).existsAsFile())
        copyFile (wav, Join (folder, sb + ".wav"));
    // Counts up to the first gap: with _1, _2 and _4 there, only _1 and _2 are copied.
    for (int k = 1;; ++k)
    {
        const auto numbered = Join (folder, sa + "_" + juce::String (k) + ".wav");
        if (! juce::File (numbered).existsAsFile())
            break;
        copyFile (numbered, Join (folder, sb + "_" + juce::String (k) + ".wav"));
    }
    return ok;
}
