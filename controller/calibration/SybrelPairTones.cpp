/*
 * Starts, steps and ends the test tone of the pair the setup currently has soloed. Each method
 * looks both members up again and does nothing without a subwoofer and its model; the monitor may
 * be missing. Starting a tone sets the group sensitivity of both members to 0, and stopping it
 * gives back the active group's value, so a started tone has to end through the stop or through
 * the phase being applied, which stops it first.
 */
#include "SybrelPairTones.h"

#include "CalibrationRules.h"

#include "controller/core/SpeakerGroup.h"
#include "controller/core/SystemSetup.h"
#include "models/DeviceModel.h"
#include "network/AdapterDevice.h"
#include "network/KNetMessage.h"
#include "network/SpeakerNode.h"
#include "network/kesKNetEngine.h"

namespace
{
    bool IsGen2MonitorClass (const juce::String& c) { return c == "TwowayGen2" || c == "ThreewayGen2"; }

    bool IsGen1MonitorClass (const juce::String& c)
    {
        return c == "TwowayGen1" || c == "ThreewayGen1" || c == "ThreewayGen1_1";
    }

    // The frequency starts at 0, so a model whose crossover is left unset gets the default tone
    // just like one that reports 0.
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
        // The first two bytes open the request and the rest are appended, so a shorter frame
        // cannot be sent. Three bytes of the buffer are kept free beyond the frame: one of 10
        // bytes needs a capacity of at least 13. A frame that does not fit is dropped without a
        // report.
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

// The subwoofer's class picks the route: SubwooferGen2 gets raw frames, whose form depends on the
// adapter's firmware and the monitor's class, and the others get an output mode through their
// model. A missing adapter counts as one without the new firmware.
void SybrelPairTones::RunSybrelMeasurement()
{
    auto* subwoofer = setup.GetSybrelSubwoofer();
    auto* monitor = setup.GetSybrelMonitor();
    if (subwoofer == nullptr || subwoofer->GetDeviceModel() == nullptr)
        return;
    auto& sub = *subwoofer->GetDeviceModel();
    auto* mon = monitor != nullptr ? monitor->GetDeviceModel() : nullptr;
    const auto subClass = subwoofer->GetModelClassName();
    const auto monClass = monitor != nullptr ? monitor->GetModelClassName() : juce::String();

    sub.SetGroupSensitivity (0.0f);
    if (mon != nullptr)
        mon->SetGroupSensitivity (0.0f);

    const bool newAdapter = setup.GetAdapter() != nullptr && setup.GetAdapter()->IsNewFirmware();
    if (subClass == "SubwooferGen2")
    {
        const auto f = ToneFrequency (sub);
        const auto subAddress = (uint8_t) subwoofer->GetAddress();
        if (newAdapter)
        {
            // The level depends on both members. Beside a generation-2 monitor it is 4 dB, beside
            // a K220A 5 dB, and beside any other or none 6 dB; a K230A subwoofer takes 1 dB off,
            // giving 3, 4 or 5 dB.
            const double offset = subwoofer->GetModel().equalsIgnoreCase ("K230A") ? -1.0 : 0.0;
            if (IsGen2MonitorClass (monClass))
                sub.SetLevel (offset + 4.0, true);
            else
                sub.SetLevel (offset + (monitor != nullptr && monitor->GetModel() == "K220A" ? 5.0 : 6.0), true);

            // Stays empty when there is no monitor or its class is in neither list, and the
            // combined frame is then built from the subwoofer's tone alone.
            SybrelRules::Frame monitorFrame;
            if (monitor != nullptr && IsGen2MonitorClass (monClass))
                monitorFrame = SybrelRules::Gen2ToneFrame ((uint8_t) monitor->GetAddress(), f);
            else if (monitor != nullptr && IsGen1MonitorClass (monClass))
            {
                mon->SetInput (0, false, false, true, true);
                monitorFrame = SybrelRules::Gen1MonitorToneFrame ((uint8_t) monitor->GetAddress(), f);
            }
            // A partner of another class plays no tone: the subwoofer's alone still shows its level.
            SendRaw (setup.GetEngine(), SybrelRules::CombinedFrame (SybrelRules::Gen2ToneFrame (subAddress, f), monitorFrame));
        }
        else if (! IsGen2MonitorClass (monClass))
            SendRaw (setup.GetEngine(), SybrelRules::SignalModeFrame (subAddress, f, true, true));
        else
            SendRaw (setup.GetEngine(), SybrelRules::SignalModeFrame (0xFF, f, false, false));
        return;
    }

    // A crossover of 0 (bass management off) gives the default tone on every
    // generation-1 family: a 0 Hz tone is silence.
    sub.SetOutputMode (false, false, false, true, false, false, false, false, false, 0, ToneFrequency (sub));
}

// Both members are turned down to -120 dB while the tone restarts, so the changeover is not heard
// at the measuring level. The two sleeps make a step last at least 300 ms, and ten steps at least
// 3 s.
void SybrelPairTones::MeasureSybrelStep (int phase)
{
    auto* subwoofer = setup.GetSybrelSubwoofer();
    auto* monitor = setup.GetSybrelMonitor();
    if (subwoofer == nullptr || subwoofer->GetDeviceModel() == nullptr)
        return;
    auto& sub = *subwoofer->GetDeviceModel();
    auto* mon = monitor != nullptr ? monitor->GetDeviceModel() : nullptr;

    if (auto* engine = setup.GetEngine())
        engine->BroadcastCommand04();
    sub.SetPhase (phase, true);
    // Each level is read before its -120 dB is sent, since a later read could return the muted
    // value and the restore below would then keep the pair silent.
    const auto subLevel = sub.GetLevel();
    sub.SetLevel (-120.0, true);
    const auto monLevel = mon != nullptr ? mon->GetLevel() : 0.0;
    if (mon != nullptr)
        mon->SetLevel (-120.0, true);
    setup.SleepMs (150);
    RunSybrelMeasurement();
    setup.SleepMs (150);
    if (mon != nullptr)
        mon->SetLevel (monLevel, true);
    sub.SetLevel (subLevel, true);
}

void SybrelPairTones::StopSybrelMeasurement()
{
    auto* subwoofer = setup.GetSybrelSubwoofer();
    auto* monitor = setup.GetSybrelMonitor();
    if (subwoofer == nullptr || subwoofer->GetDeviceModel() == nullptr)
        return;
    auto& sub = *subwoofer->GetDeviceModel();
    auto* mon = monitor != nullptr ? monitor->GetDeviceModel() : nullptr;
    if (mon != nullptr)
    {
        mon->SetInput (0, false, false, true, true);
        StopTone (*mon);
    }
    StopTone (sub);
    const auto* group = setup.GetActiveGroup();
    // With no active group the sensitivity goes back to 0, the value the tone was already using.
    const auto sensitivity = group != nullptr ? group->GetSensitivity() : 0.0f;
    sub.SetGroupSensitivity (sensitivity);
    if (mon != nullptr)
        mon->SetGroupSensitivity (sensitivity);
}

void SybrelPairTones::ApplySybrelPhase (int measuredPhase)
{
    auto* subwoofer = setup.GetSybrelSubwoofer();
    auto* monitor = setup.GetSybrelMonitor();
    if (subwoofer == nullptr || subwoofer->GetDeviceModel() == nullptr)
        return;
    StopSybrelMeasurement();
    auto& sub = *subwoofer->GetDeviceModel();
    const auto stored = monitor != nullptr
                            ? SybrelRules::StoredPhase (measuredPhase, monitor->GetModel().toStdString(),
                                                        monitor->GetDspVersion().toStdString())
                            : SybrelRules::StoredPhase (measuredPhase, "", "");
    sub.SetDelay (sub.GetDelay(), true);
    // The sweep's steps pass true here and are not stored; false makes this the phase that is
    // kept. It comes after the stop, so the tone has ended before the phase changes.
    sub.SetPhase (stored, false);
}
