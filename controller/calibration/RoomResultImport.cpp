/*
 * Loads a room optimiser's results into the device models of the active group, in two stages. The
 * reading stage fills a RoomResultSet and ends with a trial of the results on model copies; one
 * refused loudspeaker makes the whole set unusable. The applying stage first checks that the set's
 * setup and group are still in force, then changes the models step by step and sends the settings
 * last. The local road also aligns time of flight and levels; the cloud road only evens out pairs.
 * The steps pass delays and levels on through the models themselves, so their order counts.
 */
#include "RoomResultImport.h"

#include "AlignedResultCheck.h"
#include "LocalOptimiserRules.h"
#include "ResultFileReader.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "models/DeviceModel.h"
#include "models/ModelClasses.h"
#include "models/ModelFactory.h"
#include "models/OptimiserResult.h"
#include "models/RoomResultLimits.h"
#include "controller/core/SystemSetup.h"

RoomResultImport::RoomResultImport (WindowDoor& door) noexcept : controller (BusSide::Of (door)) {}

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
        // Callers read the video delay before they change a loudspeaker's delay and pass it in;
        // the maximum is asked for after the change. With 60 before and a maximum now of 45 the
        // system delay becomes 45, while with 30 it is left alone.
        const int m = setup.GetMaxSystemDelay();
        if (videoDelayBefore > m)
            setup.SetSystemDelay (m);
    }

    int VideoDelayOf (const SystemSetup& setup)
    {
        // Without an active group the answer is 0, so LimitSystemDelay has nothing to lower unless
        // the maximum itself is negative.
        auto* group = setup.GetActiveGroup();
        return group != nullptr ? group->GetVideoDelay() : 0;
    }
}

bool RoomResultImport::IsRoomResultMember (const SpeakerNode& node)
{
    // A node without a device model is never a member, which is why callers use GetDeviceModel()
    // without a null check once this has said yes.
    auto* model = node.GetDeviceModel();
    if (model == nullptr || ! model->GetGroupOn())
        return false;
    const auto className = node.GetModelClassName();
    return className != "AesEbuDev" && className != "WooferExtensionGen2";
}

bool RoomResultImport::TakesRoomResults (const SpeakerNode& node)
{
    return IsRoomResultMember (node);
}

// ---- reading and checking -------------------------------------------------------------------

RoomResultSet RoomResultImport::ReadLocalTrimoraResults()
{
    RoomResultSet set;
    set.road = RoomResultSet::Road::local;
    if (controller.GetSetup() == nullptr)
        return set;
    set.setupId = controller.CurrentSetupId();
    // With no active group groupId stays 0, a value ApplyRoomResults always refuses.
    if (auto* group = controller.GetActiveGroup())
        set.groupId = group->GetId();

    const juce::File dsp (controller.GetDspDir());
    for (auto* node : controller.GetSetup()->Nodes().Keep())
    {
        juce::String uid, name;
        {
            // The step ends before the file is read.
            auto step = controller.GetSetup()->Guard (*node);
            if (! TakesRoomResults (*node))
                continue;
            uid = node->GetUniqueName();
            name = AlignedResultCheck::NameForUser (*node);
        }
        const auto file = dsp.getChildFile (uid + ".txt");
        RoomResultSet::Result result;
        result.uniqueName = uid;
        result.file = file.getFileName();
        const auto read = ResultFileReader::Read (file, result.text);
        // A file that is not there only puts the name among the missing and does not block the
        // import; a file that is there but cannot be read goes to refused, which blocks it for all
        // loudspeakers.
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
        // The stream reads the bytes in place (false: no copy), so the block may be moved into the
        // set only after the text has been parsed.
        juce::MemoryInputStream in (result.text, false);
        const auto why = RoomResultLimits::Check (OptimiserResult::ReadText (in));
        if (why.isNotEmpty())
        {
            set.refused.add (name + ": " + file.getFileName() + ": " + why);
            continue;
        }
        set.results.push_back (std::move (result));
    }
    // Comes last because it needs the results of all members together; it returns at once if any
    // of them has been refused above.
    CheckAlignedResults (set);
    for (auto& line : set.refused)
        juce::Logger::writeToLog ("Room result refused: " + line);
    return set;
}

bool RoomResultImport::ImportLocalTrimoraResults()
{
    const auto set = ReadLocalTrimoraResults();
    if (! set.Usable())
        return false;
    return ApplyRoomResults (set);
}

// ---- applying -----------------------------------------------------------------------------------

