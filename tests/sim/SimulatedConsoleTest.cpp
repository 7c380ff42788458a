// The simulated potentiometer turned by a command typed in the terminal the
// program runs in: the adapter reports the new position and the controller
// plays it.
#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedConsole.h"
#include "support/WaitFor.h"

#include <unistd.h>

#include <cmath>
#include <mutex>

namespace
{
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
        EXPECT_EQ (reply.rfind (c.replyStart, 0), 0u) << c.line << " -> " << reply;
        EXPECT_EQ (sim.adapter.potentiometer.levelDb, c.levelAfter) << c.line;
    }
    EXPECT_EQ (SimulatedConsole::Apply (sim.network, "   "), "");

    sim.adapter.potentiometer.present = false;
    EXPECT_NE (SimulatedConsole::Apply (sim.network, "pot -3").find ("no potentiometer"), std::string::npos);
}

// Typed into the program's input: the loudspeakers get the new level.
TEST (SimulatedConsole, ATypedTurnReachesTheLoudspeakers)
{
    SimController sim (false);
    sim.adapter.potentiometer.present = true;
    sim.adapter.potentiometer.levelDb = -20.0;
    auto& speaker = sim.AddLoudspeaker (2000101);
    sim->Initialise ("4.1.0");
    sim.TicksThroughDiscovery();
    sim->GetAdapter()->GetPotentiometerLevelBroadcaster().dispatchPendingMessages();
    ASSERT_EQ (sim->GetVolume(), -20.0f);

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
        const std::string typed = "pot -3";   // typed in two pieces, as a slow hand does
        ASSERT_EQ (::write (pipeEnds[1], typed.data(), typed.size()), (ssize_t) typed.size());
        ASSERT_EQ (::write (pipeEnds[1], "5\r\n", 3), 3);
        EXPECT_TRUE (WaitUntilTrue ([&] { std::lock_guard<std::mutex> g (repliesLock); return ! replies.empty(); },
                                    "the console's answer"));
    }
    ::close (pipeEnds[1]);
    ::close (pipeEnds[0]);
    ASSERT_EQ (replies, (std::vector<std::string> { "Simulated potentiometer turned to -35.0 dB" }));

    sim.Ticks (2);
    sim->GetAdapter()->GetPotentiometerLevelBroadcaster().dispatchPendingMessages();
    EXPECT_EQ (sim->GetVolume(), -35.0f);
    EXPECT_NEAR (speaker.GetMasterGain(), std::pow (10.0, -35.0 / 20.0), 1e-6) << "what the loudspeaker plays at";
}
}
