#include "CalibrationResultFiles.h"

#include "MeasurementDescription.h"
#include "ResultFileReader.h"

#include "controller/core/MainController.h"
#include "models/DeviceModel.h"
#include "models/ModelClasses.h"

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

void CalibrationResultFiles::CopyTrimoraFiles()
{
    juce::Logger::writeToLog ("CopyTrimoraFiles START");
    const auto groupFolder = controller.GetGroupFolder();
    if (controller.GetCurrentSetupPath().isEmpty() || groupFolder.isEmpty())
    {
        // Without a saved setup there is no group folder to keep results in.
        juce::Logger::writeToLog ("\tNo setup file: the calibration files stay in the DSP folder");
        juce::Logger::writeToLog ("CopyTrimoraFiles END");
        return;
    }

    controller.createDirectory (controller.GetGroupsFolder());
    controller.createDirectory (groupFolder);
    // A calibration of the other road leaves no result of its own behind: a
    // cloud result in the folder of a group calibrated here would show its
    // curves and make an exchange treat the group as cloud-calibrated.
    const bool cloud = controller.IsCloudCalibrated();
    if (! cloud)
    {
        for (auto* name : { kCloudResultFile, MeasurementDescription::kJsonFileName })
        {
            const auto stale = juce::File (groupFolder).getChildFile (name);
            if (! stale.existsAsFile())
                continue;
            juce::Logger::writeToLog ("\tRemoving the earlier cloud calibration's " + stale.getFullPathName());
            stale.deleteFile();
        }
    }
    juce::Logger::writeToLog ("\tCopy data from  " + controller.GetDspDir() + " to " + groupFolder);
    // The measurements and the optimiser's curves, all of them.
    for (auto* pattern : { "*.tt", "*.gra", "*.wav", "*.gtd" })
        controller.copyFileWithExtension (controller.GetDspDir(), groupFolder, pattern);
    // Of the texts only the results the last import took: not the
    // optimiser's progress file, its error report, nor a result of another
    // road that lies in the DSP folder.
    const juce::File dsp (controller.GetDspDir());
    for (const auto& name : controller.GetImportedResultFiles())
        controller.copyFile (dsp.getChildFile (name).getFullPathName(), juce::File (groupFolder).getChildFile (name).getFullPathName());
    if (! cloud && dsp.getChildFile (kCloudResultFile).existsAsFile())
        dsp.getChildFile (kCloudResultFile).deleteFile();   // a stale download in the DSP folder
    juce::Logger::writeToLog ("CopyTrimoraFiles END");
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
