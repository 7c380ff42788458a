/*
 * Moves a calibration's files from the DSP folder into a group's folder in two steps, and reads
 * response curves back from either folder. A KeptFiles plan carries the state between the steps:
 * planning sets the folders, Stage copies into a staging folder and notes what it staged or
 * skipped, and Commit adds what remains of the old group folder and swaps folder and setup file
 * together. A stop or failure in Stage discards the copies and leaves a plan that Commit refuses.
 * The curve readers stand apart from this: a missing file gives a flat curve, an unreadable one an
 * empty curve.
 */
#include "CalibrationResultFiles.h"

#include "CloudResultFile.h"
#include "MeasurementDescription.h"
#include "ResultFileReader.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "controller/setupfiles/FileOperations.h"
#include "controller/setupfiles/ProgramLeftovers.h"
#include "controller/setupfiles/SafeFileWriter.h"
#include "controller/setupfiles/SetupSaveAs.h"
#include "network/UsbAdapterLink.h"
#include "models/DeviceModel.h"
#include "models/ModelClasses.h"

#include <algorithm>
#include "controller/core/SystemSetup.h"

CalibrationResultFiles::CalibrationResultFiles (WindowDoor& door) noexcept : controller (door) {}

namespace
{
    constexpr const char* kProgressFile = "trimora.txt";
    constexpr const char* kCurveExtension = ".tt";
    constexpr const char* kWooferExtensionCurveSuffix = "_we.tt";
    constexpr const char* kWooferExtensionClass = "WooferExtensionGen2";

    bool IsWooferExtension (const juce::String& className)
    {
        return className.equalsIgnoreCase (kWooferExtensionClass);
    }

    bool IsSubwoofer (const juce::String& className)
    {
        return ModelClasses::IsSubwoofer (className);
    }

    // The loudspeakers the optimiser counts: not the digital interface, not a
    // woofer extension (it is calibrated with its partner), not an unknown one.
    bool IsCounted (const juce::String& className)
    {
        return className != "AesEbuDev" && className != kWooferExtensionClass && className != "UnKnowDevice";
    }

    juce::String CurveFileName (const juce::String& uniqueName, const juce::String& className)
    {
        // A loudspeaker "X1" has its curve in "X1.tt", or in "X1_we.tt" when it is a woofer
        // extension.
        return uniqueName + (IsWooferExtension (className) ? kWooferExtensionCurveSuffix : kCurveExtension);
    }

    juce::File FileIn (const juce::String& folder, const juce::String& name)
    {
        // juce::File expects an absolute path, so an empty or relative folder gives the null File,
        // which the curve readers then treat as a missing file.
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            return {};
        return juce::File (folder).getChildFile (name);
    }
}

CalibrationResultFiles::KeptFiles CalibrationResultFiles::PlanTrimoraFiles (const juce::StringArray& resultFiles,
                                                                             const GroupView* group) const
{
    // Without a group the road counts as local and the folder is empty, so the plan comes back
    // with no group folder.
    return PlanFor (controller, resultFiles, group != nullptr && group->cloudCalibrated,
                    group != nullptr ? controller.GroupFolderFor (group->name) : juce::String());
}

CalibrationResultFiles::KeptFiles CalibrationResultFiles::PlanFor (const WindowDoor& controller, const juce::StringArray& resultFiles,
                                                                    bool cloud, const juce::String& groupFolder)
{
    KeptFiles kept;
    // The empty child name stands for the folder itself. If the DSP path is empty or relative, dsp
    // stays null and Stage does nothing.
    kept.dsp = FileIn (controller.GetDspDir(), {});
    kept.resultFiles = resultFiles;
    kept.cloud = cloud;
    if (controller.GetCurrentSetupPath().isEmpty() || groupFolder.isEmpty() || ! juce::File::isAbsolutePath (groupFolder))
    {
        // Without a saved setup there is no group folder to keep results in.
        juce::Logger::writeToLog ("\tNo setup file: the calibration files stay in the DSP folder");
        // groupFolder is still null here, so HasFolder() is false and Stage returns at once.
        return kept;
    }
    kept.groupFolder = juce::File (groupFolder);
    return kept;
}

