/*
 * Gets a loudspeaker ready to play its measurement signal and sends its settings back afterwards;
 * it also names and judges captures, writes the optimiser's description, reads the microphone and
 * clears the DSP folder. The two measuring methods silence the bus, set the measure mode, change
 * the model under the controller lock and try the preparation up to twice. They leave the
 * loudspeaker in its measuring state, so a restoring method has to follow before it plays with the
 * user's settings again. Measure mode, measured flags and the level table are kept by the
 * controller.
 */
#include "SpeakerMeasurement.h"
#include "CalibrationServices.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "controller/core/PollingPause.h"

#include "MeasurementDescription.h"
#include "MeasurementRules.h"
#include "RoomMeasurementRun.h"

#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "controller/core/SystemSetup.h"

SpeakerMeasurement::SpeakerMeasurement (WindowDoor& door) noexcept : controller (BusSide::Of (door)) {}

namespace
{
    MeasurementDescription::Loudspeaker DescribeNode (SpeakerNode& node)
    {
        MeasurementDescription::Loudspeaker s;
        s.serial = node.GetSerial();
        s.name = node.GetName();
        s.model = node.GetModel();
        s.type = node.GetType();
        s.microVersion = node.GetMicroVersion();
        s.barcode = node.GetBarcode();
        s.uniqueName = node.GetUniqueName();
        s.modelClassName = node.GetModelClassName();
        int mode = 0;
        // Left at its default when there is no model or the model has no such setting.
        if (auto* model = node.GetDeviceModel(); model != nullptr && model->GetGroupDelayCompensation (mode))
            s.groupDelayCompensation = mode;
        return s;
    }

    const char* const kMeasurementPatterns[] = { "*.wav", "*.gra", "*.grr", "*.grs", "*.gtd", "*.tt", "*.txt" };
}

bool SpeakerMeasurement::MeasureSpeaker (float level, SpeakerNode* node, bool bypass)
{
    if (node == nullptr || node->GetDeviceModel() == nullptr || controller.GetEngine() == nullptr)
        return false;
    auto* model = node->GetDeviceModel();

    // Polling stays paused until the method returns, so both tries of the preparation run without
    // it.
    PollingPause hold (controller);
    // The results of the optimisation go to the group measured, whatever
    // group is active when it ends.
    if (auto* group = controller.GetActiveGroup())
        controller.NoteMeasuredGroup (group->GetId());
    // Comes before prepare, which reads bypass and crossover back from the controller.
    controller.SetMeasureMode (bypass, true);

    // Silence first, then a pause, so the loudspeaker is not switched over while it plays.
    controller.GetEngine()->SetMasterVolume (MainController::kSilenceDb);
    controller.SleepMs (kMeasurePauseMs);

    // The model changes in steps under the controller lock, as every change
    // of the setup's models does: the pass reads them meanwhile to publish
    // the copy the pages show.
    const auto prepare = [&]
    {
        ControllerLock::StepGuard step (&controller.GetControllerLock());
        return model->PrepareMeasurement (level, 0.0, controller.GetMeasureBypass(), controller.GetMeasureCrossover());
    };
    {
        ControllerLock::StepGuard step (&controller.GetControllerLock());
        // The measurement input is sent, not stored: the model keeps the user's.
        model->SetInput (0, false, false, true, true);
    }
    bool ok = prepare();
    // The silence is sent again after each try, whether or not it worked.
    controller.GetEngine()->SetMasterVolume (MainController::kSilenceDb);
    if (! ok)
    {
        ok = prepare();
        controller.GetEngine()->SetMasterVolume (MainController::kSilenceDb);
    }
    return ok;
}

void SpeakerMeasurement::RestoreMeasuredLoudspeakers()
{
    // A loudspeaker that SendSettingsBack skips does not stop the loop, and the closing broadcast
    // goes out even if none was sent anything.
    for (auto node : controller.Nodes())
    {
        // An ending program leaves them to the next start, which sends every
        // loudspeaker its settings.
        if (controller.IsEnding())
            break;
        SendSettingsBack (*node);
    }
    if (controller.GetEngine() != nullptr)
        controller.GetEngine()->BroadcastCommand04();
}

