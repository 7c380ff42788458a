/*
 * Plays the part of a MIDI surface by handing out port objects for known identifiers and linking
 * both directions through the controller. SendBytes pushes bytes from the surface into the
 * receivers of started inputs, while bytes the program sends go through VirtualOutput to Received,
 * which logs them and updates controlValues. Ports refer back to the controller and call or lock
 * it when destroyed, so it must outlive them. The script thread starts once the script is armed
 * and a surface input is there, and it sends through the same path as a test.
 */
#include "VirtualMidiController.h"

#include <algorithm>

class VirtualMidiController::VirtualInput final : public MidiPorts::Input
{
public:
    VirtualInput (VirtualMidiController& o, Receiver& r, juce::String n, juce::String id, bool surface)
        : owner (o), receiver (r), name (std::move (n)), identifier (std::move (id)), isSurface (surface) {}

    // Takes the raw pointer out of openInputs. SendBytes delivers under the same lock, so a close
    // from another thread waits for a running delivery, and the receiver hears nothing afterwards.
    ~VirtualInput() override { owner.InputClosed (this); }

    // SendBytes skips this input until started is set, so the flag goes up before InputStarted can
    // launch the script.
    void Start() override
    {
        started = true;
        if (isSurface)
            owner.InputStarted();
    }
    juce::String GetName() const override { return name; }
    juce::String GetIdentifier() const override { return identifier; }

    VirtualMidiController& owner;
    Receiver& receiver;
    const juce::String name, identifier;
    const bool isSurface;
    bool started = false;
};

class VirtualMidiController::VirtualOutput final : public MidiPorts::Output
{
public:
    // Counts open surface outputs instead of keeping a flag: if a new output is opened before the
    // old one is destroyed, the count goes 1, 2, 1 and IsOutputOpen stays true throughout.
    VirtualOutput (VirtualMidiController& o, juce::String id, bool surface) : owner (o), identifier (std::move (id)), isSurface (surface)
    {
        std::lock_guard<std::recursive_mutex> g (owner.lock);
        if (isSurface)
            ++owner.openOutputs;
    }

    ~VirtualOutput() override
    {
        std::lock_guard<std::recursive_mutex> g (owner.lock);
        if (isSurface)
            --owner.openOutputs;
    }

    void Send (const uint8_t* data, int size) override
    {
        if (isSurface)
            owner.Received (data, size);
    }

    juce::String GetIdentifier() const override { return identifier; }

    VirtualMidiController& owner;
    const juce::String identifier;
    const bool isSurface;
};

VirtualMidiController::VirtualMidiController (juce::String n, juce::String id)
    : name (std::move (n)), identifier (std::move (id)) {}

namespace
{
// Plays its own copy of the steps in list order. Times run from the thread's start, not from the
// previous step: with steps at 500 and 300 ms, the second goes out right after the first.
class ScriptThread final : public juce::Thread
{
public:
    ScriptThread (VirtualMidiController& c, std::vector<VirtualMidiController::ScriptStep> s)
        : juce::Thread ("Virtual MIDI controller"), controller (c), steps (std::move (s)) {}

    void run() override
    {
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (const auto& step : steps)
        {
            // Sleeps in short slices, so the due time is checked about every 10 ms and a stop
            // request is noticed quickly.
            while (! threadShouldExit() && juce::Time::getMillisecondCounterHiRes() - start < step.afterMs)
                wait (10);
            // The wait also ends on a stop request, and then the pending step must not be sent.
            if (threadShouldExit())
                return;
            // A step without a listener is logged and dropped; the script carries on with the
            // next.
            if (! controller.SendControlChange (step.channel, step.controllerNumber, step.value))
                juce::Logger::writeToLog ("Virtual MIDI controller: nobody listens to controller "
                                          + juce::String (step.controllerNumber));
        }
    }

private:
    VirtualMidiController& controller;
    std::vector<VirtualMidiController::ScriptStep> steps;
};
}

// Call before StartScript, which arms according to whether the list is empty. A script already
// playing has its own copy and is not changed.
void VirtualMidiController::SetScript (std::vector<ScriptStep> steps)
{
    script = std::move (steps);
}

void VirtualMidiController::StartScript()
{
    // The mutex has to be recursive: IsInputOpen and InputStarted take it again while it is held
    // here.
    std::lock_guard<std::recursive_mutex> g (lock);
    scriptArmed = ! script.empty();
    if (IsInputOpen())
        InputStarted();
}

void VirtualMidiController::InputStarted()
{
    // The thread object is kept after the script ends, so a script plays once per controller,
    // however often inputs are reopened.
    std::lock_guard<std::recursive_mutex> g (lock);
    if (! scriptArmed || scriptThread != nullptr)
        return;
    juce::Logger::writeToLog ("Virtual MIDI controller: playing its script of " + juce::String ((int) script.size()) + " moves");
    scriptThread = std::make_unique<ScriptThread> (*this, script);
    scriptThread->startThread();
}

VirtualMidiController::~VirtualMidiController()
{
    // The thread uses the lock and openInputs, which are destroyed before scriptThread because
    // they are declared after it, so it has to stop first. The lock is not taken here, since the
    // thread may need it to finish a delivery.
    if (scriptThread != nullptr)
        scriptThread->stopThread (2000);
    // Inputs still open (a test's handler outliving the surface) forget it.
    jassert (openInputs.empty());
}

void VirtualMidiController::AddOtherDevice (const juce::String& otherName, const juce::String& otherIdentifier)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    // Device takes the identifier first, the reverse of this method's parameters.
    others.push_back ({ otherIdentifier, otherName });
}