bool RoomResultImport::ApplyRoomResults (const RoomResultSet& set)
{
    auto* group = controller.GetActiveGroup();
    if (controller.GetSetup() == nullptr || ! set.Usable() || set.groupId == 0 || group == nullptr || set.groupId != group->GetId()
        || set.setupId != controller.CurrentSetupId())
    {
        juce::Logger::writeToLog ("\tRoom results refused: the group they are for is not the one in force");
        return false;
    }
    controller.NoteImportedResults (set.AppliedFiles());

    if (set.road == RoomResultSet::Road::cloud)
    {
        ApplyCloudTrimoraResults (set, *group);
        return true;
    }

    const auto broadcast = [this] { Broadcast(); };
    {
        ControllerLock::StepGuard step (controller.GetSetup()->GetNodeLock());
        group->SetCalibrationTexts (LocalOptimiserRules::CalibrationStatus (juce::SystemStats::getLogonName()),
                                    LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime()));
    }

    for (auto node : controller.GetSetup()->Nodes())
    {
        if (! IsRoomResultMember (*node))
            continue;
        broadcast();
        // A member without a result keeps what it has.
        for (auto& result : set.results)
        {
            if (result.uniqueName != node->GetUniqueName())
                continue;
            juce::MemoryInputStream in (result.text, false);
            node->GetDeviceModel()->ImportOptimizerText (in);
        }
        broadcast();
    }

    // The order matters: the first step replaces the imported delays with the delays still to be
    // added, and the pairs are evened out on those. The reverse order would even out the raw
    // values instead.
    AlignTimeOfFlight();
    broadcast();
    AlignSymmetricPairDelays (LocalOptimiserRules::kSymmetricPairTolerance);
    WriteLevelResults();
    broadcast();

    // The settings go out only when delays and levels are final. Members without a result are sent
    // theirs too, since the alignment may have changed their delay and level.
    for (auto node : controller.GetSetup()->Nodes())
    {
        broadcast();
        if (TakesRoomResults (*node))
            node->GetDeviceModel()->SendAllSettings();
    }
    broadcast();
    return true;
}

// Works in two passes that use the models' delay as the store between them. The first turns each
// delay and latency into a first-pass value and finds the largest; the second gives every
// loudspeaker what it lacks to that largest value, and subwoofers 0. First-pass values of 5, 8 and
// 6.5 become 3, 0 and 1.5. It must run once per import, as a second run would take the aligned
// delays for imported ones.
void RoomResultImport::AlignTimeOfFlight()
{
    if (controller.GetSetup() == nullptr)
        return;
    double maxDelay = 0.0;
    for (auto node : controller.GetSetup()->Nodes())
    {
        if (! TakesRoomResults (*node) || IsSubwooferClass (node->GetModelClassName()))
            continue;
        Broadcast();
        double latency = 0.0;
        // A loudspeaker that gives no latency still takes part, with 0.
        if (! node->GetLatency (latency))
            latency = 0.0;
        auto* model = node->GetDeviceModel();
        const double newDelay = LocalOptimiserRules::FirstPassDelay (model->GetDelay(), latency);
        const int videoDelay = VideoDelayOf (*controller.GetSetup());
        model->SetDelay (newDelay, false);
        LimitSystemDelay (*controller.GetSetup(), videoDelay);
        maxDelay = std::max (maxDelay, newDelay);
    }
    Broadcast();

    for (auto node : controller.GetSetup()->Nodes())
    {
        if (! TakesRoomResults (*node))
            continue;
        auto* model = node->GetDeviceModel();
        const int videoDelay = VideoDelayOf (*controller.GetSetup());
        model->SetDelay (IsSubwooferClass (node->GetModelClassName()) ? 0.0 : maxDelay - model->GetDelay(), false);
        LimitSystemDelay (*controller.GetSetup(), videoDelay);
    }
}

