#include "CalibrationResultFiles.h"

#include "MeasurementDescription.h"
#include "ResultFileReader.h"

#include "controller/core/MainController.h"
#include "controller/view/SetupView.h"
#include "controller/setupfiles/FileOperations.h"
#include "controller/setupfiles/ProgramLeftovers.h"
#include "controller/setupfiles/SafeFileWriter.h"
#include "network/UsbAdapterLink.h"
#include "models/DeviceModel.h"
#include "models/ModelClasses.h"

#include <algorithm>

namespace
{
    constexpr const char* kCloudResultFile = "totqx.json";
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

    juce::String CurveFileName (const SpeakerNode& node)
    {
        return node.GetUniqueName()
             + (IsWooferExtension (node.GetModelClassName()) ? kWooferExtensionCurveSuffix : kCurveExtension);
    }

    juce::File FileIn (const juce::String& folder, const juce::String& name)
    {
        if (folder.isEmpty() || ! juce::File::isAbsolutePath (folder))
            return {};
        return juce::File (folder).getChildFile (name);
    }
}

CalibrationResultFiles::KeptFiles CalibrationResultFiles::PlanTrimoraFiles (const juce::StringArray& resultFiles) const
{
    KeptFiles kept;
    kept.dsp = FileIn (controller.GetDspDir(), {});
    kept.resultFiles = resultFiles;
    kept.cloud = controller.IsCloudCalibrated();
    const auto groupFolder = controller.GetGroupFolder();
    if (controller.GetCurrentSetupPath().isEmpty() || groupFolder.isEmpty() || ! juce::File::isAbsolutePath (groupFolder))
    {
        // Without a saved setup there is no group folder to keep results in.
        juce::Logger::writeToLog ("\tNo setup file: the calibration files stay in the DSP folder");
        return kept;
    }
    kept.groupFolder = juce::File (groupFolder);
    return kept;
}

CalibrationResultFiles::KeptFiles CalibrationResultFiles::PlanTrimoraFiles (const juce::StringArray& resultFiles,
                                                                             const GroupView* group) const
{
    KeptFiles kept;
    kept.dsp = FileIn (controller.GetDspDir(), {});
    kept.resultFiles = resultFiles;
    kept.cloud = group != nullptr && group->cloudCalibrated;
    const auto groupFolder = group != nullptr ? controller.GroupFolderFor (group->name) : juce::String();
    if (controller.GetCurrentSetupPath().isEmpty() || groupFolder.isEmpty() || ! juce::File::isAbsolutePath (groupFolder))
    {
        juce::Logger::writeToLog ("\tNo setup file: the calibration files stay in the DSP folder");
        return kept;
    }
    kept.groupFolder = juce::File (groupFolder);
    return kept;
}

juce::int64 CalibrationResultFiles::MaxBytesOf (const juce::String& fileName)
{
    if (fileName.endsWithIgnoreCase (".wav"))
        return UsbAdapterLink::kLargestCaptureFileBytes;
    return (juce::int64) ResultFileReader::kMaxResultBytes;
}

