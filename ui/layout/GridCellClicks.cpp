/*
 * Turns a click on a grid cell into an action. The controller to act through is looked up among
 * the cell's ancestors, and the setup is read from the copy that controller gives at that moment.
 * An empty cell leads to a reset request, a cell with a loudspeaker to a settings panel that the
 * cell then shows. The two click functions test the cell's name in opposite ways, so at most one
 * of them acts on a given cell.
 */
#include "GridCellClicks.h"

#include "HexTestComponent.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "ui/devices/DK240SettingsComponent.h"
#include "ui/devices/MonGen1SettingsComponent.h"
#include "ui/devices/MonQJSettingsComponent.h"
#include "ui/devices/MonitorSettingsComponent.h"
#include "ui/devices/SettingsPanelRules.h"
#include "ui/devices/SubGen1SettingsComponent.h"
#include "ui/devices/SubGen2SettingsComponent.h"

namespace GridCellClicks
{
    WindowDoor* ControllerFor (const HexTestComponent& cell)
    {
        // The search starts at the parent and goes outward. A host that names no controller does
        // not end it: the next host further out is asked.
        for (auto* p = cell.getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (auto* host = dynamic_cast<GridPageHost*> (p))
                if (auto* controller = host->GetPageController())
                    return controller;
        return nullptr;
    }

    bool OnEmptyCell (HexTestComponent& cell)
    {
        if (cell.GetNodeName().isNotEmpty())
            return false;
        // Without a controller no request goes out, yet the click still counts as handled, because
        // the result depends on the name alone.
        if (auto* controller = ControllerFor (cell))
            controller->RequestResetNodeStates (controller->View().SetupId());
        return true;
    }

    std::unique_ptr<juce::Component> CreateSettingsPanel (WindowDoor& controller, std::shared_ptr<const SetupView> view,
                                                          const juce::String& uniqueName, HexTestComponent* cell)
    {
        const auto* node = view != nullptr ? view->FindNode (uniqueName) : nullptr;
        if (node == nullptr)
            return nullptr;
        using Kind = SettingsPanelRules::PanelKind;
        // The switch has no default, so a compiler can warn when a new PanelKind has no case here.
        switch (SettingsPanelRules::PanelForClass (node->ModelClass()))
        {
            case Kind::monitorGen1: return std::make_unique<MonGen1SettingsComponent> (controller, view, uniqueName, cell);
            case Kind::monitorGen2: return std::make_unique<MonitorSettingsComponent> (controller, view, uniqueName, cell);
            case Kind::monitorQJ: return std::make_unique<MonQJSettingsComponent> (controller, view, uniqueName, cell);
            case Kind::subwooferGen1: return std::make_unique<SubGen1SettingsComponent> (controller, view, uniqueName, cell);
            case Kind::subwooferGen2: return std::make_unique<SubGen2SettingsComponent> (controller, view, uniqueName, cell);
            case Kind::aesEbu: return std::make_unique<DK240SettingsComponent> (controller, view, uniqueName, cell);
            case Kind::none: break;
        }
        return nullptr;
    }

    bool OnGroupPage (HexTestComponent& cell)
    {
        auto* controller = ControllerFor (cell);
        if (controller == nullptr || cell.GetNodeName().isEmpty())
            return false;
        // The latest copy: the panel shows the loudspeaker as it stands now.
        auto panel = CreateSettingsPanel (*controller, controller->View(), cell.GetNodeName(), &cell);
        // Tested before the call-out opens, so false also means that nothing was shown.
        if (panel == nullptr)
            return false;
        ShowCallOut (cell, std::move (panel));
        return true;
    }

    void ShowCallOut (HexTestComponent& cell, std::unique_ptr<juce::Component> content)
    {
        cell.ShowCallOut (std::move (content));
    }
}