void RoomResultImport::AlignSymmetricPairDelays (float toleranceMs)
{
    if (controller.GetSetup() == nullptr)
        return;
    std::vector<LocalOptimiserRules::PairMember> members;
    std::vector<DeviceModel*> models;
    for (auto node : controller.GetSetup()->Nodes())
    {
        auto* model = node->GetDeviceModel();
        // members and models grow together, so index k means the same loudspeaker in both; a node
        // without a model is left out of both, which makes k differ from its place among the
        // nodes.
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
    // The range is worked out once, before the body first runs, so members[k].delayMs is read
    // after the rule has finished with the records.
    for (auto k : LocalOptimiserRules::AlignSymmetricPairs (members, toleranceMs))
    {
        ControllerLock::StepGuard step (controller.GetSetup()->GetNodeLock());
        models[k]->SetDelay (members[k].delayMs, false);
    }
}

// Collects the levels of all result members first, because an offset depends on the whole list,
// then sets each offset as level and as calibration level and records it in the levels file.
void RoomResultImport::WriteLevelResults()
{
    if (controller.GetSetup() == nullptr)
        return;
    std::vector<SpeakerNode*> members;
    std::vector<double> levels;
    for (auto node : controller.GetSetup()->Nodes())
    {
        if (! TakesRoomResults (*node))
            continue;
        Broadcast();
        members.push_back (node.get());
        levels.push_back (node->GetDeviceModel()->GetLevel());
    }
    // offsets is read by the same index as members, so it must keep the order and length of
    // levels.
    const auto offsets = LocalOptimiserRules::LevelOffsets (levels);

    // Rewritten whole on every import; the levels are applied even when the
    // file cannot be written.
    const auto file = juce::File (controller.GetDspDir()).getChildFile (LocalOptimiserRules::kLevelsFileName);
    std::unique_ptr<juce::FileOutputStream> out;
    if (controller.GetDspDir().isNotEmpty())
    {
        out = std::make_unique<juce::FileOutputStream> (file, 16384);
        // An existing file is opened with the position at its end, so it is set back to the start
        // and truncated; otherwise the new records would follow those of the last import.
        if (out->failedToOpen() || ! out->setPosition (0) || out->truncate().failed())
        {
            juce::Logger::writeToLog ("\tCannot write " + file.getFullPathName());
            out.reset();
        }
    }
    for (size_t i = 0; i < members.size(); ++i)
    {
        ControllerLock::StepGuard step (controller.GetSetup()->GetNodeLock());
        Broadcast();
        auto* model = members[i]->GetDeviceModel();
        model->SetLevel (offsets[i], false);
        model->SetCalibrationLevel (offsets[i]);
        if (out != nullptr)
            out->writeText (LocalOptimiserRules::LevelRecord (members[i]->GetUniqueName(), offsets[i]), false, false, nullptr);
    }
    if (out != nullptr)
        out->flush();
}

RoomResultSet RoomResultImport::ReadCloudTrimoraResults (const juce::File& resultFile)
{
    RoomResultSet set;
    set.road = RoomResultSet::Road::cloud;
    if (controller.GetSetup() == nullptr)
        return set;
    set.setupId = controller.CurrentSetupId();
    if (auto* group = controller.GetActiveGroup())
        set.groupId = group->GetId();

    juce::MemoryBlock bytes;
    const auto read = ResultFileReader::Read (resultFile, bytes);
    if (! read.Read())
    {
        set.documentError = read.reason;
        return set;
    }
    juce::var document;
    // The guarded parser: a damaged download must not reach the framework's
    // parser with runs of digits or nesting it cannot take.
    const auto parsed = OptimiserResult::ParseDocument (bytes.getData(), bytes.getSize(), document);
    // Valid JSON is not enough: the top level must be an object, so an array or a bare number is
    // refused as no result document.
    if (parsed.failed() || document.getDynamicObject() == nullptr)
    {
        set.documentError = resultFile.getFileName() + ": " + (parsed.failed() ? parsed.getErrorMessage() : juce::String ("no result document"));
        return set;
    }
    set.entries = OptimiserResult::SpeakerEntries (document);

    for (auto node : controller.GetSetup()->Nodes())
    {
        if (! IsRoomResultMember (*node))
            continue;
        const auto name = AlignedResultCheck::NameForUser (*node);
        const auto serial = juce::String ((juce::int64) node->GetSerial());
        // A uid given twice: the later entry is the one that stays.
        const juce::var* own = nullptr;
        for (auto& entry : set.entries)
            if (OptimiserResult::ReadEntry (entry).uid == serial && serial.isNotEmpty())
                own = &entry;
        if (own == nullptr)
        {
            set.missing.add (name);
            continue;
        }
        const auto why = RoomResultLimits::Check (OptimiserResult::ReadEntry (*own));
        if (why.isNotEmpty())
        {
            set.refused.add (name + ": " + resultFile.getFileName() + ": " + why);
            continue;
        }
        RoomResultSet::Result result;
        result.uniqueName = node->GetUniqueName();
        result.file = resultFile.getFileName();
        // Copying the var shares the entry's object instead of duplicating it;
        // ApplyCloudTrimoraResults relies on that when it compares entries.
        result.entry = *own;
        set.results.push_back (std::move (result));
    }
    CheckAlignedResults (set);
    if (set.documentError.isNotEmpty())
        juce::Logger::writeToLog ("Cloud room result refused: " + set.documentError);
    for (auto& line : set.refused)
        juce::Logger::writeToLog ("Cloud room result refused: " + line);
    return set;
}

bool RoomResultImport::ImportCloudTrimoraResults (const juce::File& resultFile)
{
    const auto set = ReadCloudTrimoraResults (resultFile);
    if (! set.Usable())
        return false;
    return ApplyRoomResults (set);
}

void RoomResultImport::ApplyCloudTrimoraResults (const RoomResultSet& set, SpeakerGroup& group)
{
    const auto broadcast = [this] { Broadcast(); };
    {
        ControllerLock::StepGuard step (controller.GetSetup()->GetNodeLock());
        group.SetCalibrationTexts (LocalOptimiserRules::CalibrationStatus (juce::SystemStats::getLogonName()),
                                        LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime()));
    }

    // An entry is offered to every result member, and every member hears
    // the broadcast before it, whether or not the entry is its own.
    for (auto& entry : set.entries)
    {
        for (auto node : controller.GetSetup()->Nodes())
        {
            if (! IsRoomResultMember (*node))
                continue;
            broadcast();
            // juce::var compares objects by identity, so an entry is imported only by the
            // loudspeaker it was kept for; of two entries with the same uid the discarded one
            // matches nothing. With 3 entries and 8 members the broadcast above goes out 24 times,
            // whatever is imported.
            for (auto& result : set.results)
                if (result.uniqueName == node->GetUniqueName() && result.entry == entry)
                    node->GetDeviceModel()->ImportOptimizerJson (entry);
        }
    }
    AlignSymmetricPairDelays (LocalOptimiserRules::kSymmetricPairTolerance);

    // As on the local road, the loudspeakers play what was imported before
    // anything else is measured.
    for (auto node : controller.GetSetup()->Nodes())
    {
        broadcast();
        if (TakesRoomResults (*node))
            node->GetDeviceModel()->SendAllSettings();
    }
    broadcast();
}

