// Stand-in for the local woofer-system optimiser "ox_lem": started in the DSP
// folder without arguments, it reads "ox_lem_config.txt" and the recordings
// there and leaves the result files or "error.txt" (OxLemEngine).
//
// TQX4_OXLEM_SCENARIO picks a failure: "error" (writes error.txt), "nothing"
// (ends without a word), "hang" (never ends; Cancel kills it).
// TQX4_OXLEM_STEP_MS sets the pause after each step (500 ms unless given).
#include "sim/oxlem/OxLemEngine.h"

#include <cstdlib>
#include <iostream>

int main()
{
    const juce::String scenario (std::getenv ("TQX4_OXLEM_SCENARIO") != nullptr ? std::getenv ("TQX4_OXLEM_SCENARIO") : "");
    const char* step = std::getenv ("TQX4_OXLEM_STEP_MS");
    if (scenario == "nothing")
        return 0;
    if (scenario == "hang")
        for (;;)
            juce::Thread::sleep (1000);

    OxLemEngine::Options options;
    options.stepMs = step != nullptr ? std::max (0, std::atoi (step)) : 500;
    options.failure = scenario;
    const auto outcome = OxLemEngine::Run (juce::File::getCurrentWorkingDirectory(), options);
    if (! outcome.ok)
    {
        std::cout << "ox_lem stand-in: " << outcome.error << std::endl;
        return 1;
    }
    std::cout << "ox_lem stand-in: wrote " << outcome.written.joinIntoString (", ") << std::endl;
    return 0;
}
