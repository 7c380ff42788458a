/*
 * Puts an icon in the system tray and answers clicks on it. A popup-menu click builds the menu
 * afresh from what SetMenu supplied and passes the choice to PerformMenuItem; other presses call
 * onPress, as does a popup-menu click while SetMenu has supplied nothing.
 */
#include "SystemTrayComponent.h"

#include "LevelPanelMenu.h"

#include "resources/EmbeddedData.h"

SystemTrayComponent::SystemTrayComponent (std::function<void()> press)
    : onPress (std::move (press))
{
    const auto icon = LoadIcon();
    setIconImage (icon, icon);
}

juce::Image SystemTrayComponent::LoadIcon()
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (kIconResource, size);
    // A missing resource gives a null image.
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

void SystemTrayComponent::SetTip (const juce::String& tip)
{
    setIconTooltip (tip);
    setTooltip (tip);
}

void SystemTrayComponent::SetMenu (juce::PropertySet* settings, std::function<void()> openMidiSettings)
{
    // Kept as a pointer, not a copy: the settings must stay alive while the menu can use them.
    menuSettings = settings;
    onMidiSettings = std::move (openMidiSettings);
}

juce::PopupMenu SystemTrayComponent::BuildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (kShowItem, juce::translate ("Show TQX4"));
    if (menuSettings != nullptr)
        menu.addSubMenu (juce::translate ("Level Panel"), LevelPanelMenu::Build (*menuSettings));
    if (onMidiSettings != nullptr)
        menu.addItem (kMidiSettingsItem, juce::translate ("MIDI Settings"));
    return menu;
}

bool SystemTrayComponent::PerformMenuItem (int itemId)
{
    if (itemId == kShowItem)
    {
        if (onPress != nullptr)
            onPress();
        return true;
    }
    if (itemId == kMidiSettingsItem && onMidiSettings != nullptr)
    {
        onMidiSettings();
        return true;
    }
    // Remaining ids go to the level panel, so its ids must differ from the two above.
    return menuSettings != nullptr && LevelPanelMenu::Perform (itemId, *menuSettings);
}

void SystemTrayComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && (menuSettings != nullptr || onMidiSettings != nullptr))
    {
        juce::Component::SafePointer<SystemTrayComponent> self (this);
        BuildMenu().showMenuAsync (juce::PopupMenu::Options(), [self] (int result)
        {
            // The menu returns at once and may outlast this component; 0 means it was dismissed
            // without a choice.
            if (self != nullptr && result != 0)
                self->PerformMenuItem (result);
        });
        return;
    }
    if (onPress != nullptr)
        onPress();
}
