// Scenario files declare a PowerMate beside the adapter and a MIDI control
// surface with a script of moves.

#include "sim/SimulatedScenario.h"
#include "sim/VirtualMidiController.h"
#include "support/SimBus.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

juce::File Scenarios()
{
    return juce::File (TQX_SCENARIO_DIR);
}

// A second call with the same folder replaces the first file, so a test that writes twice must
// have loaded the first scenario before it writes the next.
juce::File Write (TempFolder& folder, const juce::String& json)
{
    auto file = folder.folder.getChildFile ("scenario.json");
    file.replaceWithText (json);
    return file;
}

// Messages may arrive on another thread than the test's, hence the atomics. The value is stored
// before the count goes up, so a test that has seen two messages also sees the value of the
// second.
struct CountingReceiver final : public MidiPorts::Receiver
{
    std::atomic<int> messages { 0 };
    std::atomic<int> lastValue { -1 };
    void HandleIncomingMidi (const juce::String&, const uint8_t* data, int size, double) override
    {
        // A control change carries its value in the third byte; a shorter message is counted but
        // leaves lastValue as it was.
        if (size >= 3)
            lastValue = data[2];
        ++messages;
    }
};

TEST (KnobAndMidiScenario, TheMidiDemoDeclaresBoth)
{
    SimBus bus;
    ASSERT_EQ (SimulatedScenario::Load (Scenarios().getChildFile ("demo-midi.json"), bus.network), "");
    ASSERT_NE (bus.network.GetPowerMate(), nullptr);
    EXPECT_TRUE (bus.network.GetPowerMate()->IsAttached());

    juce::String error;
    auto surface = SimulatedScenario::LoadMidiController (Scenarios().getChildFile ("demo-midi.json"), error);
    EXPECT_EQ (error, "");
    ASSERT_NE (surface, nullptr);
    ASSERT_EQ (surface->GetInputDevices().size(), 1u);
    EXPECT_EQ (surface->GetInputDevices()[0].name, "Virtual MIDI Controller");
    EXPECT_EQ (surface->GetOutputDevices()[0].identifier, "virtual-midi-1");

    // A file without a control surface gives null and no error, so null alone does not mean a
    // failed load: the caller has to look at the error text as well.
    juce::String none;
    EXPECT_EQ (SimulatedScenario::LoadMidiController (Scenarios().getChildFile ("demo.json"), none), nullptr);
    EXPECT_EQ (none, "");
}

TEST (KnobAndMidiScenario, KnobEventsWaitForTheFirstRead)
{
    TempFolder folder;
    SimBus bus;
    const auto file = Write (folder, R"({ "knob": { "events": [ { "event": "turnRight", "count": 3 }, { "event": "press" },
                                                            { "event": "hold" } ] } })");
    ASSERT_EQ (SimulatedScenario::Load (file, bus.network), "");
    ASSERT_NE (bus.network.GetPowerMate(), nullptr);
    // Three turns make three reports, a press makes two (down and up), and a hold makes
    // kHeldReports plus one for the release. They are still pending because the test never opens
    // the knob.
    EXPECT_EQ (bus.network.GetPowerMate()->GetPendingReportCount(), 3u + 2u + (size_t) VirtualPowerMate::kHeldReports + 1u);
}

TEST (KnobAndMidiScenario, UnpluggedKnobIsNotListed)
{
    TempFolder folder;
    SimBus bus;
    ASSERT_EQ (SimulatedScenario::Load (Write (folder, R"({ "knob": { "present": false } })"), bus.network), "");
    auto hid = bus.network.CreateHidApi();
    for (const auto& d : hid->Enumerate (0, 0))
        EXPECT_NE (d.vendorId, VirtualPowerMate::kVendorId);
}

TEST (KnobAndMidiScenario, WrongDeclarationsAreRefusedWithTheirReason)
{
    TempFolder folder;
    {
        SimBus bus;
        const auto error = SimulatedScenario::Load (Write (folder, R"({ "knob": { "events": [ { "event": "spin" } ] } })"), bus.network);
        EXPECT_TRUE (error.contains ("knob.events[0].event must be turnRight, turnLeft, press or hold")) << error;
        EXPECT_EQ (bus.network.GetPowerMate(), nullptr) << "nothing of a failed file is loaded";
    }
    juce::String error;
    // A refused declaration gives null together with a reason, unlike a file that declares no
    // surface, which gives null and an empty text.
    EXPECT_EQ (SimulatedScenario::LoadMidiController (
                   Write (folder, R"({ "midiController": { "script": [ { "controller": 200 } ] } })"), error),
               nullptr);
    EXPECT_TRUE (error.contains ("midiController.script[0].controller must be a whole number from 0 to 127")) << error;
}

TEST (KnobAndMidiScenario, ScriptPlaysOnceTheProgramOpensTheSurface)
{
    TempFolder folder;
    juce::String error;
    auto surface = SimulatedScenario::LoadMidiController (
        Write (folder, R"({ "midiController": { "script": [ { "afterMs": 0, "controller": 7, "value": 100 },
                                                            { "afterMs": 20, "controller": 7, "value": 90 } ] } })"), error);
    ASSERT_NE (surface, nullptr) << error;
    surface->StartScript();

    CountingReceiver receiver;
    // The last move is due after 20 ms, so 50 ms would be enough for both messages if the script
    // did not wait for an open input.
    juce::Thread::sleep (50);
    EXPECT_EQ (receiver.messages.load(), 0);

    // The identifier is matched without regard to case: the surface lists itself as
    // virtual-midi-1.
    auto input = surface->OpenInput ("VIRTUAL-MIDI-1", receiver);
    ASSERT_NE (input, nullptr);
    input->Start();
    EXPECT_TRUE (WaitUntilTrue ([&] { return receiver.messages.load() >= 2; }, "the script's two messages"));
    EXPECT_EQ (receiver.messages.load(), 2);
    // 90 belongs to the second move, so the moves arrive in the order of the script.
    EXPECT_EQ (receiver.lastValue.load(), 90);
    // The input delivers into receiver, so it is closed while receiver still exists.
    input.reset();
}

TEST (KnobAndMidiScenario, SurfaceThatCannotBeOpened)
{
    VirtualMidiController surface;
    // The two faults are separate: with inputs refused the output still opens, until its own fault
    // is set below.
    surface.faults.inputOpenFails = true;
    CountingReceiver receiver;
    EXPECT_EQ (surface.OpenInput ("virtual-midi-1", receiver), nullptr);
    EXPECT_EQ (surface.OpenInput ("no-such-device", receiver), nullptr);
    EXPECT_NE (surface.OpenOutput ("virtual-midi-1"), nullptr);
    surface.faults.outputOpenFails = true;
    EXPECT_EQ (surface.OpenOutput ("virtual-midi-1"), nullptr);
}

}
