// The loudspeakers of the open setup: reset for a new setup, taken off the
// grid, found by barcode.
#include "MainController.h"

#include "controller/core/SystemSetup.h"

bool MainController::ResetNodesForNewSetup()
{
    // The level goes down and the pause passes before any input is changed.
    SetLevelOnThisThread (kSilenceDb);
    SleepMs (kSilencePauseMs);

    for (auto node : Nodes())
    {
        node->SetImageState (SpeakerNode::kImageLayout);
        node->UpdateState();
        const auto className = node->GetModelClassName();
        // A node with an empty class name keeps its input and only has its state updated.
        if (className.isNotEmpty())
        {
            auto* model = node->GetDeviceModel();
            // These two classes are set through their AES channels, all zero; every other class
            // goes through SetInput.
            if (className == "SubwooferGen1" || className == "QJSubwooferGen1")
                model->SetAesChannels (0, 0, 0, 0, true, false);
            else
                model->SetInput (0, false, false, true, false);
        }
        node->SetImageState (SpeakerNode::kImageLayout);
        node->UpdateState();
    }
    return true;
}

void MainController::UnplaceAllNodes()
{
    // Without an open setup the default grid size stands in.
    const int gridSize = setup != nullptr ? setup->GetGridSize() : SystemSetup::kDefaultGridSize;
    for (auto node : Nodes())
        node->SetLayoutPosition (gridSize, -1, -1, -1, false);
    // One message after the loop covers all the nodes.
    stateBroadcaster.sendChangeMessage();
}

SpeakerNode* MainController::FindNodeByBarcode (const juce::String& barcode) const
{
    if (setup == nullptr)
        return nullptr;
    // The barcode must match exactly, upper and lower case included.
    return setup->FindNode ([&barcode] (const SpeakerNode& node) { return node.GetBarcode() == barcode; });
}
