// The simulated potentiometer and USB knob turned by commands typed in the
// terminal the program runs in: the adapter (or the knob) reports the new
// position and the controller plays it.
#include "controller/ControllerTestSupport.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "sim/SimulatedConsole.h"
#include "support/WaitFor.h"

#include <unistd.h>

#include <cmath>
#include <mutex>
#include "controller/core/SystemSetup.h"

namespace
{
// The cases share one adapter and run in order, so the level left by one case is the starting
// point of the next. After "pot 6" has been stopped at 0 dB, the refused lines that follow must
// leave it at 0.
TEST (SimulatedConsole, CommandsAndWhatTheyAnswer)
{
    SimController sim (false);
    sim.adapter.potentiometer.present = true;

    struct Case
    {
        const char* line;
        double levelAfter;
        const char* replyStart;
    };
    // Levels outside the range are taken and held at its ends, -200 giving -130 and 6 giving 0.
    // Text that is not a plain number is refused, and so is a number with anything behind it, such
    // as "-10 dB".
    const Case cases[] = {
        { "potentiometer -35", -35.0, "Simulated potentiometer turned to -35.0 dB" },
        { "pot -12.5", -12.5, "Simulated potentiometer turned to -12.5 dB" },
        { "  pot   -200  ", -130.0, "Simulated potentiometer turned to -130.0 dB" },   // its end stop
        { "pot 6", 0.0, "Simulated potentiometer turned to 0.0 dB" },
        { "pot loud", 0.0, "The potentiometer needs a level in dB" },
        { "pot -10 dB", 0.0, "The potentiometer needs a level in dB" },
        { "pot", 0.0, "The potentiometer needs a level in dB" },
        { "volume -10", 0.0, "Unknown command \"volume\"" },
    };
    for (const auto& c : cases)
    {
        const auto reply = SimulatedConsole::Apply (sim.network, c.line);
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the reply begins with the expected text.
        EXPECT_EQ (reply.rfind (c.replyStart, 0), 0u) << c.line << " -> " << reply;
        EXPECT_EQ (sim.adapter.potentiometer.levelDb, c.levelAfter) << c.line;
    }
    // A blank line is no mistake and gets an empty answer, not the one for an unknown command.
    EXPECT_EQ (SimulatedConsole::Apply (sim.network, "   "), "");

    sim.adapter.potentiometer.present = false;
    EXPECT_NE (SimulatedConsole::Apply (sim.network, "pot -3").find ("no potentiometer"), std::string::npos);
}

// Typed into the program's input: the loudspeakers get the new level.
TEST (SimulatedConsole, ATypedTurnReachesTheLoudspeakers)
{
    SimController sim (false);
    sim.adapter.potentiometer.present = true;
    // The level is set before the controller starts, so that discovery picks up -20 dB. The typed
    // turn then has a known level to move away from.
    sim.adapter.potentiometer.levelDb = -20.0;
    auto& speaker = sim.AddLoudspeaker (2000101);
    sim->Initialise ("4.1.0");
    sim.TicksThroughDiscovery();
    // JUCE hands change messages over through its message loop. The test doesn't wait for that
    // loop but delivers the pending change here, on its own thread.
    sim->GetAdapter()->GetPotentiometerLevelBroadcaster().dispatchPendingMessages();
    ASSERT_EQ (sim->GetVolume(), -20.0f);

    // The pipe takes the place of the terminal: the console reads one end and the test types into
    // the other.
    int pipeEnds[2] = { -1, -1 };
    ASSERT_EQ (::pipe (pipeEnds), 0);
    // The console's callback adds replies while the test is polling for them, so both sides take
    // this lock.
    std::mutex repliesLock;
    std::vector<std::string> replies;
    {
        // The console lives in a block of its own, so it is gone before the pipe is closed and
        // before replies is read without the lock.
        SimulatedConsole console (sim.network);
        console.StartReading (pipeEnds[0], [&] (const std::string& reply)
        {
            std::lock_guard<std::mutex> g (repliesLock);
            replies.push_back (reply);
        });
        const std::string typed = "pot -3";   // typed in two pieces, as a slow hand does
        ASSERT_EQ (::write (pipeEnds[1], typed.data(), typed.size()), (ssize_t) typed.size());
        // The command is complete only with the line end, so "pot -3" and "5" make one turn to -35
        // dB and one reply, not a turn to -3 first. The carriage return before the newline does
        // not spoil the number.
        ASSERT_EQ (::write (pipeEnds[1], "5\r\n", 3), 3);
        EXPECT_TRUE (WaitUntilTrue ([&] { std::lock_guard<std::mutex> g (repliesLock); return ! replies.empty(); },
                                    "the console's answer"));
    }
    ::close (pipeEnds[1]);
    ::close (pipeEnds[0]);
    ASSERT_EQ (replies, (std::vector<std::string> { "Simulated potentiometer turned to -35.0 dB" }));

    // The same path as at the start: the ticks let the controller learn the new position, the
    // dispatch passes it on, and the wait lets the level go out before the loudspeaker is checked.
    sim.Ticks (2);
    sim->GetAdapter()->GetPotentiometerLevelBroadcaster().dispatchPendingMessages();
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the potentiometer's level sent"));
    EXPECT_EQ (sim->GetVolume(), -35.0f);
    // The loudspeaker holds a linear gain, not decibels: -35 dB is 10^(-35/20), about 0.0178.
    EXPECT_NEAR (speaker.GetMasterGain(), std::pow (10.0, -35.0 / 20.0), 1e-6) << "what the loudspeaker plays at";
}

// A knob command is turned down for three different reasons before it works: there is no knob, the
// knob is unplugged, or nothing has opened it. The steps below remove these one at a time, so
// their order matters.
TEST (SimulatedConsole, KnobCommandsAndWhatTheyAnswer)
{
    SimController sim (false);
    EXPECT_NE (SimulatedConsole::Apply (sim.network, "knob 2").find ("has no USB knob"), std::string::npos);

    auto& knob = sim.network.AddPowerMate();
    knob.SetAttached (false);
    EXPECT_NE (SimulatedConsole::Apply (sim.network, "knob 2").find ("unplugged"), std::string::npos);
    knob.SetAttached (true);
    // Nobody reads it: a real knob's turns are lost then, and the user is
    // told what makes the program read it.
    EXPECT_NE (SimulatedConsole::Apply (sim.network, "knob 2").find ("Setup > Enable USB Controller"), std::string::npos);
    // The refused turn must not stay queued, or it would show up in the first case below.
    EXPECT_EQ (knob.GetPendingReportCount(), 0u);
    ASSERT_TRUE (knob.Open());

    struct Case
    {
        const char* line;
        const char* replyStart;
        // The rotation byte is a signed step count, so one step anticlockwise reads as 0xff, which
        // is -1. An empty list means that the line was refused and sent nothing.
        std::vector<std::vector<uint8_t>> reports;   // button byte, rotation byte
    };
    // Several steps come as single-step reports, not as one large one: "knob 3" gives three times
    // 1. A press is down and up, and a hold repeats the pressed report eight times before the
    // release. The step count must be whole and not zero, and 101 is already too many.
    const Case cases[] = {
        { "knob 3", "Simulated USB knob turned 3 steps clockwise", { { 0, 1 }, { 0, 1 }, { 0, 1 } } },
        { "knob -1", "Simulated USB knob turned 1 step anticlockwise", { { 0, 0xff } } },
        { "  knob   +2 ", "Simulated USB knob turned 2 steps clockwise", { { 0, 1 }, { 0, 1 } } },
        { "knob press", "Simulated USB knob pressed", { { 1, 0 }, { 0, 0 } } },
        { "knob hold", "Simulated USB knob held down (a long press)",
          { { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 0, 0 } } },
        { "knob", "The knob needs a number of steps", {} },
        { "knob 0", "The knob needs a number of steps", {} },
        { "knob 101", "The knob needs a number of steps", {} },
        { "knob 2.5", "The knob needs a number of steps", {} },
        { "knob spin", "The knob needs a number of steps", {} },
        { "knob 2 steps", "The knob takes one word", {} },
    };
    for (const auto& c : cases)
    {
        const auto reply = SimulatedConsole::Apply (sim.network, c.line);
        EXPECT_EQ (reply.rfind (c.replyStart, 0), 0u) << c.line << " -> " << reply;
        std::vector<std::vector<uint8_t>> read;
        uint8_t report[VirtualPowerMate::kReportLength] = {};
        // Reading until nothing is left both collects the reports of this case and empties the
        // knob for the next.
        while (knob.Read (report, sizeof report) > 0)
            read.push_back ({ report[0], report[1] });
        EXPECT_EQ (read, c.reports) << c.line;
    }
    EXPECT_NE (SimulatedConsole::Apply (sim.network, "spin 3").find ("knob <steps>"), std::string::npos)
        << "the usage names the knob";
}

// Typed into the program's input with the knob enabled: the volume follows
// one dB a step, and the loudspeakers play the new level.
TEST (SimulatedConsole, ATypedKnobTurnReachesTheLoudspeakers)
{
    // The controller gets ownership of the knob it asks the factory for. This plain pointer is
    // kept only to reach the knob from the test, and stays null until the factory has run.
    kesPowerMateUSB* knob = nullptr;
    SimController sim (false, [&knob, &sim] {
        auto created = std::make_unique<kesPowerMateUSB> (sim.network.CreateHidApi(), false);
        knob = created.get();
        return std::unique_ptr<UsbVolumeKnob> (std::move (created));
    });
    // The simulated knob is added before the setting is switched on below, so that there is a
    // device to connect to at that moment.
    sim.network.AddPowerMate();
    auto& speaker = sim.AddLoudspeaker (2000101);
    sim->Initialise ("4.1.0");
    sim.TicksThroughDiscovery();
    sim.Setup().SetPowerMateEnabled (true);
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (knob->IsConnected());
    sim->SetLevelOnThisThread (-30.0f);

    int pipeEnds[2] = { -1, -1 };
    ASSERT_EQ (::pipe (pipeEnds), 0);
    std::mutex repliesLock;
    std::vector<std::string> replies;
    {
        SimulatedConsole console (sim.network);
        console.StartReading (pipeEnds[0], [&] (const std::string& reply)
        {
            std::lock_guard<std::mutex> g (repliesLock);
            replies.push_back (reply);
        });
        ASSERT_EQ (::write (pipeEnds[1], "knob 4\n", 7), 7);
        EXPECT_TRUE (WaitUntilTrue ([&] { std::lock_guard<std::mutex> g (repliesLock); return ! replies.empty(); },
                                    "the console's answer"));
    }
    ::close (pipeEnds[1]);
    ::close (pipeEnds[0]);
    ASSERT_EQ (replies, (std::vector<std::string> { "Simulated USB knob turned 4 steps clockwise" }));

    // The reports queued by the command are taken in here and not left to a timing the test cannot
    // see; the ticks then let the controller act on them.
    knob->Drain();
    sim.Ticks (2);
    // Four clockwise steps of 1 dB take the level from -30 to -26 dB, which is a gain of about
    // 0.0501 at the loudspeaker.
    EXPECT_EQ (sim->GetVolume(), -26.0f);
    EXPECT_NEAR (speaker.GetMasterGain(), std::pow (10.0, -26.0 / 20.0), 1e-6) << "what the loudspeaker plays at";
}
}
