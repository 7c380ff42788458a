#include "MainController.h"
#include "PollingPause.h"

#include "controller/calibration/MeasurementDescription.h"
#include "controller/calibration/MeasurementRules.h"
#include "controller/calibration/RoomMeasurementRun.h"

#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"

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
        if (auto* model = node.GetDeviceModel(); model != nullptr && model->GetGroupDelayCompensation (mode))
            s.groupDelayCompensation = mode;
        return s;
    }

    const char* const kMeasurementPatterns[] = { "*.wav", "*.gra", "*.grr", "*.grs", "*.gtd", "*.tt", "*.txt" };
}

bool MainController::MeasureSpeaker (float level, SpeakerNode* node, bool bypass)
{
    if (node == nullptr || node->GetDeviceModel() == nullptr || engine == nullptr)
        return false;
    auto* model = node->GetDeviceModel();

    PollingPause hold (*this);
    // The results of the optimisation go to the group measured, whatever
    // group is active when it ends.
    measuredGroup = GetActiveGroup();
    measureBypass = bypass;
    measureCrossover = true;

    engine->SetMasterVolume (kSilenceDb);
    SleepMs (kMeasurePauseMs);

    // The measurement input is sent, not stored: the model keeps the user's.
    model->SetInput (0, false, false, true, true);
    bool ok = model->PrepareMeasurement (level, 0.0, measureBypass, measureCrossover);
    engine->SetMasterVolume (kSilenceDb);
    if (! ok)
    {
        ok = model->PrepareMeasurement (level, 0.0, measureBypass, measureCrossover);
        engine->SetMasterVolume (kSilenceDb);
    }
    return ok;
}

void MainController::RestoreMeasuredLoudspeakers()
{
    for (auto node : Nodes())
    {
        // An ending program leaves them to the next start, which sends every
        // loudspeaker its settings.
        if (ending)
            break;
        auto* model = node->GetDeviceModel();
        if (model == nullptr || ! node->IsInGroup() || ! node->IsOnline()
            || ! RoomMeasurementRun::IsMeasuredClass (node->GetModelClassName()))
            continue;
        if (engine != nullptr)
            engine->BroadcastCommand04();
        model->SendAllSettings();
    }
    if (engine != nullptr)
        engine->BroadcastCommand04();
}

bool MainController::IsMeasurementStreamPending() const
{
    return engine != nullptr && engine->GetLink() != nullptr && engine->GetLink()->HasStreamPending();
}

void MainController::FinishStoppedMeasurementLater (std::function<void (const NodeWalk& nodes)> work)
{
    const bool posted = ! ending && ! serviceStopping && engine != nullptr && work != nullptr
        && userActions.Post (UserActionQueue::Kind::restore, [this, finish = std::move (work)] (const UserActionQueue::StopAsked&)
        {
            // Between the service's requests, as a page's would go: the
            // worker that measured gave the bus back as it ended.
            if (! ending)
                finish (Nodes());
            stateBroadcaster.sendChangeMessage();
        });
    if (! posted)
        juce::Logger::writeToLog ("\tThe program ends: the measured loudspeakers get their settings at the next start");
}

bool MainController::MeasureOxLemSpeaker (float level, SpeakerNode* node, bool output1, bool output2, bool output3)
{
    if (node == nullptr || node->GetDeviceModel() == nullptr || engine == nullptr || setup == nullptr)
        return false;
    auto* model = node->GetDeviceModel();

    const auto& nodes = Nodes().Keep();
    const auto found = std::find (nodes.begin(), nodes.end(), node);
    const int position = found == nodes.end() ? 0 : (int) (found - nodes.begin());
    if (position < kMeasurementTableSize)
        measurementLevels[(size_t) position] = (int) level;   // toward zero

    measureBypass = true;
    measureCrossover = true;
    engine->SetMasterVolume (kSilenceDb);

    if (auto* group = GetActiveGroup())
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
    engine->BroadcastCommand04();

    PollingPause hold (*this);
    bool ok = model->PrepareWooferSystemMeasurement (level, 0.0, measureBypass, measureCrossover, output1, output2, output3);
    if (! ok)
        ok = model->PrepareWooferSystemMeasurement (level, 0.0, measureBypass, measureCrossover, output1, output2, output3);
    return ok;
}

void MainController::SetCaptureFileName (const juce::String& name)
{
    if (engine == nullptr)
        return;
    const auto dsp = GetDspDir();
    engine->SetCaptureFileName (juce::File (dsp.isEmpty() ? juce::File::getSeparatorString() + name
                                                          : dsp + juce::File::getSeparatorString() + name));
}

void MainController::GetCaptureLevels (double& peakDb, double& meanDb) const
{
    peakDb = meanDb = -200.0;
    if (engine != nullptr)
        engine->GetCaptureLevels (peakDb, meanDb);
}

int MainController::GetCaptureValueCount() const
{
    return engine != nullptr ? engine->GetCaptureSampleCount() : 0;
}

bool MainController::IsCaptureLongEnough() const
{
    return GetCaptureValueCount() > MeasurementRules::kCapturePassMark;
}