void CalibrationResultFiles::Stage (KeptFiles& kept, const std::function<bool()>& shouldStop)
{
    if (! kept.HasFolder() || kept.dsp == juce::File() || ! kept.Ready())
        return;
    if (kept.staging == juce::File())
    {
        juce::Logger::writeToLog ("CopyTrimoraFiles START");
        juce::Logger::writeToLog ("\tCopy data from  " + kept.dsp.getFullPathName() + " to " + kept.groupFolder.getFullPathName());
        // Aside in the setup's data folder: on the group folder's disk, so
        // that the copies go in by renames.
        const auto dataFolder = kept.groupFolder.getParentDirectory();
        const auto staging = dataFolder.getChildFile (ProgramLeftovers::kStagingPrefix + juce::Uuid().toString());
        if (! dataFolder.createDirectory().wasOk() || ! staging.createDirectory().wasOk())
        {
            kept.failure = "Cannot create " + staging.getFullPathName();
            juce::Logger::writeToLog ("\t" + kept.failure);
            return;
        }
        kept.staging = staging;
    }

    // The measurements and the optimiser's curves, all of them; of the
    // texts only the results the import took: not the optimiser's progress
    // file, its error report, nor a result of another road that lies in the
    // DSP folder.
    juce::StringArray names;
    for (auto* pattern : { "*.tt", "*.gra", "*.wav", "*.gtd" })
        for (const auto& entry : juce::RangedDirectoryIterator (kept.dsp, false, pattern, juce::File::findFiles))
            names.addIfNotAlreadyThere (entry.getFile().getFileName());
    for (const auto& name : kept.resultFiles)
        if (FileOperations::IsSafeFolderName (name))
            names.addIfNotAlreadyThere (name);

    for (const auto& name : names)
    {
        const bool skippedBefore = std::any_of (kept.skipped.begin(), kept.skipped.end(),
                                                [&name] (const juce::String& s) { return s.startsWith (name + ": "); });
        if (kept.staged.contains (name) || skippedBefore)
            continue;
        if (shouldStop != nullptr && shouldStop())
        {
            kept.stopped = true;
            break;
        }
        const auto source = kept.dsp.getChildFile (name);
        const auto kind = FileOperations::KindOf (source);
        if (kind == FileOperations::EntryKind::missing)
            continue;
        const auto maxBytes = MaxBytesOf (name);
        juce::String why;
        if (kind != FileOperations::EntryKind::regularFile)
            why = "not a regular file";
        else if (source.getSize() > maxBytes)
            why = "larger than " + juce::String (maxBytes / 1024) + " KB, more than a calibration makes";
        if (why.isNotEmpty())
        {
            kept.skipped.add (name + ": " + why);
            juce::Logger::writeToLog ("\tNot kept with the group: " + source.getFullPathName() + " (" + why + ")");
            continue;
        }

        SafeCopyOptions options;
        options.maxBytes = maxBytes;
        options.followLinks = false;
        options.shouldStop = shouldStop;
        const auto copied = SafeFileWriter::Copy (source, kept.staging.getChildFile (name), options);
        if (copied.failed())
        {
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
    if (! kept.Ready())
        Discard (kept);
}

bool CalibrationResultFiles::Commit (KeptFiles& kept)
{
    if (! kept.HasFolder() || ! kept.Ready() || kept.staging == juce::File())
    {
        Discard (kept);
        return false;
    }
    if (! kept.groupFolder.isDirectory() && ! kept.groupFolder.createDirectory().wasOk())
    {
        kept.failure = "Cannot create " + kept.groupFolder.getFullPathName();
        juce::Logger::writeToLog ("\t" + kept.failure);
        Discard (kept);
        return false;
    }

    // A calibration of the other road leaves no result of its own behind: a
    // cloud result in the folder of a group calibrated here would show its
    // curves and make an exchange treat the group as cloud-calibrated.
    if (! kept.cloud)
    {
        for (auto* name : { kCloudResultFile, MeasurementDescription::kJsonFileName })
        {
            const auto stale = kept.groupFolder.getChildFile (name);
            if (! stale.existsAsFile() || kept.staged.contains (name))
                continue;
            juce::Logger::writeToLog ("\tRemoving the earlier cloud calibration's " + stale.getFullPathName());
            stale.deleteFile();
        }
    }

    bool ok = true;
    for (const auto& name : kept.staged)
    {
        const auto target = kept.groupFolder.getChildFile (name);
        if (target.isDirectory() || ! kept.staging.getChildFile (name).replaceFileIn (target))
        {
            juce::Logger::writeToLog ("\tCannot put " + name + " into " + kept.groupFolder.getFullPathName());
            ok = false;
        }
    }
    // An earlier calibration's file under the name of one that was skipped
    // would pass for this calibration's.
    for (const auto& line : kept.skipped)
    {
        const auto earlier = kept.groupFolder.getChildFile (line.upToFirstOccurrenceOf (": ", false, false));
        if (FileOperations::KindOf (earlier) == FileOperations::EntryKind::regularFile && earlier.deleteFile())
            juce::Logger::writeToLog ("\tRemoved the earlier calibration's " + earlier.getFullPathName());
    }
    kept.staging.deleteRecursively();
    kept.staging = juce::File();

    const auto staleDownload = kept.dsp.getChildFile (kCloudResultFile);
    if (! kept.cloud && kept.dsp != juce::File() && staleDownload.existsAsFile())
        staleDownload.deleteFile();
    juce::Logger::writeToLog ("CopyTrimoraFiles END");
    return ok;
}

void CalibrationResultFiles::Discard (KeptFiles& kept)
{
    if (kept.staging != juce::File())
    {
        kept.staging.deleteRecursively();
        kept.staging = juce::File();
        juce::Logger::writeToLog ("\tThe calibration files were not kept: the group's folder is as it was");
        juce::Logger::writeToLog ("CopyTrimoraFiles END");
    }
    kept.staged.clear();
}

CalibrationResultFiles::KeptFiles CalibrationResultFiles::CopyTrimoraFiles (const std::function<bool()>& shouldStop)
{
    auto kept = PlanTrimoraFiles (controller.GetImportedResultFiles());
    Stage (kept, shouldStop);
    Commit (kept);
    return kept;
}

juce::String CalibrationResultFiles::ReadFileText (const juce::String& path) const
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    return ResultFileReader::ReadForMessage (juce::File (path), kMaxMessageCharacters);
}

ResponseCurve CalibrationResultFiles::ReadCloudResponseCurve (const SpeakerNode* node, bool live) const
{
    const auto file = FileIn (live ? controller.GetDspDir() : controller.GetGroupFolder(), kCloudResultFile);
    if (! file.existsAsFile())
        return ResponseCurves::FlatCurve();
    juce::MemoryBlock bytes;
    if (! ResultFileReader::Read (file, bytes).Read() || node == nullptr)
        return {};
    return ResponseCurves::ReadCloudCurve (ResponseCurves::DecodeText (bytes), node->GetSerial());
}

ResponseCurve CalibrationResultFiles::ReadLocalResponseCurve (const SpeakerNode* node, juce::String& label, bool live)
{
    juce::File file;
    if (live)
        file = FileIn (controller.GetDspDir(), node != nullptr ? CurveFileName (*node) : juce::String (kProgressFile));
    else if (node != nullptr)
        file = FileIn (controller.GetGroupFolder(), CurveFileName (*node));

    if (! file.existsAsFile())
        return ResponseCurves::FlatCurve();
    // Read again every second while the optimiser writes it: a regular file
    // of a result's size only, in large blocks.
    juce::MemoryBlock bytes;
    if (! ResultFileReader::Read (file, bytes).Read())
        return {};

    const auto text = ResponseCurves::SplitLocalCurve (ResponseCurves::DecodeText (bytes));
    const SpeakerNode* target = node;
    bool sub = false;

    if (live)
    {
        int count = 0, index = 0;
        juce::String userName;
        for (auto step : controller.Nodes())
        {
            auto* n = step.get();
            const auto className = n->GetModelClassName();
            if (! IsCounted (className))
                continue;
            if (auto* model = n->GetDeviceModel(); model != nullptr && model->GetGroupOn())
                ++count;
            if (n->GetUniqueName() == text.name)
            {
                target = n;
                index = count;
                sub = IsSubwoofer (className);
                userName = n->GetName();
            }
        }
        label = userName + " (" + juce::String (index) + "/" + juce::String (count) + ")";
    }

    if (target == nullptr)
        return {};
    const auto columns = IsWooferExtension (target->GetModelClassName()) ? ResponseCurves::Columns::wooferExtension
                                                                         : ResponseCurves::Columns::standard;
    return ResponseCurves::ReadLocalPoints (text.dataLines, columns, sub);
}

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
        if (node.IsInGroup())
            ++count;
        if (node.uniqueName == text.name)
        {
            target = &node;
            index = count;
        }
    }
    label = (target != nullptr ? target->name : juce::String()) + " (" + juce::String (index) + "/" + juce::String (count) + ")";
    if (target == nullptr)
        return {};
    const auto columns = IsWooferExtension (target->ModelClass()) ? ResponseCurves::Columns::wooferExtension
                                                                  : ResponseCurves::Columns::standard;
    return ResponseCurves::ReadLocalPoints (text.dataLines, columns, IsSubwoofer (target->ModelClass()));
}
