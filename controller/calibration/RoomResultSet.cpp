/*
 * Lists the file names an import touches, so that a cloud document shared by many loudspeakers
 * appears once.
 */
#include "RoomResultSet.h"

#include "LocalOptimiserRules.h"

juce::StringArray RoomResultSet::AppliedFiles() const
{
    juce::StringArray files;
    for (const auto& result : results)
        files.addIfNotAlreadyThere (result.file);
    if (road == Road::local)
        files.add (LocalOptimiserRules::kLevelsFileName);
    files.removeEmptyStrings();
    return files;
}
