// Clicks on the loudspeakers of the main page's grid: solo, mute, the
// device info call-out, the acoustic editor and the right-click menu.

#include "MonitorControllerComponent.h"
#include "PageNavigator.h"

#include "controller/core/MainController.h"
#include "shell/UserSettings.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/devices/DeviceInfoRules.h"

using MainPageClicks::Operation;

void MonitorControllerComponent::CellClicked (HexTestComponent& cell, const juce::MouseEvent& event)
{
    auto* node = cell.GetNode();
    if (node == nullptr)
    {
        RunCellPlan (cell, { Operation::playAll, false });
        return;
    }

    MainPageClicks::Click click;
    click.clickMode = cell.GetClickMode();
    click.rightButton = event.mods.isPopupMenu();
    click.ctrl = event.mods.isCtrlDown();
    click.imageState = node->GetImageState();
    const auto plan = MainPageClicks::ForClick (click, controller.IsMuted());
    if (plan.operation == Operation::showMenu)
        ShowCellMenu (cell, event.getScreenPosition());
    else
        RunCellPlan (cell, plan);
}

juce::PopupMenu MonitorControllerComponent::CreateCellMenu (const HexTestComponent& cell) const
{
    juce::PopupMenu menu;
    auto* node = cell.GetNode();
    const auto state = node != nullptr ? node->GetImageState() : juce::String();
    for (const auto& item : MainPageClicks::MenuItems (state, MainPageClicks::GetEditorOpener() != nullptr))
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
            if (self == nullptr || target == nullptr || target->GetNode() == nullptr || id == 0)
                return;
            const auto plan = MainPageClicks::ForMenuChoice (id, target->GetNode()->GetImageState(),
                                                             self->controller.IsMuted());
            self->RunCellPlan (*target, plan);
        });
}

void MonitorControllerComponent::RunCellPlan (HexTestComponent& cell, const MainPageClicks::Plan& plan)
{
    auto* setup = controller.GetSetup();
    auto* node = cell.GetNode();
    if (setup == nullptr)
        return;

    if (plan.unmuteFirst && controller.IsMuted())
    {
        // The click's own requests follow at once on this thread, so the
        // unmute goes before them here rather than on the action queue.
        controller.SetMute (false, false);
        UpdateGroupButtons();
    }

    switch (plan.operation)
    {
        case Operation::nothing:
        case Operation::showMenu:
            return;
        case Operation::repaint:
            cell.repaint();
            return;
        case Operation::playAll:
            setup->ResetNodeStates();
            break;
        case Operation::solo:
        case Operation::exclusiveSolo:
            if (node == nullptr)
                return;
            setup->SetNodeSolo (*node, true, plan.operation == Operation::exclusiveSolo);
            break;
        case Operation::mute:
            if (node == nullptr)
                return;
            setup->SetNodeMute (*node, true);
            break;
        case Operation::showInfo:
            if (node != nullptr)
                cell.ShowCallOut (std::make_unique<DeviceControlComponent> (node, &cell, controller));
            return;
        case Operation::openEditor:
            if (node != nullptr)
                OpenEditorFor (*node);
            return;
        case Operation::toggleLevels:
            ToggleLevelMeters();
            return;
    }
    // The cells show the new states at once, not at the next refresh.
    grid->RefreshCells();
}

void MonitorControllerComponent::ToggleLevelMeters()
{
    const bool show = ! GetShowLevelMeterSetting();
    if (auto* settings = controller.GetSettings())
        settings->setValue (UserSettings::Keys::showLevelMeter, show);
    grid->SetShowLevelMeters (show);
    grid->repaint();
}

void MonitorControllerComponent::OpenEditorFor (SpeakerNode& node)
{
    const auto& opener = MainPageClicks::GetEditorOpener();
    if (opener == nullptr)
        return;
    // A monitor that forms a woofer system opens its woofer extension's
    // editor, which edits both.
    auto* partner = nodes.WithAllHeld ([&node] (const std::vector<SpeakerNode*>& all) { return DeviceInfoRules::WooferSystemPartner (node, all); });
    opener (partner != nullptr ? *partner : node, PageNavigator::For (*this));
}
