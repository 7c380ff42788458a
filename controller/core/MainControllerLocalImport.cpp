/*
 * Turns the loudspeakers' result text files in the DSP folder into delays, levels and settings of
 * the active group. Reading and applying are separate steps joined by a RoomResultSet: the read
 * step sorts each member's file into results, missing or refused, and the apply step takes the set
 * only while the group it was read for is still the active one. Applying imports the texts into
 * the device models, aligns delays across the group, then levels, and sends the settings last. A
 * further pair of methods tracks the measured group and switches back to it if another became
 * active.
 */
#include "MainController.h"

#include "controller/calibration/AlignedResultCheck.h"
#include "controller/calibration/LocalOptimiserRules.h"
#include "controller/calibration/ResultFileReader.h"
#include "models/OptimiserResult.h"
#include "models/RoomResultLimits.h"
#include "models/DeviceModel.h"
#include "models/ModelClasses.h"

namespace
{
    bool IsSubwooferClass (const juce::String& className)
    {
        return ModelClasses::IsSubwoofer (className);
    }

    // A delay change may leave the system (video) delay beyond what the
    // loudspeakers can still add: it is lowered, never raised.
    void LimitSystemDelay (SystemSetup& setup, int videoDelayBefore)
    {
        // With a maximum of 120 and a delay of 150 before the change, 120 is set; with 100 before,
        // nothing is touched.
        const int m = setup.GetMaxSystemDelay();
        if (videoDelayBefore > m)
            setup.SetSystemDelay (m);
    }

    // Read before a loudspeaker's delay is changed, then handed to LimitSystemDelay. Without an
    // active group it gives 0.
    int VideoDelayOf (const SystemSetup& setup)
    {
        auto* group = setup.GetActiveGroup();
        return group != nullptr ? group->GetVideoDelay() : 0;
    }
}

// True also guarantees a device model: the import, alignment and level steps below use
// GetDeviceModel() unchecked after this test.
bool MainController::IsRoomResultMember (const SpeakerNode& node)
{
    auto* model = node.GetDeviceModel();
    if (model == nullptr || ! model->GetGroupOn())
        return false;
    const auto className = node.GetModelClassName();
    return className != "AesEbuDev" && className != "WooferExtensionGen2";
}

bool MainController::TakesRoomResults (const SpeakerNode& node)
{
    return IsRoomResultMember (node);
}

// ---- the measured group ----------------------------------------------------------------------

SpeakerGroup* MainController::GetMeasuredGroup() const
{
    // The remembered pointer is only compared with the groups the setup holds now, never
    // dereferenced, so a group deleted since the measurement yields null. Group numbers start at
    // 1.
    if (setup == nullptr || measuredGroup == nullptr)
        return nullptr;
    for (int n = 1; n <= setup->GetGroupCount(); ++n)
        if (setup->GetGroup (n) == measuredGroup)
            return measuredGroup;
    return nullptr;
}

// False means the measured group is no longer in the setup, or the switch to it did not take
// effect.
bool MainController::ReturnToMeasuredGroup()
{
    if (setup == nullptr)
        return false;
    if (measuredGroup == nullptr)
        return true;   // nothing measured by this program: the active group it is
    auto* group = GetMeasuredGroup();
    if (group == nullptr)
        return false;
    if (group == GetActiveGroup())
        return true;
    for (int n = 1; n <= setup->GetGroupCount(); ++n)
    {
        if (setup->GetGroup (n) != group)
            continue;
        juce::Logger::writeToLog ("The group changed during the calibration: back to " + setup->GetGroupName (n)
                                  + ", the group that was measured");
        ActivateGroup (n, true);
        break;
    }
    // ActivateGroup returns nothing and gives up without an engine, so success is judged by which
    // group is active now.
    return group == GetActiveGroup();
}

// ---- reading and checking -------------------------------------------------------------------

