#include "CalibrationPairing.h"

#include "controller/core/SystemSetup.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"

void CalibrationPairing::Restart (MainController::PairSelection& selection, const SystemSetup& setup)
{
    const auto nodes = setup.Nodes();
    if (! nodes.Contains (selection.main))
        selection.main = nullptr;
    if (! nodes.Contains (selection.partner))
        selection.partner = nullptr;

    for (auto* n : { selection.main, selection.partner })
        if (n != nullptr)
            n->SetImageState (SpeakerNode::kImageLayout);
}

void CalibrationPairing::LinkPartner (SpeakerNode& from, SpeakerNode& to)
{
    if (from.GetDeviceModel() != nullptr && to.GetDeviceModel() != nullptr)
        from.GetDeviceModel()->SetPhaseCalibratedWith (to.GetDeviceModel()->GetSerialString());
}

void CalibrationPairing::ChooseMain (MainController::PairSelection& selection, SpeakerNode& main)
{
    selection.main = &main;
    main.SetImageState (SpeakerNode::kImageLayoutFlashingMute);
    if (selection.partner == nullptr)
        return;
    LinkPartner (*selection.partner, main);
    selection.partner->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
    LinkPartner (main, *selection.partner);
    selection.main = selection.partner = nullptr;
}