bool CalibrationResultFiles::AnyCalibrationKept (const WindowDoor& door)
{
    if (door.HasImportedResults())
        return true;
    juce::Logger::writeToLog ("\tNo calibration was kept since the last measurement: the DSP folder's files stay out of the group's folder");
    return false;
}

CalibrationResultFiles::KeptFiles CalibrationResultFiles::PlanImportedFiles (const GroupView* group) const
{
    if (! AnyCalibrationKept (controller))
        return {};
    return PlanTrimoraFiles (controller.GetImportedResultFiles(), group);
}

juce::int64 CalibrationResultFiles::MaxBytesOf (const juce::String& fileName)
{
    // Recordings are held to the capture limit; any other name, curves included, to the limit of
    // the result reader.
    if (fileName.endsWithIgnoreCase (".wav"))
        return UsbAdapterLink::kLargestCaptureFileBytes;
    return (juce::int64) ResultFileReader::kMaxResultBytes;
}

void CalibrationResultFiles::Stage (KeptFiles& kept, const std::function<bool()>& shouldStop)
{
    // A plan that has already failed or been stopped is not taken up again; the caller needs a new
    // plan for another try.
    if (! kept.HasFolder() || kept.dsp == juce::File() || ! kept.Ready())
        return;
    // Only the first call makes the staging folder. A later call goes on filling the same one.
    if (kept.staging == juce::File())
    {
        juce::Logger::writeToLog ("CopyTrimoraFiles START");
        juce::Logger::writeToLog ("\tCopy data from  " + kept.dsp.getFullPathName() + " to " + kept.groupFolder.getFullPathName());
        // Aside in the setup's data folder: on the group folder's disk, so
        // that the copies go in by renames.
        const auto dataFolder = kept.groupFolder.getParentDirectory();
        // The random Uuid gives each plan a folder of its own, so two stagings in one data folder
        // do not mix.
        const auto staging = dataFolder.getChildFile (ProgramLeftovers::kStagingPrefix + juce::Uuid().toString());
        if (! dataFolder.createDirectory().wasOk() || ! staging.createDirectory().wasOk())
        {
            kept.failure = juce::String ("Cannot create") + " " + staging.getFullPathName();
            juce::Logger::writeToLog ("\t" + kept.failure);
            return;
        }
        // Set only once the folder exists, so a failure above leaves Discard nothing to delete.
        kept.staging = staging;
    }

    // The measurements and the optimiser's curves, all of them; of the
    // texts only the results the import took: not the optimiser's progress
    // file, its error report, nor a result of another road that lies in the
    // DSP folder.
    // Folders of such a name are listed too: skipped and named as the
    // other entries that are no regular file.
    juce::StringArray names;
    for (auto* pattern : { "*.tt", "*.gra", "*.wav", "*.gtd" })
        for (const auto& entry : juce::RangedDirectoryIterator (kept.dsp, false, pattern, juce::File::findFilesAndDirectories))
            names.addIfNotAlreadyThere (entry.getFile().getFileName());
    // A result name has to pass this check before it is joined to the DSP folder. One that does
    // not is passed over without an entry in skipped.
    for (const auto& name : kept.resultFiles)
        if (FileOperations::IsSafeFolderName (name))
            names.addIfNotAlreadyThere (name);

    for (const auto& name : names)
    {
        // Entries read "name: why", so the test includes the colon and space: "a.wav" matches
        // "a.wav: not a regular file" but not an entry for "a.wav2".
        const bool skippedBefore = std::any_of (kept.skipped.begin(), kept.skipped.end(),
                                                [&name] (const juce::String& s) { return s.startsWith (name + ": "); });
        if (kept.staged.contains (name) || skippedBefore)
            continue;
        if (shouldStop != nullptr && shouldStop())
        {
            // Leaving the loop with stopped set makes Ready() false, so the copies made so far are
            // discarded below.
            kept.stopped = true;
            break;
        }
        const auto source = kept.dsp.getChildFile (name);
        const auto kind = FileOperations::KindOf (source);
        // A file gone since the listing, or a named result that is not in the DSP folder, is no
        // failure. It is noted nowhere, so a later call looks for it again.
        if (kind == FileOperations::EntryKind::missing)
            continue;
        const auto maxBytes = MaxBytesOf (name);
        // The reason in English for the log, in the user's language for the
        // list the user is shown.
        juce::String why, shown;
        // The kind is tested before the size, so that getSize() is asked only of a regular file.
        if (kind != FileOperations::EntryKind::regularFile)
        {
            why = "not a regular file";
            shown = juce::translate (why);
        }
        else if (source.getSize() > maxBytes)
        {
            // NEEDS_TRANS only marks the text for translation. The number goes in after the
            // lookup, because the translation is found by the text that still holds "%1"; a limit
            // of 2048 bytes would show as 2 KB.
            const auto reason = juce::String (NEEDS_TRANS ("larger than %1 KB, more than a calibration makes"));
            why = reason.replace ("%1", juce::String (maxBytes / 1024));
            shown = juce::translate (reason).replace ("%1", juce::String (maxBytes / 1024));
        }
        if (why.isNotEmpty())
        {
            kept.skipped.add (name + ": " + shown);
            juce::Logger::writeToLog ("\tNot kept with the group: " + source.getFullPathName() + " (" + why + ")");
            continue;
        }

        // The size limit and the refusal of links are handed to the copy as well, since the entry
        // can change after the checks above.
        SafeCopyOptions options;
        options.maxBytes = maxBytes;
        options.followLinks = false;
        options.shouldStop = shouldStop;
        const auto copied = SafeFileWriter::Copy (source, kept.staging.getChildFile (name), options);
        if (copied.failed())
        {
            // A copy cut short by shouldStop also comes back as failed. Asking again tells the two
            // apart, so a stop leaves failure empty and no error to show.
            if (shouldStop != nullptr && shouldStop())
                kept.stopped = true;
            else
                kept.failure = copied.getErrorMessage();
            juce::Logger::writeToLog ("\tFailed to copy data copyFileWithExtension.");
            juce::Logger::writeToLog ("\t" + copied.getErrorMessage());
            break;
        }
        kept.staged.add (name);
    }
    // One failed or stopped copy gives up the whole set, so a part of a calibration is not left
    // for Commit. Skipped files do not count as failures.
    if (! kept.Ready())
        Discard (kept);
}

