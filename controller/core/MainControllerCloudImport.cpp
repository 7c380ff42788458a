/*
 * Takes a downloaded result file, matches its entries to the loudspeakers of the open setup and
 * brings them into the device models. Reading and applying are separate: ReadCloudTrimoraResults
 * changes no loudspeaker and returns a RoomResultSet, which ApplyCloudTrimoraResults later imports
 * and sends. A fault of the whole document goes into documentError, while one member's fault goes
 * into missing or refused and the other members are still read.
 */
#include "MainController.h"

#include "controller/calibration/AlignedResultCheck.h"
#include "controller/calibration/LocalOptimiserRules.h"
#include "controller/calibration/ResultFileReader.h"
#include "models/DeviceModel.h"
#include "models/OptimiserResult.h"
#include "models/RoomResultLimits.h"

RoomResultSet MainController::ReadCloudTrimoraResults (const juce::File& resultFile)
{
    RoomResultSet set;
    set.road = RoomResultSet::Road::cloud;
    if (setup == nullptr)
        return set;
    set.group = GetActiveGroup();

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
    // A text that parses but whose root is no object, such as an array, is refused too, with "no
    // result document" as the reason.
    if (parsed.failed() || document.getDynamicObject() == nullptr)
    {
        set.documentError = resultFile.getFileName() + ": " + (parsed.failed() ? parsed.getErrorMessage() : juce::String ("no result document"));
        return set;
    }
    set.entries = OptimiserResult::SpeakerEntries (document);

    for (auto* node : setup->CopyNodes())
    {
        juce::String name, serial;
        {
            // The node lock covers only the membership test and the copying of name and serial;
            // matching and checking the entry then run without holding it.
            ControllerLock::StepGuard step (setup->GetNodeLock());
            if (! IsRoomResultMember (*node))
                continue;
            name = AlignedResultCheck::NameForUser (*node);
            serial = juce::String ((juce::int64) node->GetSerial());
        }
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
        result.node = node;
        result.file = resultFile.getFileName();
        result.entry = *own;
        set.results.push_back (std::move (result));
    }
    CheckAlignedResults (set);
    // Earlier document errors have already returned, so one found here comes from
    // CheckAlignedResults; that is why logging waits until after it.
    if (set.documentError.isNotEmpty())
        juce::Logger::writeToLog ("Cloud room result refused: " + set.documentError);
    for (auto& line : set.refused)
        juce::Logger::writeToLog ("Cloud room result refused: " + line);
    return set;
}

bool MainController::ImportCloudTrimoraResults (const juce::File& resultFile)
{
    const auto set = ReadCloudTrimoraResults (resultFile);
    if (! set.Usable())
        return false;
    return ApplyRoomResults (set);
}

// Needs an open setup and a set with a group. With two entries, two nodes that are both members
// and an engine, this method itself broadcasts 2 x 2 times while importing, once per node while
// sending and once at the end: 4 + 2 + 1 = 7.
void MainController::ApplyCloudTrimoraResults (const RoomResultSet& set)
{
    const auto broadcast = [this] { if (engine != nullptr) engine->BroadcastCommand04(); };
    {
        ControllerLock::StepGuard step (setup->GetNodeLock());
        set.group->SetCalibrationTexts (LocalOptimiserRules::CalibrationStatus (juce::SystemStats::getLogonName()),
                                        LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime()));
    }

    // An entry is offered to every result member, and every member hears
    // the broadcast before it, whether or not the entry is its own.
    for (auto& entry : set.entries)
    {
        for (auto* node : setup->CopyNodes())
        {
            ControllerLock::StepGuard step (setup->GetNodeLock());
            if (! IsRoomResultMember (*node))
                continue;
            broadcast();
            // Entries that are JSON objects compare by identity, and each result shares its object
            // with set.entries. So when a uid is given twice, only the later entry, the one chosen
            // on reading, is imported.
            for (auto& result : set.results)
                if (result.node == node && result.entry == entry)
                    node->GetDeviceModel()->ImportOptimizerJson (entry);
        }
    }
    AlignSymmetricPairDelays (LocalOptimiserRules::kSymmetricPairTolerance);

    // As on the local road, the loudspeakers play what was imported before
    // anything else is measured.
    for (auto& node : setup->GetNodes())
    {
        broadcast();
        // The broadcast above goes out for every node, but only those that take room results are
        // sent their settings.
        if (TakesRoomResults (*node))
            node->GetDeviceModel()->SendAllSettings();
    }
    broadcast();
}
