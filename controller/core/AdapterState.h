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
    bool microphone = false;     // the measurement microphone is plugged in
    bool potentiometer = false;  // a wired potentiometer owns the level
    int micRmsLevel = 0;
    double micCorrection = 0.0;
    double micCorrection2 = 0.0;
    // The microphone's serial as the bus side read it when the adapter came
    // online; the default serial while it is not.
    juce::String micSerial;
    juce::String deviceFault;    // a misbehaving device, in the bus master's words
    LinkPace linkPace = LinkPace::quick;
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