bool SpeakerMeasurement::RestoreMeasuredLoudspeaker (SpeakerNode& node)
{
    if (! SendSettingsBack (node))
        return false;
    // Here the closing broadcast goes out only if settings were sent.
    if (controller.GetEngine() != nullptr)
        controller.GetEngine()->BroadcastCommand04();
    return true;
}

bool SpeakerMeasurement::SendSettingsBack (SpeakerNode& node)
{
    // Only loudspeakers that a room measurement can have touched are sent anything: in the group,
    // online and of a measured class. The ending is checked here as well because
    // RestoreMeasuredLoudspeaker comes in without a check of its own.
    auto* model = node.GetDeviceModel();
    if (model == nullptr || ! node.IsInGroup() || ! node.IsOnline() || ! RoomMeasurementRun::IsMeasuredClass (node.GetModelClassName())
        || controller.IsEnding())
        return false;
    // Every loudspeaker hears the bus master's keep-alive between two steps.
    if (controller.GetEngine() != nullptr)
        controller.GetEngine()->BroadcastCommand04();
    model->SendAllSettings();
    return true;
}

bool SpeakerMeasurement::IsMeasurementStreamPending() const
{
    return controller.GetEngine() != nullptr && controller.GetEngine()->GetLink() != nullptr && controller.GetEngine()->GetLink()->HasStreamPending();
}

// Beside the level it gives the model the group's bass extension and its paired monitor's level,
// delay and shelf, then prepares the outputs chosen by the three flags.
bool SpeakerMeasurement::MeasureOxLemSpeaker (float level, SpeakerNode* node, bool output1, bool output2, bool output3)
{
    if (node == nullptr || node->GetDeviceModel() == nullptr || controller.GetEngine() == nullptr || controller.GetSetup() == nullptr)
        return false;
    auto* model = node->GetDeviceModel();

    const auto& nodes = controller.Nodes().Keep();
    const auto found = std::find (nodes.begin(), nodes.end(), node);
    const int position = found == nodes.end() ? 0 : (int) (found - nodes.begin());
    // A loudspeaker beyond the table's size is measured all the same, only its level is not noted.
    if (position < MainController::kMeasurementTableSize)
        controller.GetMeasurementLevels()[(size_t) position] = (int) level;   // toward zero

    controller.SetMeasureMode (true, true);
    controller.GetEngine()->SetMasterVolume (MainController::kSilenceDb);

    {
        // Under the controller lock, one step: the pass reads the models
        // meanwhile to publish the copy the pages show.
        ControllerLock::StepGuard step (&controller.GetControllerLock());
        if (auto* group = controller.GetActiveGroup())
        {
            int mode = 0, lower = 0, upper = 0;
            group->GetBassExtension (mode, lower, upper);
            model->SetBassExtensionMode (mode, false);
            model->SetBassExtensionXO (upper, false);
        }

        // The woofer extension plays as its main monitor is set.
        double monitorLevel = 0.0, monitorDelay = 0.0;
        float shelfFrequency = 0.0f, shelfGain = 0.0f;
        const auto pairedWith = model->GetPhaseCalibratedWith();
        if (pairedWith.isNotEmpty())
        {
            for (auto* other : nodes)
            {
                auto* otherModel = other->GetDeviceModel();
                // The pairing is kept as a serial text, not a pointer, so the monitor is searched
                // for each time and the first match is taken.
                if (otherModel != nullptr && otherModel->GetSerialString() == pairedWith)
                {
                    monitorDelay = otherModel->GetDelay();
                    monitorLevel = otherModel->GetLevel();
                    otherModel->GetHighShelf (1, shelfFrequency, shelfGain);
                    break;
                }
            }
        }
        model->SetLevel (monitorLevel, false);
        model->SetDelay (monitorDelay, false);
        model->SetHighShelf (1, shelfFrequency, shelfGain, false);
    }
    controller.GetEngine()->BroadcastCommand04();

    PollingPause hold (controller);
    // Must follow the block above, since the model has to hold the monitor's values when it is
    // prepared.
    const auto prepare = [&]
    {
        ControllerLock::StepGuard step (&controller.GetControllerLock());
        return model->PrepareWooferSystemMeasurement (level, 0.0, controller.GetMeasureBypass(), controller.GetMeasureCrossover(),
                                                      output1, output2, output3);
    };
    bool ok = prepare();
    if (! ok)
        ok = prepare();
    return ok;
}

