#pragma once

#include "../controller/remote/MidiPorts.h"

#include <functional>
#include <map>
#include <mutex>
#include <vector>

// A MIDI control surface with motor faders and lit buttons, as the program's
// MIDI seam sees it: one input device (what the surface sends) and one output
// device (what it is sent) of the same name. A test, or the scenario's
// script, moves its controls; what the program sends back sets its faders
// and lamps. Switches simulate a surface that cannot be opened.
class VirtualMidiController final : public MidiPorts
{
public:
    static constexpr const char* kDefaultName = "Virtual MIDI Controller";

    struct Faults
    {
        bool inputOpenFails = false;
        bool outputOpenFails = false;
    };

    explicit VirtualMidiController (juce::String name = kDefaultName, juce::String identifier = "virtual-midi-1");
    ~VirtualMidiController() override;

    Faults faults;

    // Other devices beside the surface (listed, opened like it, silent).
    void AddOtherDevice (const juce::String& name, const juce::String& identifier);

    // ---- what the surface sends -----------------------------------------------------------------
    // On the calling thread, which plays the MIDI driver's thread. False
    // when the program has no input open on the surface.
    bool SendControlChange (int channel, int controllerNumber, int value);
    bool SendBytes (const std::vector<uint8_t>& bytes, double timeStampSeconds = -1);

    // ---- a script of moves, for the demo -----------------------------------------------------------
    struct ScriptStep
    {
        double afterMs = 0;   // after the script starts
        int channel = 1, controllerNumber = 7, value = 0;
    };
    void SetScript (std::vector<ScriptStep> steps);
    // Arms the script: it plays on a thread of its own (the MIDI driver's
    // thread) from the moment the program first starts an input on the
    // surface (the user switched MIDI on and chose it); stops when the
    // surface goes.
    void StartScript();

    // ---- what the surface was sent -----------------------------------------------------------------
    std::vector<std::vector<uint8_t>> GetReceived() const;
    void ClearReceived();
    // The position of a fader or lamp: the last Control Change value sent to
    // it on the channel; -1 when none was.
    int GetControlValue (int channel, int controllerNumber) const;
    // Called with every message sent to the surface (for the program's log in the demo).
    std::function<void (const std::vector<uint8_t>&)> onReceived;

    int GetOpenInputCount() const;
    bool IsInputOpen() const;
    bool IsOutputOpen() const;

    // ---- MidiPorts ------------------------------------------------------------------------------------
    std::vector<Device> GetInputDevices() override;
    std::vector<Device> GetOutputDevices() override;
    std::unique_ptr<Input> OpenInput (const juce::String& identifier, Receiver& receiver) override;
    std::unique_ptr<Output> OpenOutput (const juce::String& identifier) override;

private:
    class VirtualInput;
    class VirtualOutput;
    friend class VirtualInput;
    friend class VirtualOutput;

    void Received (const uint8_t* data, int size);
    void InputClosed (VirtualInput* input);
    void InputStarted();

    const juce::String name, identifier;
    std::vector<Device> others;
    std::vector<ScriptStep> script;
    std::unique_ptr<juce::Thread> scriptThread;
    bool scriptArmed = false;
    mutable std::recursive_mutex lock;
    std::vector<VirtualInput*> openInputs;
    int openOutputs = 0;
    int inputOpens = 0;
    std::vector<std::vector<uint8_t>> received;
    std::map<int, int> controlValues;   // (channel - 1) * 128 + number -> value

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualMidiController)
};