RoomResultSet MainController::ReadLocalTrimoraResults()
{
    RoomResultSet set;
    set.road = RoomResultSet::Road::local;
    if (setup == nullptr)
        return set;
    // Kept with the set so that ApplyRoomResults can refuse it after a group switch.
    set.group = GetActiveGroup();

    const juce::File dsp (GetDspDir());
    for (auto* node : setup->Nodes().Keep())
    {
        juce::String uid, name;
        {
            // The step ends before the file is read.
            auto step = setup->Guard (*node);
            if (! TakesRoomResults (*node))
                continue;
            uid = node->GetUniqueName();
            name = AlignedResultCheck::NameForUser (*node);
        }
        const auto file = dsp.getChildFile (uid + ".txt");
        RoomResultSet::Result result;
        result.node = node;
        result.file = file.getFileName();
        const auto read = ResultFileReader::Read (file, result.text);
        // A file that is absent is listed by loudspeaker name alone; one that is there but
        // unreadable is refused with its reason. Either way the other loudspeakers are still read.
        if (read.status == ResultFileReader::Status::missing)
        {
            set.missing.add (name);
            continue;
        }
        if (! read.Read())
        {
            set.refused.add (name + ": " + read.reason);
            continue;
        }
        // The stream reads result.text in place, without a copy, so parsing has to finish before
        // the result is moved into the set below.
        juce::MemoryInputStream in (result.text, false);
        const auto why = RoomResultLimits::Check (OptimiserResult::ReadText (in));
        if (why.isNotEmpty())
        {
            set.refused.add (name + ": " + file.getFileName() + ": " + why);
            continue;
        }
        set.results.push_back (std::move (result));
    }
    // Looks at the set as a whole, so it waits until every file is read, and comes before the log
    // loop so that whatever it refuses is logged too.
    CheckAlignedResults (set);
    for (auto& line : set.refused)
        juce::Logger::writeToLog ("Room result refused: " + line);
    return set;
}

bool MainController::ImportLocalTrimoraResults()
{
    const auto set = ReadLocalTrimoraResults();
    if (! set.Usable())
        return false;
    return ApplyRoomResults (set);
}

// ---- applying -----------------------------------------------------------------------------------

bool MainController::ApplyRoomResults (const RoomResultSet& set)
{
    // Nothing is changed when the set is unusable or was read for a group other than the active
    // one.
    if (setup == nullptr || ! set.Usable() || set.group == nullptr || set.group != GetActiveGroup())
        return false;
    NoteImportedResults (set.AppliedFiles());

    if (set.road == RoomResultSet::Road::cloud)
    {
        ApplyCloudTrimoraResults (set);
        return true;
    }

    const auto broadcast = [this] { if (engine != nullptr) engine->BroadcastCommand04(); };
    {
        // Held for the two texts only; the block ends before the import loop.
        ControllerLock::StepGuard step (setup->GetNodeLock());
        set.group->SetCalibrationTexts (LocalOptimiserRules::CalibrationStatus (juce::SystemStats::getLogonName()),
                                        LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime()));
    }

    for (auto node : setup->Nodes())
    {
        if (! IsRoomResultMember (*node))
            continue;
        broadcast();
        // A member without a result keeps what it has.
        for (auto& result : set.results)
        {
            // Results are matched by node pointer, not by name or file.
            if (result.node != node.get())
                continue;
            juce::MemoryInputStream in (result.text, false);
            node->GetDeviceModel()->ImportOptimizerText (in);
        }
        broadcast();
    }

    // These passes compare members with each other, so they start only after every text is
    // imported. They also take in members without a result of their own, whose delay and level can
    // therefore still change.
    AlignTimeOfFlight();
    broadcast();
    AlignSymmetricPairDelays (LocalOptimiserRules::kSymmetricPairTolerance);
    WriteLevelResults();
    broadcast();

    // Sent only now, when delays and levels are final.
    for (auto node : setup->Nodes())
    {
        broadcast();
        if (TakesRoomResults (*node))
            node->GetDeviceModel()->SendAllSettings();
    }
    broadcast();
    return true;
}

