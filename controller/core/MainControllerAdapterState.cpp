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
        state.microphone = a->IsMicConnected();
        state.potentiometer = a->IsPotentiometerConnected();
        state.micRmsLevel = a->GetMicRmsLevel();
        state.micCorrection = a->GetMicCorrection();
        state.micCorrection2 = a->GetMicCorrection2();
        if (state.online)
            state.micSerial = a->GetMicSerial();
    }
    if (auto* e = engine.get())
    {
        state.deviceFault = e->GetDeviceFault();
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