// The staging folder has to hold the group's complete new content before the save, because it
// replaces the old folder and is not merged into it. So the old files worth keeping are copied in
// first, and the swap comes last.
juce::Result CalibrationResultFiles::Commit (KeptFiles& kept, const juce::File& setupFile, const juce::MemoryBlock& setupContent,
                                            const juce::File& pendingList, SetupSwap::SwapFiles& files)
{
    // The copies aside go through the same seam as the rest: a kill leaves
    // them for the next start's clean-up.
    const auto fail = [&kept, &files] (const juce::String& why)
    {
        // The failing exits below all pass through here: the reason makes Ready() false, the
        // staging folder is deleted and its names are forgotten, so the plan cannot be committed
        // again.
        kept.failure = why;
        juce::Logger::writeToLog ("\t" + why);
        if (kept.staging != juce::File() && files.DeleteRecursively (kept.staging))
            juce::Logger::writeToLog ("\tThe calibration files were not kept: the group's folder is as it was");
        kept.staging = juce::File();
        kept.staged.clear();
        juce::Logger::writeToLog ("CopyTrimoraFiles END");
        return juce::Result::fail (why);
    };
    // This also refuses a second Commit of the same plan, as success and failure both clear
    // staging.
    if (! kept.HasFolder() || ! kept.Ready() || kept.staging == juce::File())
        return fail ("No calibration files staged to keep with the group");
    // Only the folder's name is passed on to the save below, so a group folder elsewhere would be
    // taken for one of the same name in this setup's data folder.
    if (kept.groupFolder.getParentDirectory() != SetupSaveAs::DataFolderOf (setupFile))
        return fail ("The group's folder " + kept.groupFolder.getFullPathName() + " is not in the data folder of " + setupFile.getFullPathName());
    // A missing folder is accepted: the group then has no earlier files to carry over.
    if (FileOperations::KindOf (kept.groupFolder) != FileOperations::EntryKind::missing
        && FileOperations::KindOf (kept.groupFolder) != FileOperations::EntryKind::folder)
        return fail ("Not a folder: " + kept.groupFolder.getFullPathName());

    // The new folder is the staged copies and, of what the group's folder
    // holds, what this calibration does not replace. A calibration of the
    // other road leaves no result of its own behind: a cloud result in the
    // folder of a group calibrated here would show its curves and make an
    // exchange treat the group as cloud-calibrated. An earlier
    // calibration's file under the name of one that was skipped would pass
    // for this calibration's.
    const auto leftOut = [&kept] (const juce::File& entry)
    {
        const auto name = entry.getFileName();
        // The new copy wins: carrying the old file over would put it in the way of the staged one.
        if (kept.staged.contains (name))
            return true;
        if (! kept.cloud && (name == CloudResultFile::kName || name == MeasurementDescription::kJsonFileName))
        {
            juce::Logger::writeToLog ("\tRemoving the earlier cloud calibration's " + entry.getFullPathName());
            return true;
        }
        // The name is what stands before the first ": ", so "a.wav: not a regular file" gives
        // "a.wav".
        const bool skipped = std::any_of (kept.skipped.begin(), kept.skipped.end(),
                                          [&name] (const juce::String& s) { return s.upToFirstOccurrenceOf (": ", false, false) == name; });
        // Only a regular file could be mistaken for this calibration's; a folder of that name is
        // not left out.
        if (skipped && FileOperations::KindOf (entry) == FileOperations::EntryKind::regularFile)
        {
            juce::Logger::writeToLog ("\tRemoved the earlier calibration's " + entry.getFullPathName());
            return true;
        }
        return false;
    };
    if (kept.groupFolder.isDirectory())
        if (const auto copied = SetupSaveAs::CopyTree (kept.groupFolder, kept.staging, files, leftOut); copied.failed())
            return fail (copied.getErrorMessage());

    const auto saved = SetupSaveAs::SaveWithGroupFolder (setupFile, setupContent, kept.groupFolder.getFileName(), kept.staging,
                                                         pendingList, files);
    if (saved.failed())
    {
        juce::Logger::writeToLog ("\tCannot put the calibration files into " + kept.groupFolder.getFullPathName());
        return fail (saved.getErrorMessage());
    }
    // The copies are now the group's own files, so the path is forgotten and a later Discard has
    // nothing to delete.
    kept.staging = juce::File();

    // After a local calibration, a cloud result still lying in the DSP folder goes too. This waits
    // until the save has succeeded, so a failed Commit leaves the DSP folder untouched.
    const auto staleDownload = kept.dsp.getChildFile (CloudResultFile::kName);
    if (! kept.cloud && kept.dsp != juce::File() && staleDownload.existsAsFile())
        staleDownload.deleteFile();
    juce::Logger::writeToLog ("CopyTrimoraFiles END");
    return juce::Result::ok();
}

