#pragma once

// A USB volume knob with a push button, as the controller's timer sees it:
// rotation steps, presses and long presses that piled up since the last poll.
class UsbVolumeKnob
{
public:
    virtual ~UsbVolumeKnob() = default;

    // Looks for the knob and opens it; it stays unconnected when there is none.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;

    // The events since the last poll, which are then cleared. False, with the
    // outputs untouched, while the knob is not connected.
    virtual bool Poll (int& rotation, bool& pressed, bool& longPressed) = 0;
};
