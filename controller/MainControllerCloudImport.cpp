#include "MainController.h"

#include "LocalOptimiserRules.h"
#include "models/DeviceModel.h"
#include "models/OptimiserResult.h"

void MainController::ImportCloudTrimoraResults (const juce::File& resultFile)
{
    if (setup == nullptr)
        return;
    const auto broadcast = [this] { if (engine != nullptr) engine->BroadcastCommand04(); };

    if (auto* group = setup->GetActiveGroup())
        group->SetCalibrationTexts (LocalOptimiserRules::CalibrationStatus (juce::SystemStats::getLogonName()),
                                    LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime()));

    juce::MemoryBlock bytes;
    if (resultFile.existsAsFile() && resultFile.loadFileAsData (bytes))
    {
        juce::var document;
        // The guarded parser: a damaged download must not reach the framework's
        // parser with runs of digits or nesting it cannot take.
        if (OptimiserResult::ParseDocument (bytes.getData(), bytes.getSize(), document).failed())
            document = juce::var();
        const auto speaker = document.getDynamicObject() != nullptr ? document.getProperty ("speaker", {}) : juce::var();

        // An entry is offered to every result member, and every member hears
        // the broadcast before it, whether or not the entry is its own.
        juce::Array<juce::var> entries;
        if (auto* list = speaker.getArray())
            entries = *list;
        else
            entries.add (speaker);
        for (auto& entry : entries)
        {
            const auto uid = OptimiserResult::ReadEntry (entry).uid;
            for (auto& node : setup->GetNodes())
            {
                if (! TakesRoomResults (*node))
                    continue;
                broadcast();
                if (uid.isNotEmpty() && uid == juce::String ((juce::int64) node->GetSerial()))
                    node->GetDeviceModel()->ImportOptimizerJson (entry);
            }
        }
    }
    AlignSymmetricPairDelays (LocalOptimiserRules::kSymmetricPairTolerance);

    // As on the local road, the loudspeakers play what was imported before
    // anything else is measured.
    for (auto& node : setup->GetNodes())
    {
        broadcast();
        if (TakesRoomResults (*node))
            node->GetDeviceModel()->SendAllSettings();
    }
    broadcast();
}