void CalibrationResultFiles::Discard (KeptFiles& kept)
{
    // Without a staging folder only the names are cleared, so calling this again after Stage has
    // already discarded changes nothing.
    if (kept.staging != juce::File())
    {
        kept.staging.deleteRecursively();
        kept.staging = juce::File();
        juce::Logger::writeToLog ("\tThe calibration files were not kept: the group's folder is as it was");
        juce::Logger::writeToLog ("CopyTrimoraFiles END");
    }
    kept.staged.clear();
}

juce::String CalibrationResultFiles::ReadFileText (const juce::String& path) const
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return ResultFileReader::ReadForMessage (juce::File (path), kMaxMessageCharacters);
}

ResponseCurve CalibrationResultFiles::ReadKeptCloudCurve (const juce::String& groupFolder, int64_t serial)
{
    const auto file = FileIn (groupFolder, CloudResultFile::kName);
    if (! file.existsAsFile())
        return ResponseCurves::FlatCurve();
    juce::MemoryBlock bytes;
    if (! ResultFileReader::Read (file, bytes).Read())
        return {};
    // The one file serves the whole group, so the serial picks out the loudspeaker's curve.
    return ResponseCurves::ReadCloudCurve (ResponseCurves::DecodeText (bytes), serial);
}

ResponseCurve CalibrationResultFiles::ReadKeptLocalCurve (const juce::String& groupFolder, const juce::String& uniqueName,
                                                          const juce::String& className)
{
    const auto file = FileIn (groupFolder, CurveFileName (uniqueName, className));
    if (! file.existsAsFile())
        return ResponseCurves::FlatCurve();
    juce::MemoryBlock bytes;
    if (! ResultFileReader::Read (file, bytes).Read())
        return {};
    const auto text = ResponseCurves::SplitLocalCurve (ResponseCurves::DecodeText (bytes));
    const auto columns = IsWooferExtension (className) ? ResponseCurves::Columns::wooferExtension : ResponseCurves::Columns::standard;
    return ResponseCurves::ReadLocalPoints (text.dataLines, columns, false);
}

