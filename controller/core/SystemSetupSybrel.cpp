#include "SystemSetup.h"

#include "controller/calibration/CalibrationRules.h"
#include "SpeakerGroup.h"

#include "models/DeviceModel.h"
#include "models/ModelClasses.h"
#include "network/AdapterDevice.h"
#include "network/KNetMessage.h"
#include "network/SpeakerNode.h"
#include "network/kesKNetEngine.h"

namespace
{
    bool IsSubwooferClass (const juce::String& c)
    {
        return ModelClasses::IsSubwoofer (c);
    }

    bool IsGen2MonitorClass (const juce::String& c) { return c == "TwowayGen2" || c == "ThreewayGen2"; }

    bool IsGen1MonitorClass (const juce::String& c)
    {
        return c == "TwowayGen1" || c == "ThreewayGen1" || c == "ThreewayGen1_1";
    }

    bool PlaysInGroup (const SpeakerNode& node)
    {
        const auto* model = node.GetDeviceModel();
        return model != nullptr && model->GetGroupOn();
    }

    int ToneFrequency (DeviceModel& model)
    {
        int f = 0;
        model.GetCrossover (f);
        return f == 0 ? SybrelRules::kDefaultToneHz : f;
    }

    void StopTone (DeviceModel& model)
    {
        model.SetOutputMode (false, false, false, false, false, false, false, false, false, 0, SybrelRules::kDefaultToneHz);
    }

    void SendRaw (kesKNetEngine* engine, const SybrelRules::Frame& frame)
    {
        if (engine == nullptr || frame.size() < 2 || frame.size() + 3 > (size_t) KNetBuffer::kCapacity)
            return;
        KNetMessage message;
        message.BeginRequest (frame[0], frame[1]);
        for (size_t i = 2; i < frame.size(); ++i)
            message.request.AppendByte (frame[i]);
        message.EndRequest();
        engine->Transact (message);
    }
}

bool SystemSetup::AreSybrelPairsComplete() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    bool complete = true;
    for (auto s : Nodes())
    {
        if (! IsSubwooferClass (s->GetModelClassName()) || ! PlaysInGroup (*s))
            continue;
        const auto partner = s->GetDeviceModel()->GetPhaseCalibratedWith();
        if (partner.isEmpty())
            return false;
        bool paired = false;
        for (auto m : Nodes())
        {
            if (m->GetUniqueName() != partner)
                continue;
            if (! m->IsOnline() || ! PlaysInGroup (*m))
                return false;
            paired = true;
        }
        complete = complete && paired;
    }
    return complete && GetNodeCount() > 0;
}

int SystemSetup::CountSybrelPairs() const
{
    ControllerLock::StepGuard step (GetNodeLock());
    int n = 0;
    for (auto s : Nodes())
        if (IsSubwooferClass (s->GetModelClassName()) && s->IsOnline() && PlaysInGroup (*s))
            ++n;
    return n;
}

void SystemSetup::SoloSybrelPair (int n)
{
    ControllerLock::StepGuard step (GetNodeLock());
    for (auto node : Nodes())
        if (auto* model = node->GetDeviceModel())
            node->SetImageState (model->GetGroupOn() ? SpeakerNode::kImageMuted : SpeakerNode::kImageGroupOff);

    int counted = 0;
    for (auto s : Nodes())
    {
        if (! IsSubwooferClass (s->GetModelClassName()) || ! s->IsOnline() || ! PlaysInGroup (*s) || ++counted != n)
            continue;

        const auto className = s->GetModelClassName();
        const auto partner = s->GetDeviceModel()->GetPhaseCalibratedWith();
        sybrelMonitor = nullptr;
        for (auto m : Nodes())
        {
            if (m.get() == s.get() || m->GetUniqueName() != partner || m->GetDeviceModel() == nullptr)
                continue;
            auto& model = *m->GetDeviceModel();
            model.SetInput (className == "SubwooferGen2" ? 4 : 1, false, false, true, true);
            if (m->SupportsOptionalGain())
                model.SetOptionalGain (0.0f, true);
            SetNodeSolo (*m, true, false);
            sybrelMonitor = m.get();
            break;
        }
        if (s->SupportsOptionalGain())
            s->GetDeviceModel()->SetOptionalGain (0.0f, true);
        SetNodeSolo (*s, true, false);
        sybrelSubwoofer = s.get();
        return;
    }
}

