/*
 * Brings the results of the local optimiser into the models of the loudspeakers that take part,
 * and then sends them out. The order matters: each text file is read first, the delays are then
 * aligned for time of flight, symmetric pairs are evened out on top of that, levels are turned
 * into offsets, and only then are the settings sent. The alignment steps work on the values that
 * the steps before them left in the models. Command 04 is broadcast again and again in between
 * when there is an engine.
 */
#include "MainController.h"

#include "LocalOptimiserRules.h"
#include "models/DeviceModel.h"

namespace
{
    bool IsSubwooferClass (const juce::String& className)
    {
        return className == "SubwooferGen1" || className == "SubwooferGen2" || className == "QJSubwooferGen1";
    }

    // A delay change may leave the system (video) delay beyond what the
    // loudspeakers can still add: it is lowered, never raised.
    void LimitSystemDelay (SystemSetup& setup, int videoDelayBefore)
    {
        // Asked for after the delay change, as the limit may have moved with it. With a limit of
        // 40, an earlier delay of 60 becomes 40, while 30 is left alone.
        const int m = setup.GetMaxSystemDelay();
        if (videoDelayBefore > m)
            setup.SetSystemDelay (m);
    }

    int VideoDelayOf (const SystemSetup& setup)
    {
        auto* group = setup.GetActiveGroup();
        return group != nullptr ? group->GetVideoDelay() : 0;
    }
}

// True also means that the node has a model, which is why callers use GetDeviceModel() without a
// null test of their own. Members switched off in the group and two device classes are left out.
bool MainController::TakesRoomResults (const SpeakerNode& node)
{
    auto* model = node.GetDeviceModel();
    if (model == nullptr || ! model->GetGroupOn())
        return false;
    const auto className = node.GetModelClassName();
    return className != "AesEbuDev" && className != "WooferExtensionGen2";
}

void MainController::ImportLocalTrimoraResults()
{
    if (setup == nullptr)
        return;
    const auto broadcast = [this] { if (engine != nullptr) engine->BroadcastCommand04(); };

    if (auto* group = setup->GetActiveGroup())
        group->SetCalibrationTexts (LocalOptimiserRules::CalibrationStatus (juce::SystemStats::getLogonName()),
                                    LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime()));

    const juce::File dsp (GetDspDir());
    for (auto& node : setup->GetNodes())
    {
        if (! TakesRoomResults (*node))
            continue;
        broadcast();
        // A member without a readable result keeps what it has.
        const auto file = dsp.getChildFile (node->GetUniqueName() + ".txt");
        if (auto in = file.existsAsFile() ? file.createInputStream() : nullptr)
            node->GetDeviceModel()->ImportOptimizerText (*in);
        broadcast();
    }

    AlignTimeOfFlight();
    broadcast();
    // Has to follow AlignTimeOfFlight, which sets the delays of the members anew and would undo
    // the evening out.
    AlignSymmetricPairDelays (LocalOptimiserRules::kSymmetricPairTolerance);
    WriteLevelResults();
    broadcast();

    // A loop of its own, so that nothing is sent before the delays and levels of all members are
    // final.
    for (auto& node : setup->GetNodes())
    {
        broadcast();
        if (TakesRoomResults (*node))
            node->GetDeviceModel()->SendAllSettings();
    }
    broadcast();
}

