/*
 * Walks one copy of the setup, taken at the start, and asks for changes under that copy's setup
 * id. No loudspeaker is altered directly here.
 */
#include "CalibrationPictures.h"

#include "controller/calibration/CalibrationRoadChanges.h"
#include "controller/calibration/RoomMeasurementReport.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "network/NodeImageStates.h"

namespace CalibrationPageSupport
{
void ShowPictures (WindowDoor& controller, const std::function<juce::String (const NodeView&)>& stateFor)
{
    const auto view = controller.View();
    for (const auto& node : view->nodes)
    {
        const auto state = stateFor (node);
        if (state.isNotEmpty())
            controller.RequestSetupChange (view->setupId, CalibrationChanges::ImageState (node.uniqueName, state));
    }
}

void ShowGroupAsMeasured (WindowDoor& controller)
{
    // A loudspeaker outside the group yields an empty string, for which ShowPictures makes no
    // request, so its picture stays.
    ShowPictures (controller, [] (const NodeView& node) { return node.IsInGroup() ? juce::String (NodeImageStates::kLayout) : juce::String(); });
}

void RestoreMeasuredLoudspeakers (WindowDoor& controller)
{
    // The bus side looks again whether each still answers.
    const auto view = controller.View();
    // Both conditions must hold: a group member of a class the room measurement does not cover
    // gets no request.
    for (const auto& node : view->nodes)
        if (node.IsInGroup() && RoomMeasurementReport::IsMeasuredClass (node.ModelClass()))
            controller.RequestSetupChange (view->setupId, CalibrationRoadChanges::RestoreMeasuredLoudspeaker (controller, node.uniqueName));
}
}
