// Clicks on the loudspeakers of the main page's grid: solo, mute, the
// device info call-out, the acoustic editor and the right-click menu.

#include "MonitorControllerComponent.h"
#include "PageNavigator.h"

#include "controller/changes/MainPageChanges.h"
#include "ui/devices/DeviceControlComponent.h"
#include "controller/window/WindowDoor.h"
#include "shell/UserSettings.h"

using MainPageClicks::Operation;

namespace
{
// The loudspeaker a cell shows, as the copy the grid shows has it.
juce::String ImageStateOf (const HexTestComponent& cell)
{
    auto* node = cell.GetNodeView();
    return node != nullptr ? node->imageState : juce::String();
}

std::optional<MainPageChanges::Play> PlayOf (Operation operation)
{
    switch (operation)
    {
        case Operation::playAll:       return MainPageChanges::Play::all;
        case Operation::solo:          return MainPageChanges::Play::solo;
        case Operation::exclusiveSolo: return MainPageChanges::Play::exclusiveSolo;
        case Operation::mute:          return MainPageChanges::Play::mute;
        default:                       return std::nullopt;
    }
}
}

void MonitorControllerComponent::CellClicked (HexTestComponent& cell, const juce::MouseEvent& event)
{
    if (cell.GetNodeName().isEmpty())
    {
        RunCellPlan (cell, { Operation::playAll, false });
        return;
    }

    MainPageClicks::Click click;
    click.clickMode = cell.GetClickMode();
    click.rightButton = event.mods.isPopupMenu();
    click.ctrl = event.mods.isCtrlDown();
    click.imageState = ImageStateOf (cell);
    const auto plan = MainPageClicks::ForClick (click, controller.IsMuted());
    if (plan.operation == Operation::showMenu)
        ShowCellMenu (cell, event.getScreenPosition());
    else
        RunCellPlan (cell, plan, [click] (const juce::String& imageState)
        {
            auto now = click;
            now.imageState = imageState;
            return MainPageClicks::ForClick (now, false).operation;
        });
}

juce::PopupMenu MonitorControllerComponent::CreateCellMenu (const HexTestComponent& cell) const
{
    juce::PopupMenu menu;
    for (const auto& item : MainPageClicks::MenuItems (ImageStateOf (cell), PageNavigator::Enclosing (*this) != nullptr))
    {
        if (item.id == 0)
            menu.addSeparator();
        else
            menu.addItem (item.id, juce::translate (item.text), item.enabled, false);
    }
    return menu;
}

void MonitorControllerComponent::ShowCellMenu (HexTestComponent& cell, juce::Point<int> screenPosition)
{
    // The page or the grid may be rebuilt while the menu is open (a group
    // change from the knob): the choice then acts on nothing.
    juce::Component::SafePointer<MonitorControllerComponent> self (this);
    juce::Component::SafePointer<HexTestComponent> target (&cell);
    CreateCellMenu (cell).showMenuAsync (
        juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }),
        [self, target] (int id) {
            if (self == nullptr || target == nullptr || target->GetNodeName().isEmpty() || id == 0)
                return;
            const auto plan = MainPageClicks::ForMenuChoice (id, ImageStateOf (*target), self->controller.IsMuted());
            self->RunCellPlan (*target, plan, [id] (const juce::String& imageState)
            {
                return MainPageClicks::ForMenuChoice (id, imageState, false).operation;
            });
        });
}

void MonitorControllerComponent::RunCellPlan (HexTestComponent& cell, const MainPageClicks::Plan& plan, DecideAgain decideAgain)
{
    if (! view->hasSetup)
        return;
    const auto name = cell.GetNodeName();

    if (MainPageClicks::ChangesNodeStates (plan.operation))
    {
        // The unmute goes first, so that what the click asks for is heard.
        if (plan.unmuteFirst && controller.IsMuted())
        {
            controller.RequestMute (view->setupId, false, false);
            UpdateGroupButtons();
        }
        SendNodeOperation (plan.operation, name, std::move (decideAgain));
        return;
    }

    switch (plan.operation)
    {
        case Operation::repaint:
            cell.repaint();
            return;
        case Operation::showInfo:
            if (name.isNotEmpty())
                cell.ShowCallOut (std::make_unique<DeviceControlComponent> (name, &cell, controller));
            return;
        case Operation::openEditor:
            if (name.isNotEmpty())
                OpenEditorFor (name);
            return;
        case Operation::toggleLevels:
            ToggleLevelMeters();
            return;
        default:
            return;
    }
}

void MonitorControllerComponent::SendNodeOperation (Operation operation, const juce::String& uniqueName, DecideAgain decideAgain)
{
    const auto play = PlayOf (operation);
    if (! play.has_value())
        return;
    MainPageChanges::DecideAgain again;
    if (decideAgain != nullptr)
        again = [decide = std::move (decideAgain)] (const juce::String& imageState) { return PlayOf (decide (imageState)); };

    juce::Component::SafePointer<MonitorControllerComponent> self (this);
    controller.RequestSetupChange (view->setupId,
                                   MainPageChanges::NodePlay (*play, *play == MainPageChanges::Play::all ? juce::String() : uniqueName,
                                                              std::move (again)),
                                   [self] (bool)
    {
        // The cells show the new states at once, not at the next refresh.
        if (self != nullptr)
            self->ShowLatest();
    });
}

void MonitorControllerComponent::ToggleLevelMeters()
{
    const bool show = ! GetShowLevelMeterSetting();
    if (auto* settings = controller.GetSettings())
        settings->setValue (UserSettings::Keys::showLevelMeter, show);
    grid->SetShowLevelMeters (show);
    grid->repaint();
}

void MonitorControllerComponent::OpenEditorFor (const juce::String& uniqueName)
{
    // The editor's window is the navigator's to open; a page in none opens
    // nothing. A monitor that forms a woofer system opens its woofer
    // extension's editor, which edits both.
    if (auto* navigator = PageNavigator::For (*this))
        navigator->ShowAcousticEditor (uniqueName, true);
}
