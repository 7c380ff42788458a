/*
 * Opens the acoustic editor or the device panel for a loudspeaker given by its unique name. Both
 * functions look the live node up in the controller at the moment of the call, so callers pass a
 * name rather than a pointer, and return false when no node has it.
 */
#include "LiveNodeBridge.h"

#include "MonitorControllerComponent.h"

#include "controller/core/MainController.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/layout/HexTestComponent.h"

namespace LiveNodeBridge
{
namespace
{
SpeakerNode* Find (MainController& controller, const juce::String& uniqueName)
{
    return controller.Nodes().Find ([&uniqueName] (const SpeakerNode& n) { return n.GetUniqueName() == uniqueName; });
}
}

bool ShowAcousticEditor (MainController& controller, const PageNavigator* navigator, const juce::String& uniqueName,
                         bool partnerRule)
{
    auto* node = Find (controller, uniqueName);
    // Also false when the node is found but the editor call returns null.
    return node != nullptr && Utils::ShowAcousticEditor (controller, navigator, *node, partnerRule) != nullptr;
}

bool ShowDeviceControl (MainController& controller, HexTestComponent& cell, const juce::String& uniqueName)
{
    auto* node = Find (controller, uniqueName);
    if (node == nullptr)
        return false;
    cell.ShowCallOut (std::make_unique<DeviceControlComponent> (node, &cell, controller));
    return true;
}
}

// The device panel still hands over its live loudspeaker.
void MonitorControllerComponent::ConfirmFirmwareUpdate (SpeakerNode* node, MainController* owner)
{
    // Passes on the name only, to the overload that takes one; a null node or owner does nothing.
    if (node != nullptr && owner != nullptr)
        ConfirmFirmwareUpdate (*owner, node->GetUniqueName());
}
