#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

// The narrow seam between MIDI remote control and the system's MIDI service:
// list the devices, open an input that calls back with plain MIDI bytes, open
// an output that sends them. The program uses the framework's MIDI devices;
// tests and the simulated demo use a virtual controller behind the same
// interface. Nothing here needs a window or an audio module.
class MidiPorts
{
public:
    struct Device
    {
        juce::String identifier;   // what the settings store: stable across restarts
        juce::String name;         // what the user is shown
    };

    // Hears one input. Called on the MIDI driver's thread.
    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        // timeStampSeconds counts from the same origin as
        // juce::Time::getMillisecondCounterHiRes() * 0.001.
        virtual void HandleIncomingMidi (const juce::String& sourceName, const uint8_t* data, int size,
                                         double timeStampSeconds) = 0;
    };

    // An open input; closing is destroying.
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual void Start() = 0;
        virtual juce::String GetName() const = 0;
        virtual juce::String GetIdentifier() const = 0;
    };

    // An open output; closing is destroying.
    class Output
    {
    public:
        virtual ~Output() = default;
        // Sends at once.
        virtual void Send (const uint8_t* data, int size) = 0;
        virtual juce::String GetIdentifier() const = 0;
    };

    virtual ~MidiPorts() = default;

    virtual std::vector<Device> GetInputDevices() = 0;
    virtual std::vector<Device> GetOutputDevices() = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<Input> OpenInput (const juce::String& identifier, Receiver& receiver) = 0;
    virtual std::unique_ptr<Output> OpenOutput (const juce::String& identifier) = 0;
};

// A system without MIDI: no devices.
class NoMidiPorts final : public MidiPorts
{
public:
    std::vector<Device> GetInputDevices() override { return {}; }
    std::vector<Device> GetOutputDevices() override { return {}; }
    std::unique_ptr<Input> OpenInput (const juce::String&, Receiver&) override { return nullptr; }
    std::unique_ptr<Output> OpenOutput (const juce::String&) override { return nullptr; }
};