std::vector<MidiPorts::Device> VirtualMidiController::GetInputDevices()
{
    std::lock_guard<std::recursive_mutex> g (lock);
    std::vector<Device> list { { identifier, name } };
    list.insert (list.end(), others.begin(), others.end());
    return list;
}

std::vector<MidiPorts::Device> VirtualMidiController::GetOutputDevices()
{
    return GetInputDevices();
}

std::unique_ptr<MidiPorts::Input> VirtualMidiController::OpenInput (const juce::String& id, Receiver& receiver)
{
    // The caller owns the returned input; openInputs holds a plain pointer until the input's
    // destructor removes it. Identifiers match regardless of case, and the surface wins if another
    // device shares its identifier.
    std::lock_guard<std::recursive_mutex> g (lock);
    const bool surface = id.equalsIgnoreCase (identifier);
    auto other = std::find_if (others.begin(), others.end(), [&] (const Device& d) { return d.identifier.equalsIgnoreCase (id); });
    // Past this check, other is valid whenever surface is false, which the name and identifier
    // choices below rely on. The fault switch leaves the other devices openable.
    if ((! surface && other == others.end()) || (surface && faults.inputOpenFails))
        return nullptr;

    ++inputOpens;
    auto input = std::make_unique<VirtualInput> (*this, receiver, surface ? name : other->name,
                                                  surface ? identifier : other->identifier, surface);
    openInputs.push_back (input.get());
    return input;
}

std::unique_ptr<MidiPorts::Output> VirtualMidiController::OpenOutput (const juce::String& id)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    const bool surface = id.equalsIgnoreCase (identifier);
    auto other = std::find_if (others.begin(), others.end(), [&] (const Device& d) { return d.identifier.equalsIgnoreCase (id); });
    if ((! surface && other == others.end()) || (surface && faults.outputOpenFails))
        return nullptr;
    return std::make_unique<VirtualOutput> (*this, surface ? identifier : other->identifier, surface);
}

void VirtualMidiController::InputClosed (VirtualInput* input)
{
    std::lock_guard<std::recursive_mutex> g (lock);
    openInputs.erase (std::remove (openInputs.begin(), openInputs.end(), input), openInputs.end());
}

// Channels count from 1 and are clamped, while number and value are masked to seven bits. Channel
// 1, controller 7, value 100 gives B0 07 64; channel 20 is sent as 16, but value 128 wraps to 0.
bool VirtualMidiController::SendControlChange (int channel, int controllerNumber, int value)
{
    return SendBytes ({ (uint8_t) (0xB0 | std::clamp (channel - 1, 0, 15)), (uint8_t) (controllerNumber & 0x7F),
                        (uint8_t) (value & 0x7F) });
}

bool VirtualMidiController::SendBytes (const std::vector<uint8_t>& bytes, double timeStampSeconds)
{
    // A negative time stamp, the default, means now, in seconds on JUCE's millisecond counter.
    if (timeStampSeconds < 0)
        timeStampSeconds = juce::Time::getMillisecondCounterHiRes() * 0.001;

    // Held during delivery, so receivers run under the lock and other threads cannot open or close
    // inputs meanwhile.
    std::lock_guard<std::recursive_mutex> g (lock);
    bool delivered = false;
    for (auto* input : openInputs)
    {
        if (! input->isSurface || ! input->started)
            continue;
        input->receiver.HandleIncomingMidi (input->name, bytes.data(), (int) bytes.size(), timeStampSeconds);
        delivered = true;
    }
    return delivered;
}

void VirtualMidiController::Received (const uint8_t* data, int size)
{
    std::vector<uint8_t> bytes (data, data + size);
    std::function<void (const std::vector<uint8_t>&)> tell;
    {
        std::lock_guard<std::recursive_mutex> g (lock);
        received.push_back (bytes);
        // B1 07 40 stores 64 under key 1 * 128 + 7 = 135, the key GetControlValue builds for
        // channel 2. Other messages are just logged.
        if (size >= 3 && (data[0] & 0xF0) == 0xB0)
            controlValues[(data[0] & 0x0F) * 128 + data[1]] = data[2];
        // The callback is copied under the lock but called after its release, so a slow one does
        // not hold up other threads through this call.
        tell = onReceived;
    }
    if (tell)
        tell (bytes);
}

std::vector<std::vector<uint8_t>> VirtualMidiController::GetReceived() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return received;
}

// Keeps controlValues, so fader and lamp positions outlast the cleared log.
void VirtualMidiController::ClearReceived()
{
    std::lock_guard<std::recursive_mutex> g (lock);
    received.clear();
}

int VirtualMidiController::GetControlValue (int channel, int controllerNumber) const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    const auto it = controlValues.find (std::clamp (channel - 1, 0, 15) * 128 + (controllerNumber & 0x7F));
    return it != controlValues.end() ? it->second : -1;
}

// Counts successful opens over the controller's life, other devices included; closing an input
// does not lower it.
int VirtualMidiController::GetOpenInputCount() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return inputOpens;
}

// True from OpenInput on, even before Start; inputs on other devices do not count.
bool VirtualMidiController::IsInputOpen() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return std::any_of (openInputs.begin(), openInputs.end(), [] (auto* i) { return i->isSurface; });
}

bool VirtualMidiController::IsOutputOpen() const
{
    std::lock_guard<std::recursive_mutex> g (lock);
    return openOutputs > 0;
}