void SpeakerMeasurement::SetCaptureFileName (const juce::String& name)
{
    if (controller.GetEngine() == nullptr)
        return;
    const auto dsp = controller.GetDspDir();
    controller.GetEngine()->SetCaptureFileName (juce::File (dsp.isEmpty() ? juce::File::getSeparatorString() + name
                                                          : dsp + juce::File::getSeparatorString() + name));
}

void SpeakerMeasurement::GetCaptureLevels (double& peakDb, double& meanDb) const
{
    // Set first, so a caller without an engine gets -200 for both and not stale numbers.
    peakDb = meanDb = -200.0;
    if (controller.GetEngine() != nullptr)
        controller.GetEngine()->GetCaptureLevels (peakDb, meanDb);
}

int SpeakerMeasurement::GetCaptureValueCount() const
{
    return controller.GetEngine() != nullptr ? controller.GetEngine()->GetCaptureSampleCount() : 0;
}

bool SpeakerMeasurement::IsCaptureLongEnough() const
{
    // The count must be above the mark; a capture of exactly that many values is too short.
    return GetCaptureValueCount() > MeasurementRules::kCapturePassMark;
}

// Turns all nodes into plain records, looks for the symmetric partner among them and writes one
// description for both. It does nothing for a loudspeaker that is outside the group or has no
// model.
void SpeakerMeasurement::WriteMeasurementDescription (SpeakerNode* node, int position, double level, bool json)
{
    if (node == nullptr || node->GetDeviceModel() == nullptr || ! node->GetDeviceModel()->GetGroupOn() || controller.GetSetup() == nullptr)
        return;

    const auto nodes = controller.Nodes();

    // Holds the texts the search points into.
    std::vector<juce::String> types, models;
    types.reserve (nodes.size() + 1);
    models.reserve (nodes.size() + 1);
    auto placed = [&] (SpeakerNode* n)
    {
        types.push_back (n->GetType());
        models.push_back (n->GetModel());
        MeasurementRules::PlacedNode p;
        p.hasModel = n->GetDeviceModel() != nullptr;
        p.inGroup = p.hasModel && n->GetDeviceModel()->GetGroupOn();
        p.ring = n->GetRing();
        p.index = n->GetIndex();
        p.identity = n;
        p.type = types.back().toRawUTF8();
        p.model = models.back().toRawUTF8();
        return p;
    };

    std::vector<MeasurementRules::PlacedNode> list;
    // Nodes without a model are listed too, marked by hasModel, so that an index into list is also
    // an index into nodes; the lookup of partnerAt depends on it.
    for (auto n : nodes)
        list.push_back (placed (n.get()));
    const auto self = [&] { auto step = controller.GetSetup()->Guard (*node); return placed (node); }();

    auto* group = controller.GetActiveGroup();
    const bool symmetrical = group != nullptr && group->GetSymmetricalEq() != 0;
    const int partnerAt = MeasurementRules::FindSymmetricPartner (list, self, symmetrical);

    // Without a partner the loudspeaker is described as its own.
    SpeakerNode* partner = node;
    if (partnerAt >= 0)
    {
        partner = nodes.Keep()[(size_t) partnerAt];
        // The partner is marked as measured because this capture now stands for both.
        if (partnerAt < MainController::kMeasurementTableSize)
            controller.GetMeasuredFlags()[(size_t) partnerAt] = true;
    }

    if (json)
        WriteJsonDescription (node, partner, position, level);
    else
        WriteTextDescription (node, partner, position, level);
}

void SpeakerMeasurement::WriteJsonDescription (SpeakerNode* node, SpeakerNode* partner, int position, double level)
{
    // The JSON form also carries the program version, which the text form does not get.
    MeasurementDescription::Run run;
    run.micSerial = GetMeasurementMicSerial();
    run.appVersion = controller.GetAppVersion();
    MeasurementDescription::WriteJson (controller.GetFolders().GetDspDir(), DescribeNode (*node), DescribeNode (*partner), position, level, run);
}

