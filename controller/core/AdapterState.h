#pragma once

#include <juce_events/juce_events.h>

// What the window shows of the adapter and the bus master, read at one
// moment: values, never the live devices. The page reads them again when
// the adapter's news (AdapterNews) or its own timer says something changed.
struct AdapterState
{
    // How the link to the adapter answers (kesKNetEngine::LinkPace).
    enum class LinkPace { quick, slow, tooSlow };

    bool present = false;        // an adapter is open
    bool online = false;         // and answers
    juce::String name;           // empty without an adapter
    // Model, type, hardware, microcontroller version and build, as the
    // adapter named them when it came online.
    juce::String firmware;
    // Whether the adapter's firmware can be updated from the image built into
    // the program (FirmwareUpdaterGen2's check results; no image without an
    // adapter).
    int firmwareCheck = -1;
    // The last knob or remote command, in English (the page translates it).
    juce::String lastEvent;
    float potentiometerLevel = 0.0f;   // dB
    bool microphone = false;     // the measurement microphone is plugged in
    bool potentiometer = false;  // a wired potentiometer owns the level
    int micRmsLevel = 0;         // whole dB re full scale
    int micPeakLevel = 0;
    double micCorrection = 0.0;
    double micCorrection2 = 0.0;
    // The microphone's serial as the bus side read it when the adapter came
    // online; the default serial while it is not.
    juce::String micSerial;
    juce::String deviceFault;    // a misbehaving device, in the bus master's words
    LinkPace linkPace = LinkPace::quick;
    // The device fault is the link's word, not a device's: discovery found
    // the link too slow for a reply.
    bool linkTooSlowFault = false;
    bool levelWaitingForCapture = false;   // the bus master sends the level when a capture ends

    // The sound level the microphone reads, in dB SPL.
    int MicrophoneSpl() const noexcept { return micRmsLevel + (int) micCorrection + (int) micCorrection2 + 114; }
};

// The adapter's news, for a page to listen to: a microphone or a
// potentiometer plugged in or out, the potentiometer turned. Null without
// an adapter.
struct AdapterNews
{
    juce::ChangeBroadcaster* microphonePresence = nullptr;
    juce::ChangeBroadcaster* potentiometerPresence = nullptr;
    juce::ChangeBroadcaster* potentiometerLevel = nullptr;

    // Adds (or removes) listener to each of them.
    void Listen (juce::ChangeListener* listener) const
    {
        for (auto* b : { microphonePresence, potentiometerPresence, potentiometerLevel })
            if (b != nullptr)
                b->addChangeListener (listener);
    }
    void StopListening (juce::ChangeListener* listener) const
    {
        for (auto* b : { microphonePresence, potentiometerPresence, potentiometerLevel })
            if (b != nullptr)
                b->removeChangeListener (listener);
    }
};