// ---- the check of the aligned result ---------------------------------------------------------

void RoomResultImport::CheckAlignedResults (RoomResultSet& set)
{
    if (controller.GetSetup() == nullptr || ! set.refused.isEmpty() || set.documentError.isNotEmpty() || set.results.empty())
        return;

    const bool local = set.road == RoomResultSet::Road::local;
    std::vector<AlignedResultCheck::Member> members;
    for (auto node : controller.GetSetup()->Nodes())
    {
        if (! IsRoomResultMember (*node))
            continue;
        AlignedResultCheck::Member m;
        m.name = AlignedResultCheck::NameForUser (*node);
        m.className = node->GetModelClassName();
        m.subwoofer = IsSubwooferClass (m.className);

        // The family takes the result into a copy of its model exactly as
        // the import will: its own mapping of levels and delays included.
        auto copy = ModelFactory::Copy (*node->GetDeviceModel(), true);
        for (const auto& result : set.results)
        {
            if (result.uniqueName != node->GetUniqueName())
                continue;
            m.hasResult = true;
            m.file = result.file;
            if (local)
            {
                juce::MemoryInputStream in (result.text, false);
                copy->ImportOptimizerText (in);
                // The import has read the first stream, so the time of flight is taken from a
                // second one over the same bytes.
                juce::MemoryInputStream again (result.text, false);
                m.resultTimeOfFlightMs = OptimiserResult::ReadText (again).TimeOfFlightMs();
            }
            else
            {
                copy->ImportOptimizerJson (result.entry);
            }
        }
        // A member without a result is checked too: its copy keeps the level and delay the
        // loudspeaker has now, and those count in the alignment.
        m.levelDb = copy->GetLevel();
        m.delayMs = copy->GetDelay();
        // Mirrors AlignTimeOfFlight, which asks everything but subwoofers for the latency and
        // takes 0 when there is none; on the cloud road no latency is asked for.
        if (local && ! m.subwoofer && ! node->GetLatency (m.latencySeconds))
            m.latencySeconds = 0.0;
        members.push_back (m);
    }
    // The pairs' evening out only ever gives a loudspeaker the smaller
    // delay of its mirror twin (the same model, so the same range): it
    // cannot take a delay out of range, and is left out here.
    for (const auto& line : local ? AlignedResultCheck::CheckLocal (members) : AlignedResultCheck::CheckCloud (members))
        set.refused.add (line);
}

void RoomResultImport::Broadcast() const
{
    if (auto* engine = controller.GetEngine())
        engine->BroadcastCommand04();
}
