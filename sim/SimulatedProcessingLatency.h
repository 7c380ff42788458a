#pragma once

#include <string>

// The simulated product line's processing latencies: the time from a
// signal's arrival to its sound leaving the drivers, as the maker lists it
// for each model. The virtual loudspeakers play that late and the cloud
// stand-in's optimiser takes it off the times of flight it measures, as the
// real service knows each model's latency.
namespace SimulatedProcessingLatency
{
    // Every second-generation loudspeaker, and a first-generation one that
    // reports less (the program reads that as this).
    constexpr double kStandardSeconds = 0.01521;
    // The first-generation three-way monitors run longer filters.
    constexpr double kThreewayGen1Seconds = 0.01712;

    // 0 for no model at all: nothing is known to take off.
    inline double SecondsOf (const std::string& model)
    {
        if (model.empty())
            return 0.0;
        return model == "K214A" || model == "K222CF" ? kThreewayGen1Seconds : kStandardSeconds;
    }
}