// Works in two passes, with the model's delay holding the intermediate value. The first stores
// each non-subwoofer's FirstPassDelay and finds the largest; the second replaces it by the
// difference to that largest. First-pass values of 3.0 and 5.0 end as 2.0 and 0.0, so the largest
// gets no added delay.
void MainController::AlignTimeOfFlight()
{
    if (setup == nullptr)
        return;
    double maxDelay = 0.0;
    for (auto node : setup->Nodes())
    {
        if (! TakesRoomResults (*node) || IsSubwooferClass (node->GetModelClassName()))
            continue;
        if (engine != nullptr)
            engine->BroadcastCommand04();
        double latency = 0.0;
        // A latency that cannot be obtained counts as zero, whatever the failed call left in the
        // variable.
        if (! node->GetLatency (latency))
            latency = 0.0;
        auto* model = node->GetDeviceModel();
        const double newDelay = LocalOptimiserRules::FirstPassDelay (model->GetDelay(), latency);
        const int videoDelay = VideoDelayOf (*setup);
        model->SetDelay (newDelay, false);
        LimitSystemDelay (*setup, videoDelay);
        maxDelay = std::max (maxDelay, newDelay);
    }
    if (engine != nullptr)
        engine->BroadcastCommand04();

    for (auto node : setup->Nodes())
    {
        if (! TakesRoomResults (*node))
            continue;
        auto* model = node->GetDeviceModel();
        const int videoDelay = VideoDelayOf (*setup);
        // Subwoofers took no part in the maximum and are set to zero.
        model->SetDelay (IsSubwooferClass (node->GetModelClassName()) ? 0.0 : maxDelay - model->GetDelay(), false);
        LimitSystemDelay (*setup, videoDelay);
    }
}

// The two vectors run in parallel: a node without a model is left out of both, so an index
// returned by AlignSymmetricPairs fits either. Members switched off in the group are passed on
// too, marked by groupOn.
void MainController::AlignSymmetricPairDelays (float toleranceMs)
{
    if (setup == nullptr)
        return;
    std::vector<LocalOptimiserRules::PairMember> members;
    std::vector<DeviceModel*> models;
    for (auto node : setup->Nodes())
    {
        auto* model = node->GetDeviceModel();
        if (model == nullptr)
            continue;
        LocalOptimiserRules::PairMember m;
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
    {
        ControllerLock::StepGuard step (setup->GetNodeLock());
        // The delay is taken from members after the call, and only for the indices it returned.
        models[k]->SetDelay (members[k].delayMs, false);
    }
}

void MainController::WriteLevelResults()
{
    if (setup == nullptr)
        return;
    // All levels are collected before any is changed, because the offsets are worked out from the
    // whole list. Members, levels and offsets share one order.
    std::vector<SpeakerNode*> members;
    std::vector<double> levels;
    for (auto node : setup->Nodes())
    {
        if (! TakesRoomResults (*node))
            continue;
        if (engine != nullptr)
            engine->BroadcastCommand04();
        members.push_back (node.get());
        levels.push_back (node->GetDeviceModel()->GetLevel());
    }
    const auto offsets = LocalOptimiserRules::LevelOffsets (levels);

    // Rewritten whole on every import; the levels are applied even when the
    // file cannot be written.
    const auto file = juce::File (GetDspDir()).getChildFile (LocalOptimiserRules::kLevelsFileName);
    std::unique_ptr<juce::FileOutputStream> out;
    if (GetDspDir().isNotEmpty())
    {
        out = std::make_unique<juce::FileOutputStream> (file, 16384);
        // A JUCE output stream opens an existing file at its end, so it is moved to the start and
        // truncated; otherwise records would pile up behind the old ones.
        if (out->failedToOpen() || ! out->setPosition (0) || out->truncate().failed())
        {
            juce::Logger::writeToLog ("\tCannot write " + file.getFullPathName());
            out.reset();
        }
    }
    for (size_t i = 0; i < members.size(); ++i)
    {
        // Taken anew for each loudspeaker, so other threads can get in between two of them.
        ControllerLock::StepGuard step (setup->GetNodeLock());
        if (engine != nullptr)
            engine->BroadcastCommand04();
        auto* model = members[i]->GetDeviceModel();
        model->SetLevel (offsets[i], false);
        model->SetCalibrationLevel (offsets[i]);
        if (out != nullptr)
            out->writeText (LocalOptimiserRules::LevelRecord (members[i]->GetUniqueName(), offsets[i]), false, false, nullptr);
    }
    if (out != nullptr)
        out->flush();
}