void SystemSetup::RunSybrelMeasurement()
{
    if (sybrelSubwoofer == nullptr || sybrelSubwoofer->GetDeviceModel() == nullptr)
        return;
    auto& sub = *sybrelSubwoofer->GetDeviceModel();
    auto* mon = sybrelMonitor != nullptr ? sybrelMonitor->GetDeviceModel() : nullptr;
    const auto subClass = sybrelSubwoofer->GetModelClassName();
    const auto monClass = sybrelMonitor != nullptr ? sybrelMonitor->GetModelClassName() : juce::String();

    sub.SetGroupSensitivity (0.0f);
    if (mon != nullptr)
        mon->SetGroupSensitivity (0.0f);

    const bool newAdapter = adapter != nullptr && adapter->IsNewFirmware();
    if (subClass == "SubwooferGen2")
    {
        const auto f = ToneFrequency (sub);
        const auto subAddress = (uint8_t) sybrelSubwoofer->GetAddress();
        if (newAdapter)
        {
            const double offset = sybrelSubwoofer->GetModel().equalsIgnoreCase ("K230A") ? -1.0 : 0.0;
            if (IsGen2MonitorClass (monClass))
                sub.SetLevel (offset + 4.0, true);
            else
                sub.SetLevel (offset + (sybrelMonitor != nullptr && sybrelMonitor->GetModel() == "K220A" ? 5.0 : 6.0), true);

            SybrelRules::Frame monitorFrame;
            if (sybrelMonitor != nullptr && IsGen2MonitorClass (monClass))
                monitorFrame = SybrelRules::Gen2ToneFrame ((uint8_t) sybrelMonitor->GetAddress(), f);
            else if (sybrelMonitor != nullptr && IsGen1MonitorClass (monClass))
            {
                mon->SetInput (0, false, false, true, true);
                monitorFrame = SybrelRules::Gen1MonitorToneFrame ((uint8_t) sybrelMonitor->GetAddress(), f);
            }
            // A partner of another class plays no tone: the subwoofer's alone still shows its level.
            SendRaw (engine, SybrelRules::CombinedFrame (SybrelRules::Gen2ToneFrame (subAddress, f), monitorFrame));
        }
        else if (! IsGen2MonitorClass (monClass))
            SendRaw (engine, SybrelRules::SignalModeFrame (subAddress, f, true, true));
        else
            SendRaw (engine, SybrelRules::SignalModeFrame (0xFF, f, false, false));
        return;
    }

    // A crossover of 0 (bass management off) gives the default tone on every
    // generation-1 family: a 0 Hz tone is silence.
    sub.SetOutputMode (false, false, false, true, false, false, false, false, false, 0, ToneFrequency (sub));
}

void SystemSetup::MeasureSybrelStep (int phase)
{
    if (sybrelSubwoofer == nullptr || sybrelSubwoofer->GetDeviceModel() == nullptr)
        return;
    auto& sub = *sybrelSubwoofer->GetDeviceModel();
    auto* mon = sybrelMonitor != nullptr ? sybrelMonitor->GetDeviceModel() : nullptr;

    if (engine != nullptr)
        engine->BroadcastCommand04();
    sub.SetPhase (phase, true);
    const auto subLevel = sub.GetLevel();
    sub.SetLevel (-120.0, true);
    const auto monLevel = mon != nullptr ? mon->GetLevel() : 0.0;
    if (mon != nullptr)
        mon->SetLevel (-120.0, true);
    SleepMs (150);
    RunSybrelMeasurement();
    SleepMs (150);
    if (mon != nullptr)
        mon->SetLevel (monLevel, true);
    sub.SetLevel (subLevel, true);
}

void SystemSetup::StopSybrelMeasurement()
{
    if (sybrelSubwoofer == nullptr || sybrelSubwoofer->GetDeviceModel() == nullptr)
        return;
    auto& sub = *sybrelSubwoofer->GetDeviceModel();
    auto* mon = sybrelMonitor != nullptr ? sybrelMonitor->GetDeviceModel() : nullptr;
    if (mon != nullptr)
    {
        mon->SetInput (0, false, false, true, true);
        StopTone (*mon);
    }
    StopTone (sub);
    const auto* group = GetActiveGroup();
    const auto sensitivity = group != nullptr ? group->GetSensitivity() : 0.0f;
    sub.SetGroupSensitivity (sensitivity);
    if (mon != nullptr)
        mon->SetGroupSensitivity (sensitivity);
}

void SystemSetup::ApplySybrelPhase (int measuredPhase)
{
    if (sybrelSubwoofer == nullptr || sybrelSubwoofer->GetDeviceModel() == nullptr)
        return;
    StopSybrelMeasurement();
    auto& sub = *sybrelSubwoofer->GetDeviceModel();
    const auto stored = sybrelMonitor != nullptr
                            ? SybrelRules::StoredPhase (measuredPhase, sybrelMonitor->GetModel().toStdString(),
                                                        sybrelMonitor->GetDspVersion().toStdString())
                            : SybrelRules::StoredPhase (measuredPhase, "", "");
    sub.SetDelay (sub.GetDelay(), true);
    sub.SetPhase (stored, false);
}
