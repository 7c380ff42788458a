/*
 * Turns the group names and the active name into one state per button, with hidden entries beyond
 * the list.
 */
#include "GroupPresetPlan.h"

GroupPresetPlan GroupPresetPlan::Make (const juce::StringArray& groupNames, const juce::String& activeGroupName)
{
    GroupPresetPlan plan;
    for (int i = 0; i < kButtonCount; ++i)
    {
        auto& b = plan.buttons[(size_t) i];
        if (i < groupNames.size())
        {
            b.text = groupNames[i];
            b.shown = true;
            // An active name missing from the list leaves no button pressed.
            b.on = groupNames[i] == activeGroupName;
        }
        else
        {
            // Never shown; the name only tells the buttons apart.
            b.text = "Group preset " + juce::String (i + 1);
        }
    }
    return plan;
}
