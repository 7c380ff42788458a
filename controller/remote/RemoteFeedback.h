#pragma once

// The controller's volume, mute and group changes as a remote control wants
// to hear them (MIDI feedback, so that motor faders and lamps follow). The
// MIDI handler implements it; without one nothing is sent.
class RemoteFeedback
{
public:
    virtual ~RemoteFeedback() = default;
    virtual void SendVolumeFeedback() = 0;
    virtual void SendMuteFeedback() = 0;
    virtual void SendGroupFeedback() = 0;
};
