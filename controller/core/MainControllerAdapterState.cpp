/*
 * Gathers the state of the adapter and its link into plain values, so a caller need not touch the
 * adapter or engine objects. GetAdapterState fills one snapshot from both; either may be absent,
 * and its fields then keep their initial values. GetAdapterNews hands out the adapter's
 * broadcasters to listen to, while WriteMicrophoneSerial goes the other way and writes to the
 * adapter.
 */
#include "MainController.h"

#include "network/AdapterDevice.h"
#include "network/kesKNetEngine.h"

AdapterState MainController::GetAdapterState() const
{
    // Every value read here is one the adapter and the bus master keep safe
    // to read from any thread.
    AdapterState state;
    state.micSerial = AdapterDevice::kDefaultMicSerial;
    if (auto* a = adapter.get())
    {
        state.present = true;
        state.online = a->IsOnline();
        state.name = a->GetName();
        state.firmware = a->GetDescriptor();
        state.firmwareCheck = a->GetFirmwareCheck();
        state.lastEvent = a->GetLastEvent();
        state.potentiometerLevel = a->GetPotentiometerLevel();
        state.microphone = a->IsMicConnected();
        state.potentiometer = a->IsPotentiometerConnected();
        state.micRmsLevel = a->GetMicRmsLevel();
        state.micPeakLevel = a->GetMicPeakLevel();
        state.micCorrection = a->GetMicCorrection();
        state.micCorrection2 = a->GetMicCorrection2();
        // Only an online adapter is asked for the serial; otherwise the default set above stays.
        if (state.online)
            state.micSerial = a->GetMicSerial();
    }
    if (auto* e = engine.get())
    {
        state.deviceFault = e->GetDeviceFault();
        // Derived by comparing texts, so it is true only while the engine reports exactly this
        // text.
        state.linkTooSlowFault = state.deviceFault == kesKNetEngine::kLinkTooSlowText;
        switch (e->GetLinkPace())
        {
            case kesKNetEngine::LinkPace::quick:   state.linkPace = AdapterState::LinkPace::quick; break;
            case kesKNetEngine::LinkPace::slow:    state.linkPace = AdapterState::LinkPace::slow; break;
            case kesKNetEngine::LinkPace::tooSlow: state.linkPace = AdapterState::LinkPace::tooSlow; break;
        }
        state.levelWaitingForCapture = e->IsMasterLevelWaitingForCapture();
    }
    return state;
}

// The pointers own nothing; without an adapter they stay as AdapterNews initialises them.
AdapterNews MainController::GetAdapterNews() const noexcept
{
    AdapterNews news;
    if (auto* a = adapter.get())
    {
        news.microphonePresence = &a->GetMicrophonePresenceBroadcaster();
        news.potentiometerPresence = &a->GetPotentiometerPresenceBroadcaster();
        news.potentiometerLevel = &a->GetPotentiometerLevelBroadcaster();
    }
    return news;
}

// False means no adapter or a failed write; only the failed write is logged.
bool MainController::WriteMicrophoneSerial (const juce::String& serial)
{
    auto* a = adapter.get();
    if (a == nullptr)
        return false;
    const bool written = a->WriteMicSerial (serial);
    if (! written)
        juce::Logger::writeToLog ("\tThe microphone serial " + serial + " was not written into the adapter");
    return written;
}
