// The one place a calibration page still reaches a live loudspeaker: the
// navigator opens the acoustic editor for a node (PageNavigator::
// ShowAcousticEditor), while the pages know their cells' loudspeakers by
// unique name only. Goes when the navigator takes the name.

#include "CalibrationPageSupport.h"

#include "controller/core/MainController.h"
#include "network/SpeakerNode.h"
#include "ui/main/PageNavigator.h"

namespace CalibrationPageSupport
{
void ShowAcousticEditor (MainController& controller, PageNavigator* navigator, const juce::String& uniqueName, bool partnerRule)
{
    if (navigator == nullptr || uniqueName.isEmpty())
        return;
    SpeakerNode* node = nullptr;
    for (auto step : controller.Nodes())
        if (step->GetUniqueName() == uniqueName)
        {
            node = step.get();
            break;
        }
    if (node != nullptr)
        navigator->ShowAcousticEditor (*node, partnerRule);
}
}