void MainController::AlignTimeOfFlight()
{
    if (setup == nullptr)
        return;
    double maxDelay = 0.0;
    for (auto& node : setup->GetNodes())
    {
        if (! TakesRoomResults (*node) || IsSubwooferClass (node->GetModelClassName()))
            continue;
        if (engine != nullptr)
            engine->BroadcastCommand04();
        double latency = 0.0;
        // A latency that cannot be read counts as 0, so the member still takes part with its
        // imported delay.
        if (! node->GetLatency (latency))
            latency = 0.0;
        auto* model = node->GetDeviceModel();
        const double newDelay = LocalOptimiserRules::FirstPassDelay (model->GetDelay(), latency);
        // Read before SetDelay, so that LimitSystemDelay compares the delay the user had with the
        // new limit.
        const int videoDelay = VideoDelayOf (*setup);
        model->SetDelay (newDelay, false);
        LimitSystemDelay (*setup, videoDelay);
        maxDelay = std::max (maxDelay, newDelay);
    }
    if (engine != nullptr)
        engine->BroadcastCommand04();

    for (auto& node : setup->GetNodes())
    {
        if (! TakesRoomResults (*node))
            continue;
        auto* model = node->GetDeviceModel();
        const int videoDelay = VideoDelayOf (*setup);
        // Subwoofers were passed over in the first pass, so they do not raise maxDelay, and get 0
        // here. For the others GetDelay() is the value the first pass stored.
        model->SetDelay (IsSubwooferClass (node->GetModelClassName()) ? 0.0 : maxDelay - model->GetDelay(), false);
        LimitSystemDelay (*setup, videoDelay);
    }
}

void MainController::AlignSymmetricPairDelays (float toleranceMs)
{
    if (setup == nullptr)
        return;
    // The two lists run in parallel: an index returned by AlignSymmetricPairs is used in both, so
    // a node must be added to both or to neither.
    std::vector<LocalOptimiserRules::PairMember> members;
    std::vector<DeviceModel*> models;
    for (auto& node : setup->GetNodes())
    {
        auto* model = node->GetDeviceModel();
        if (model == nullptr)
            continue;
        LocalOptimiserRules::PairMember m;
        // Nodes switched off in the group are listed too; the flag hands that choice to the
        // pairing rules.
        m.groupOn = model->GetGroupOn();
        m.ring = node->GetRing();
        m.index = node->GetIndex();
        m.type = node->GetType();
        m.model = node->GetModel();
        m.delayMs = model->GetDelay();
        members.push_back (m);
        models.push_back (model);
    }
    for (auto k : LocalOptimiserRules::AlignSymmetricPairs (members, toleranceMs))
        models[k]->SetDelay (members[k].delayMs, false);
}

void MainController::WriteLevelResults()
{
    if (setup == nullptr)
        return;
    std::vector<SpeakerNode*> members;
    std::vector<double> levels;
    for (auto& node : setup->GetNodes())
    {
        if (! TakesRoomResults (*node))
            continue;
        if (engine != nullptr)
            engine->BroadcastCommand04();
        members.push_back (node.get());
        levels.push_back (node->GetDeviceModel()->GetLevel());
    }
    // Worked out from the complete list before any level is set, since the loop below overwrites
    // the levels it is based on. offsets[i] belongs to members[i].
    const auto offsets = LocalOptimiserRules::LevelOffsets (levels);

    // Rewritten whole on every import; the levels are applied even when the
    // file cannot be written.
    const auto file = juce::File (GetDspDir()).getChildFile ("trimora_levels.txt");
    std::unique_ptr<juce::FileOutputStream> out;
    if (GetDspDir().isNotEmpty())
    {
        out = std::make_unique<juce::FileOutputStream> (file, 16384);
        // FileOutputStream opens an existing file at its end, so it goes back to the start and
        // cuts off the old content there.
        if (out->failedToOpen() || ! out->setPosition (0) || out->truncate().failed())
        {
            juce::Logger::writeToLog ("\tCannot write " + file.getFullPathName());
            out.reset();
        }
    }
    for (size_t i = 0; i < members.size(); ++i)
    {
        if (engine != nullptr)
            engine->BroadcastCommand04();
        auto* model = members[i]->GetDeviceModel();
        model->SetLevel (offsets[i], false);
        // The same offset is kept as the calibration level as well as the current level.
        model->SetCalibrationLevel (offsets[i]);
        if (out != nullptr)
            out->writeText (LocalOptimiserRules::LevelRecord (members[i]->GetUniqueName(), offsets[i]), false, false, nullptr);
    }
    if (out != nullptr)
        out->flush();
}