void SpeakerMeasurement::WriteTextDescription (SpeakerNode* node, SpeakerNode* partner, int position, double level)
{
    MeasurementDescription::AppendText (controller.GetFolders().GetDspDir(), DescribeNode (*node), DescribeNode (*partner), position, level,
                                        GetMeasurementMicSerial());
}

bool SpeakerMeasurement::GetMicrophoneLevels (int& rmsLevel, int& peakLevel) const
{
    // With no adapter both levels are worked out from -186 and a correction of 0; the return value
    // is true either way.
    const double correction = controller.GetAdapter() != nullptr ? controller.GetAdapter()->GetMicCorrection() : 0.0;
    rmsLevel = MeasurementRules::SoundLevel (controller.GetAdapter() != nullptr ? controller.GetAdapter()->GetMicRmsLevel() : -186, correction);
    peakLevel = MeasurementRules::SoundLevel (controller.GetAdapter() != nullptr ? controller.GetAdapter()->GetMicPeakLevel() : -186, correction);
    return true;
}

int SpeakerMeasurement::CheckMicrophoneLevel() const
{
    int rms = 0, peak = 0;
    // The verdict rests on the rms level; the peak is fetched only because the call gives both.
    GetMicrophoneLevels (rms, peak);
    return MeasurementRules::LevelVerdict (rms);
}

// Puts the DSP folder and the controller's record back to before a measurement. The .txt pattern
// also takes the optimiser's results and the levels file, so a local import finds nothing until
// the optimiser has run again.
void SpeakerMeasurement::ResetMeasurementData()
{
    controller.GetMeasuredFlags().fill (false);
    controller.ForgetImportedResults();
    const auto dsp = controller.GetDspDir();
    for (auto* pattern : { "*.wav", "*.gra", "*.grr", "*.grs", "*.gtd" })
        controller.deleteFilesWithExtension (dsp, pattern);

    // Results of the optimiser are ".mat" files, but so is the data file it
    // ships with and cannot run without: that one stays.
    const auto& own = ApplicationFolders::OptimizerFileNames();
    for (const auto& entry : juce::RangedDirectoryIterator (controller.GetFolders().GetDspDir(), false, "*.mat", juce::File::findFiles))
        if (! own.contains (entry.getFile().getFileName(), true))
            entry.getFile().deleteFile();

    for (auto* pattern : { "*.tt", "*.txt", "*.json" })
        controller.deleteFilesWithExtension (dsp, pattern);
}

// Clears files only: the measured flags and the note of imported results stay, and so do .json and
// .mat files. Unlike ResetMeasurementData it removes .zip archives.
void SpeakerMeasurement::DeleteMeasurementFiles()
{
    const auto dsp = controller.GetDspDir();
    for (auto* pattern : kMeasurementPatterns)
        controller.deleteFilesWithExtension (dsp, pattern);
    controller.deleteFilesWithExtension (dsp, "*.zip");
}

bool SpeakerMeasurement::IsLocalOptimizerInstalled() const
{
    const auto& dir = controller.GetFolders().GetOptimizerInstallDir();
    if (dir.getFullPathName().isEmpty())
        return false;
    // "zelbor" is the program's name on Linux; "Zelbor.exe" the Windows
    // installation's, kept for an install folder shared with it.
    return dir.getChildFile ("zelbor").existsAsFile() || dir.getChildFile ("Zelbor.exe").existsAsFile();
}

void SpeakerMeasurement::SetLoudnessCalibration (int signalLevel, int targetLevel, float calibratedLevel)
{
    if (auto* group = controller.GetActiveGroup())
        group->SetLoudness (signalLevel, targetLevel, calibratedLevel);
}

void SpeakerMeasurement::GetLoudnessCalibration (int& signalLevel, int& targetLevel, float& calibratedLevel) const
{
    // Without an active group the three arguments keep what the caller put in them, so they need
    // starting values.
    if (auto* group = controller.GetActiveGroup())
        group->GetLoudness (signalLevel, targetLevel, calibratedLevel);
}

juce::String SpeakerMeasurement::GetMeasurementMicSerial() const
{
    auto* services = controller.GetCalibration();
    return services != nullptr ? services->GetMicrophoneCorrection().GetMicSerial() : juce::String (AdapterDevice::kDefaultMicSerial);
}
