#include "MainController.h"

#include "controller/calibration/AlignedResultCheck.h"
#include "models/DeviceModel.h"
#include "models/ModelFactory.h"
#include "models/ModelClasses.h"

namespace
{
    bool IsSubwooferClass (const juce::String& className)
    {
        return ModelClasses::IsSubwoofer (className);
    }
}

void MainController::CheckAlignedResults (RoomResultSet& set)
{
    if (setup == nullptr || ! set.refused.isEmpty() || set.documentError.isNotEmpty() || set.results.empty())
        return;

    const bool local = set.road == RoomResultSet::Road::local;
    std::vector<AlignedResultCheck::Member> members;
    for (auto node : setup->Nodes())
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
            if (result.node != node.get())
                continue;
            m.hasResult = true;
            m.file = result.file;
            if (local)
            {
                juce::MemoryInputStream in (result.text, false);
                copy->ImportOptimizerText (in);
            }
            else
            {
                copy->ImportOptimizerJson (result.entry);
            }
        }
        m.levelDb = copy->GetLevel();
        m.delayMs = copy->GetDelay();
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
