/*
 * Builds the two sub-menus from fixed tables and turns a chosen item id back into a setting. Build
 * and Perform share the first-item ids and the table order, so both must change together.
 */
#include "LevelPanelMenu.h"

namespace
{
// Parallel to kDelays by index: item 6 is entry 2, shown as "For 3sec." and stored as 3.
const char* const kDelayTexts[] = { "Never", "For 2sec.", "For 3sec.", "For 4sec.", "For 5sec." };
const int kDelays[] = { -1, 2, 3, 4, 5 };
const char* const kPositionTexts[] = { "Left Top", "Left Center", "Left Bottom", "Center Top.", "Center Center",
                                       "Center Bottom", "Right Top", "Right Center", "Right Bottom" };
}

juce::PopupMenu LevelPanelMenu::Build (juce::PropertySet& settings)
{
    const int delay = settings.getIntValue ("toastPanelDelay_s", -1);
    const int location = settings.getIntValue ("toastPanelLocation", 0);

    juce::PopupMenu visible, position, menu;
    // A stored delay outside kDelays, such as 10, leaves no item ticked.
    for (int i = 0; i < 5; ++i)
        visible.addItem (kFirstDelayItem + i, juce::translate (kDelayTexts[i]), true, delay == kDelays[i]);
    for (int i = 0; i < 9; ++i)
        position.addItem (kFirstPositionItem + i, juce::translate (kPositionTexts[i]), true, location == i);
    menu.addSubMenu (juce::translate ("Visible"), visible);
    menu.addSubMenu (juce::translate ("Position"), position);
    return menu;
}

bool LevelPanelMenu::Perform (int itemId, juce::PropertySet& settings)
{
    if (itemId >= kFirstDelayItem && itemId < kFirstDelayItem + 5)
    {
        settings.setValue ("toastPanelDelay_s", kDelays[itemId - kFirstDelayItem]);
        return true;
    }
    if (itemId >= kFirstPositionItem && itemId < kFirstPositionItem + 9)
    {
        // Item 15 stores 5, the sixth position text, "Center Bottom".
        settings.setValue ("toastPanelLocation", itemId - kFirstPositionItem);
        return true;
    }
    return false;
}
