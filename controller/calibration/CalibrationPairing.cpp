/*
 * Holds a half-formed pair as two unique names and looks them up in the setup again at each click,
 * so a loudspeaker that has gone is noticed.
 */
#include "CalibrationPairing.h"

#include "controller/core/SystemSetup.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"

SpeakerNode* CalibrationPairing::Find (const SystemSetup& setup, const juce::String& uniqueName)
{
    if (uniqueName.isEmpty())
        return nullptr;
    return setup.FindNode ([&uniqueName] (const SpeakerNode& node) { return node.GetUniqueName() == uniqueName; });
}

void CalibrationPairing::Restart (MainController::PairSelection& selection, const SystemSetup& setup)
{
    // half points into selection itself, so clear() forgets the name in the caller's state.
    for (auto* half : { &selection.main, &selection.partner })
    {
        if (auto* node = Find (setup, *half))
            node->SetImageState (SpeakerNode::kImageLayout);
        else
            half->clear();
    }
}

void CalibrationPairing::LinkPartner (SpeakerNode& from, SpeakerNode& to)
{
    if (from.GetDeviceModel() != nullptr && to.GetDeviceModel() != nullptr)
        from.GetDeviceModel()->SetPhaseCalibratedWith (to.GetDeviceModel()->GetSerialString());
}

void CalibrationPairing::ChooseMain (MainController::PairSelection& selection, const SystemSetup& setup, SpeakerNode& main)
{
    selection.main = main.GetUniqueName();
    main.SetImageState (SpeakerNode::kImageLayoutFlashingMute);
    auto* partner = Find (setup, selection.partner);
    if (partner == nullptr)
        return;
    // Both directions are stored, each side holding the other's serial; if either lacks a device
    // model, neither link is made.
    LinkPartner (*partner, main);
    partner->SetImageState (SpeakerNode::kImageLayoutFlashingMute);
    LinkPartner (main, *partner);
    // Reached only with a partner found; otherwise main stays chosen.
    selection = {};
}