// The progress file names the loudspeaker being worked on, and that name is matched against the
// setup for the label and the column layout. label is written only once the file has been read; on
// the earlier returns it keeps the caller's text.
ResponseCurve CalibrationResultFiles::ReadLocalProgressCurve (const SetupView& view, juce::String& label) const
{
    const auto file = FileIn (controller.GetDspDir(), kProgressFile);
    if (! file.existsAsFile())
        return ResponseCurves::FlatCurve();
    juce::MemoryBlock bytes;
    if (! ResultFileReader::Read (file, bytes).Read())
        return {};

    const auto text = ResponseCurves::SplitLocalCurve (ResponseCurves::DecodeText (bytes));
    const NodeView* target = nullptr;
    int count = 0, index = 0;
    for (const auto& node : view.nodes)
    {
        if (! IsCounted (node.ModelClass()))
            continue;
        // The loop runs to the end even after a match, because count must reach the total. With
        // three counted loudspeakers in groups and the second one named by the file, index stays 2
        // and the label ends in "(2/3)".
        if (node.IsInGroup())
            ++count;
        if (node.uniqueName == text.name)
        {
            target = &node;
            index = count;
        }
    }
    // If no loudspeaker matches, the name is empty and index is 0, as in " (0/3)", and the curve
    // returned is empty.
    label = (target != nullptr ? target->name : juce::String()) + " (" + juce::String (index) + "/" + juce::String (count) + ")";
    if (target == nullptr)
        return {};
    const auto columns = IsWooferExtension (target->ModelClass()) ? ResponseCurves::Columns::wooferExtension
                                                                  : ResponseCurves::Columns::standard;
    // The subwoofer flag is worked out here from the loudspeaker found, whereas ReadKeptLocalCurve
    // passes false.
    return ResponseCurves::ReadLocalPoints (text.dataLines, columns, IsSubwoofer (target->ModelClass()));
}
