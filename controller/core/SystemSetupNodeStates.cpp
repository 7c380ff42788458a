#include "SystemSetup.h"

#include "models/DeviceModel.h"

namespace
{
    constexpr const char* kAesEbuClass = "AesEbuDev";
    constexpr const char* kWooferExtensionClass = "WooferExtensionGen2";

    // The families that play only from a digital input: off in an analog group.
    bool IsDigitalOnlyClass (const juce::String& className)
    {
        return className == "SubwooferGen1" || className == "QJSubwooferGen1" || className == "QJMonitorGen1";
    }

    // A partner text that names no loudspeaker: never paired, or cleared.
    bool NamesNoPartner (const juce::String& text)
    {
        return text.isEmpty() || text == "0";
    }
}

void SystemSetup::ResetNodeStates()
{
    ForEachNode ([] (SpeakerNode& node)
    {
        auto* model = node.GetDeviceModel();
        if (model != nullptr && model->GetGroupOn())
            node.SetImageState (SpeakerNode::kImageNormal);
    });

    // While the system is muted the loudspeakers keep the mute they were
    // sent; the states are shown again when the mute is released.
    if (! muted)
        UpdateAllNodeStates();
}

void SystemSetup::SetNodeMute (SpeakerNode& target, bool mute)
{
    ForEachNode ([&target, mute] (SpeakerNode& node)
    {
        auto* model = node.GetDeviceModel();
        if (model == nullptr)
            return;

        if (! model->GetGroupOn())
            node.SetImageState (SpeakerNode::kImageGroupOff);
        else if (&node == &target)
            node.SetImageState (mute ? SpeakerNode::kImageMuted : SpeakerNode::kImageNormal);
        else if (node.GetImageState() == SpeakerNode::kImageNormal)
            node.SetImageState (SpeakerNode::kImageSoloed);
    });

    if (! muted)
        UpdateAllNodeStates();
}

void SystemSetup::SetNodeSolo (SpeakerNode& target, bool solo, bool exclusive)
{
    ForEachNode ([&target, solo, exclusive] (SpeakerNode& node)
    {
        auto* model = node.GetDeviceModel();
        if (model == nullptr)
            return;

        if (! model->GetGroupOn())
            node.SetImageState (SpeakerNode::kImageGroupOff);
        else if (&node == &target)
            node.SetImageState (solo ? SpeakerNode::kImageSoloed : SpeakerNode::kImageNormal);
        else if (exclusive || node.GetImageState() == SpeakerNode::kImageNormal)
            node.SetImageState (SpeakerNode::kImageMuted);
    });

    if (! muted)
        UpdateAllNodeStates();
}

// ---- membership of the active group -----------------------------------------------------------

void SystemSetup::ToggleNodeGroupOn (SpeakerNode& node)
{
    // One step: the node, its model, the group's bass management and the
    // woofer system's partner change together.
    ControllerLock::StepGuard step (GetNodeLock());
    auto* model = node.GetDeviceModel();
    auto* group = GetActiveGroup();
    if (model == nullptr || group == nullptr)
        return;

    const bool subwooferBefore = HasActiveSubwoofer();
    const int mode = GetAudioInputMode();
    const bool wasOn = model->GetGroupOn();
    const bool analog = mode == SpeakerGroup::kAnalogInput;

    node.ApplyGroupInputMode (mode);

    auto forceOff = [&node, model]
    {
        model->SetGroupOn (false);
        node.SetImageState (SpeakerNode::kImageGroupOff);
    };

    const auto className = node.GetModelClassName();
    if (node.GetModel() == kK201Model)
    {
        if (analog)
            node.SetInGroup (! wasOn);
        else
            forceOff();
    }
    else if (IsDigitalOnlyClass (className))
    {
        if (analog)
            forceOff();
        else
            node.SetInGroup (! wasOn);
    }
    else if (className == kAesEbuClass)
    {
        node.SetInGroup (analog ? false : ! wasOn);
        // The multichannel subwoofers take their channels from the
        // interface's link only while it plays in the group.
        UpdateSubwooferAesLink();
    }
    else
    {
        node.SetInGroup (! wasOn);
        if (className == kWooferExtensionClass)
            PairWooferSystem (node, wasOn);
    }

    const bool subwooferAfter = HasActiveSubwoofer();
    if (subwooferAfter != subwooferBefore && group->IsCrossoverGlobalMode())
    {
        if (subwooferAfter)
        {
            group->SetBassManagement (SpeakerGroup::kDefaultCrossoverHz, true);
            group->SetSubwooferBypass (false);
        }
        else
        {
            group->SetBassManagement (DeviceModel::kFullBandCrossover, true);
        }
    }
}

void SystemSetup::PairWooferSystem (SpeakerNode& wooferSystem, bool wasOn)
{
    auto* model = wooferSystem.GetDeviceModel();
    const auto partner = model->GetPhaseCalibratedWith();
    if (NamesNoPartner (partner))
        return;

    int bassExtensionMode = 0, bassExtensionHz = DeviceModel::kFullBandCrossover;
    model->GetBassExtension (bassExtensionMode, bassExtensionHz);

    for (auto node : Nodes())
    {
        auto* member = node->GetDeviceModel();
        if (member == nullptr || node.get() == &wooferSystem || member->GetSerialString() != partner)
            continue;

        if (wasOn)
        {
            // The main monitor plays its whole range again.
            member->SetBassExtensionXO (DeviceModel::kFullBandCrossover, false);
            member->SetPhaseCalibratedWith ({});
        }
        else
        {
            member->SetBassExtensionXO (bassExtensionHz, false);
            member->SetPhaseCalibratedWith (wooferSystem.GetUniqueName());
        }
    }
}

// ---- exchanging a loudspeaker -------------------------------------------------------------------

bool SystemSetup::CanExchangeNodes (const SpeakerNode& a, const SpeakerNode& b) const
{
    // A node exchanged with itself would only lose its barcode and go offline.
    if (&a == &b || a.IsOnline())
        return false;
    return a.GetModel() == b.GetModel();
}

bool SystemSetup::ExchangeNodes (SpeakerNode& a, SpeakerNode& b)
{
    if (! CanExchangeNodes (a, b))
        return false;

    const int64_t serialA = a.GetSerial();
    const int64_t serialB = b.GetSerial();
    const auto barcode = a.GetBarcode();

    a.SetSerial (serialB);
    b.SetSerial (serialA);
    b.SetOnline (false);
    b.SetBarcode (barcode);

    for (auto& group : groups)
    {
        for (auto& member : group->Members())
        {
            if (member->GetSerial() == serialA)
                member->SetSerial (serialB);
            else if (member->GetSerial() == serialB)
                member->SetSerial (serialA);
        }
    }
    return true;
}