void MainController::WriteMeasurementDescription (SpeakerNode* node, int position, double level, bool json)
{
    if (node == nullptr || node->GetDeviceModel() == nullptr || ! node->GetDeviceModel()->GetGroupOn() || setup == nullptr)
        return;

    const auto nodes = Nodes();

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
    for (auto n : nodes)
        list.push_back (placed (n.get()));
    const auto self = [&] { auto step = setup->Guard (*node); return placed (node); }();

    auto* group = GetActiveGroup();
    const bool symmetrical = group != nullptr && group->GetSymmetricalEq() != 0;
    const int partnerAt = MeasurementRules::FindSymmetricPartner (list, self, symmetrical);

    SpeakerNode* partner = node;
    if (partnerAt >= 0)
    {
        partner = nodes.Keep()[(size_t) partnerAt];
        if (partnerAt < kMeasurementTableSize)
            measuredFlags[(size_t) partnerAt] = true;
    }

    if (json)
        WriteJsonDescription (node, partner, position, level);
    else
        WriteTextDescription (node, partner, position, level);
}

void MainController::WriteJsonDescription (SpeakerNode* node, SpeakerNode* partner, int position, double level)
{
    MeasurementDescription::Run run;
    run.micSerial = GetMeasurementMicSerial();
    run.appVersion = appVersion;
    MeasurementDescription::WriteJson (folders.GetDspDir(), DescribeNode (*node), DescribeNode (*partner), position, level, run);
}

void MainController::WriteTextDescription (SpeakerNode* node, SpeakerNode* partner, int position, double level)
{
    MeasurementDescription::AppendText (folders.GetDspDir(), DescribeNode (*node), DescribeNode (*partner), position, level,
                                        GetMeasurementMicSerial());
}

bool MainController::GetMicrophoneLevels (int& rmsLevel, int& peakLevel) const
{
    const double correction = adapter != nullptr ? adapter->GetMicCorrection() : 0.0;
    rmsLevel = MeasurementRules::SoundLevel (adapter != nullptr ? adapter->GetMicRmsLevel() : -186, correction);
    peakLevel = MeasurementRules::SoundLevel (adapter != nullptr ? adapter->GetMicPeakLevel() : -186, correction);
    return true;
}

void MainController::MicrophonePlaced (int position)
{
    juce::Logger::writeToLog ("The microphone stands at " + (position == 0 ? juce::String ("the primary listening position")
                                                                              : "optional position " + juce::String (position)));
    if (microphonePlaced)
        microphonePlaced (position);
}

int MainController::CheckMicrophoneLevel() const
{
    int rms = 0, peak = 0;
    GetMicrophoneLevels (rms, peak);
    return MeasurementRules::LevelVerdict (rms);
}

void MainController::ResetMeasurementData()
{
    measuredFlags.fill (false);
    NoteImportedResults ({});
    const auto dsp = GetDspDir();
    for (auto* pattern : { "*.wav", "*.gra", "*.grr", "*.grs", "*.gtd" })
        deleteFilesWithExtension (dsp, pattern);

    // Results of the optimiser are ".mat" files, but so is the data file it
    // ships with and cannot run without: that one stays.
    const auto& own = ApplicationFolders::OptimizerFileNames();
    for (const auto& entry : juce::RangedDirectoryIterator (folders.GetDspDir(), false, "*.mat", juce::File::findFiles))
        if (! own.contains (entry.getFile().getFileName(), true))
            entry.getFile().deleteFile();

    for (auto* pattern : { "*.tt", "*.txt", "*.json" })
        deleteFilesWithExtension (dsp, pattern);
}

void MainController::DeleteMeasurementFiles()
{
    const auto dsp = GetDspDir();
    for (auto* pattern : kMeasurementPatterns)
        deleteFilesWithExtension (dsp, pattern);
    deleteFilesWithExtension (dsp, "*.zip");
}

bool MainController::IsLocalOptimizerInstalled() const
{
    const auto& dir = folders.GetOptimizerInstallDir();
    if (dir.getFullPathName().isEmpty())
        return false;
    // "zelbor" is the program's name on Linux; "Zelbor.exe" the Windows
    // installation's, kept for an install folder shared with it.
    return dir.getChildFile ("zelbor").existsAsFile() || dir.getChildFile ("Zelbor.exe").existsAsFile();
}

void MainController::SetLoudnessCalibration (int signalLevel, int targetLevel, float calibratedLevel)
{
    if (auto* group = GetActiveGroup())
        group->SetLoudness (signalLevel, targetLevel, calibratedLevel);
}

void MainController::GetLoudnessCalibration (int& signalLevel, int& targetLevel, float& calibratedLevel) const
{
    if (auto* group = GetActiveGroup())
        group->GetLoudness (signalLevel, targetLevel, calibratedLevel);
}

juce::String MainController::GetMeasurementMicSerial() const
{
    return microphone != nullptr ? microphone->GetMicSerial() : juce::String (AdapterDevice::kDefaultMicSerial);
}

bool MainController::IsMeasuredAsPartner (int position) const noexcept
{
    return position >= 0 && position < kMeasurementTableSize && measuredFlags[(size_t) position];
}

int MainController::GetMeasurementLevel (int position) const noexcept
{
    return position >= 0 && position < kMeasurementTableSize ? measurementLevels[(size_t) position] : 0;
}
