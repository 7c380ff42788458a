/*
 * Adapts the framework's MIDI devices to the MidiPorts interface. JuceMidiPorts lists devices and
 * opens them by identifier, returning null when that fails, so a JuceInput or JuceOutput handed to
 * a caller has a device behind it. Incoming messages go from the framework's callback straight to
 * the Receiver, which must outlive the input.
 */
#include "JuceMidiPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace
{
class JuceInput final : public MidiPorts::Input,
                        private juce::MidiInputCallback
{
public:
    // Opening does not start the device: messages come only after Start. A failed open leaves
    // device null, which IsOpen reports and the other methods do not check.
    JuceInput (const juce::String& identifier, MidiPorts::Receiver& r) : receiver (r)
    {
        device = juce::MidiInput::openDevice (identifier, this);
    }

    ~JuceInput() override
    {
        // Stops the callbacks while this object and its receiver reference are still whole.
        if (device != nullptr)
            device->stop();
    }

    bool IsOpen() const { return device != nullptr; }
    void Start() override { device->start(); }
    juce::String GetName() const override { return device->getName(); }
    juce::String GetIdentifier() const override { return device->getIdentifier(); }

private:
    // The framework calls this on its own MIDI thread, not the message thread. The bytes belong to
    // the message, so a receiver that needs them later must copy them.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        receiver.HandleIncomingMidi (source != nullptr ? source->getName() : juce::String(), message.getRawData(),
                                     message.getRawDataSize(), message.getTimeStamp());
    }

    MidiPorts::Receiver& receiver;
    std::unique_ptr<juce::MidiInput> device;
};

class JuceOutput final : public MidiPorts::Output
{
public:
    explicit JuceOutput (std::unique_ptr<juce::MidiOutput> d) : device (std::move (d)) {}

    void Send (const uint8_t* data, int size) override
    {
        // Sent at once; the time stamp of 0 does not schedule anything.
        device->sendMessageNow (juce::MidiMessage (data, size, 0.0));
    }

    juce::String GetIdentifier() const override { return device->getIdentifier(); }

private:
    std::unique_ptr<juce::MidiOutput> device;
};

std::vector<MidiPorts::Device> ToDevices (const juce::Array<juce::MidiDeviceInfo>& list)
{
    std::vector<MidiPorts::Device> devices;
    for (const auto& info : list)
        devices.push_back ({ info.identifier, info.name });
    return devices;
}

class JuceMidiPorts final : public MidiPorts
{
public:
    std::vector<Device> GetInputDevices() override { return ToDevices (juce::MidiInput::getAvailableDevices()); }
    std::vector<Device> GetOutputDevices() override { return ToDevices (juce::MidiOutput::getAvailableDevices()); }

    std::unique_ptr<Input> OpenInput (const juce::String& identifier, Receiver& receiver) override
    {
        auto input = std::make_unique<JuceInput> (identifier, receiver);
        // A failed input is destroyed here, so its unchecked methods cannot be reached from
        // outside.
        return input->IsOpen() ? std::move (input) : nullptr;
    }

    std::unique_ptr<Output> OpenOutput (const juce::String& identifier) override
    {
        auto device = juce::MidiOutput::openDevice (identifier);
        return device != nullptr ? std::make_unique<JuceOutput> (std::move (device)) : nullptr;
    }
};
}

std::unique_ptr<MidiPorts> CreateSystemMidiPorts()
{
    return std::make_unique<JuceMidiPorts>();
}
