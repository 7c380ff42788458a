// Arbitrary bytes as a scenario file of the simulated network: the program
// must start (a file it cannot take gives an error, never a crash), and a
// refused file loads nothing.
#include "sim/SimulatedKNetNetwork.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualClock.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As the file reader takes it: UTF-8, or UTF-16 with its byte order mark.
    const auto text = juce::String::createStringFromData (data, (int) size);

    VirtualClock clock;
    SimulatedKNetNetwork network (clock);
    const auto error = SimulatedScenario::LoadFromText (text, network);
    const auto devices = network.GetDevices().size();
    if (error.isNotEmpty() && devices != 0)
    {
        std::fprintf (stderr, "a refused scenario loaded %zu devices: %s\n", devices, error.toRawUTF8());
        std::abort();
    }
    if (devices > (size_t) SimulatedScenario::kMaxLoudspeakers + 1)
    {
        std::fprintf (stderr, "more devices than a scenario may hold: %zu\n", devices);
        std::abort();
    }
    return 0;
}
