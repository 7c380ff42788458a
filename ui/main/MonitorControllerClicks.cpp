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
    auto* node = cell.GetNode();
    const auto state = node != nullptr ? node->GetImageState() : juce::String();
    for (const auto& item : MainPageClicks::MenuItems (state, PageNavigator::Enclosing (*this) != nullptr))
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
            self->RunCellPlan (*target, plan, [id] (const juce::String& imageState)
            {
                return MainPageClicks::ForMenuChoice (id, imageState, false).operation;
            });
        });
}

void MonitorControllerComponent::RunCellPlan (HexTestComponent& cell, const MainPageClicks::Plan& plan, DecideAgain decideAgain)
{
    auto* node = cell.GetNode();
    if (controller.GetSetup() == nullptr)
        return;

    if (MainPageClicks::ChangesNodeStates (plan.operation))
    {
        // The unmute goes first, so that what the click asks for is heard.
        if (plan.unmuteFirst && controller.IsMuted())
        {
            controller.RequestMute (false, false);
            UpdateGroupButtons();
        }
        SendNodeOperation (plan.operation, node, std::move (decideAgain));
        return;
    }

    switch (plan.operation)
    {
        case Operation::repaint:
            cell.repaint();
            return;
        case Operation::showInfo:
            if (node != nullptr)
                cell.ShowCallOut (std::make_unique<DeviceControlComponent> (node->GetUniqueName(), &cell, controller));
            return;
        case Operation::openEditor:
            if (node != nullptr)
                OpenEditorFor (*node);
            return;
        case Operation::toggleLevels:
            ToggleLevelMeters();
            return;
        default:
            return;
    }
}

void MonitorControllerComponent::SendNodeOperation (Operation operation, SpeakerNode* node, DecideAgain decideAgain)
{
    juce::Component::SafePointer<MonitorControllerComponent> self (this);
    controller.RequestSetupChange ([operation, node, decide = std::move (decideAgain)] (SystemSetup& setup)
    {
        const auto now = decide != nullptr && node != nullptr ? decide (node->GetImageState()) : operation;
        if (MainPageClicks::ChangesNodeStates (now))
            MainPageClicks::ApplyToNodes (now, setup, node);
    },
    [self] (bool)
    {
        // The cells show the new states at once, not at the next refresh.
        if (self != nullptr)
            self->grid->RefreshCells();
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

void MonitorControllerComponent::OpenEditorFor (SpeakerNode& node)
{
    // The editor's window is the navigator's to open; a page in none opens nothing.
    auto* navigator = PageNavigator::For (*this);
    if (navigator == nullptr)
        return;
    // A monitor that forms a woofer system opens its woofer extension's
    // editor, which edits both.
    const auto view = controller.View();
    const auto* shown = view->FindNode (node.GetUniqueName());
    const auto* partner = shown != nullptr ? DeviceInfoRules::WooferSystemPartner (*shown, view->nodes) : nullptr;
    navigator->ShowAcousticEditor (partner != nullptr ? partner->uniqueName : node.GetUniqueName(), true);
}
