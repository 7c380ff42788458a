#include "GridCellClicks.h"

#include "HexTestComponent.h"

#include "controller/core/MainController.h"
#include "network/SpeakerNode.h"
#include "ui/devices/DK240SettingsComponent.h"
#include "ui/devices/MonGen1SettingsComponent.h"
#include "ui/devices/MonQJSettingsComponent.h"
#include "ui/devices/MonitorSettingsComponent.h"
#include "ui/devices/SettingsPanelRules.h"
#include "ui/devices/SubGen1SettingsComponent.h"
#include "ui/devices/SubGen2SettingsComponent.h"

namespace GridCellClicks
{
    MainController* ControllerFor (const HexTestComponent& cell)
    {
        for (auto* p = cell.getParentComponent(); p != nullptr; p = p->getParentComponent())
            if (auto* host = dynamic_cast<GridPageHost*> (p))
                if (auto* controller = host->GetPageController())
                    return controller;
        return nullptr;
    }

    bool OnEmptyCell (HexTestComponent& cell)
    {
        if (cell.GetNode() != nullptr)
            return false;
        if (auto* controller = ControllerFor (cell))
            controller->RequestSetupChange ([] (SystemSetup& setup) { setup.ResetNodeStates(); });
        return true;
    }

    std::unique_ptr<juce::Component> CreateSettingsPanel (SystemSetup& setup, SpeakerNode& node, HexTestComponent* cell)
    {
        using Kind = SettingsPanelRules::PanelKind;
        switch (SettingsPanelRules::PanelForClass (node.GetModelClassName()))
        {
            case Kind::monitorGen1: return std::make_unique<MonGen1SettingsComponent> (setup, node, cell);
            case Kind::monitorGen2: return std::make_unique<MonitorSettingsComponent> (setup, node, cell);
            case Kind::monitorQJ: return std::make_unique<MonQJSettingsComponent> (setup, node, cell);
            case Kind::subwooferGen1: return std::make_unique<SubGen1SettingsComponent> (setup, node, cell);
            case Kind::subwooferGen2: return std::make_unique<SubGen2SettingsComponent> (setup, node, cell);
            case Kind::aesEbu: return std::make_unique<DK240SettingsComponent> (setup, node, cell);
            case Kind::none: break;
        }
        return nullptr;
    }

    bool OnGroupPage (HexTestComponent& cell)
    {
        auto* node = cell.GetNode();
        auto* controller = ControllerFor (cell);
        auto* setup = controller != nullptr ? controller->GetSetup() : nullptr;
        if (node == nullptr || setup == nullptr)
            return false;
        auto panel = CreateSettingsPanel (*setup, *node, &cell);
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
