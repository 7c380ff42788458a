#pragma once

class SystemSetup;

// The test tone of the phase alignment's current pair (the setup's
// SoloSybrelPair chose it): the frames that start it on each family, the
// phase steps of a sweep, and its end. Made by the caller for the call.
class SybrelPairTones
{
public:
    explicit SybrelPairTones (SystemSetup& setupToUse) noexcept : setup (setupToUse) {}

    // The current pair plays its test tone at the subwoofer's crossover.
    void RunSybrelMeasurement();
    // The subwoofer plays this phase (not stored) and the tone starts again.
    void MeasureSybrelStep (int phase);
    // Ends the tone and keeps the phase that puts the pair in step with the measured null.
    void ApplySybrelPhase (int measuredPhase);
    // Ends the tone and gives both members their sensitivity back, changing no phase.
    void StopSybrelMeasurement();

private:
    SystemSetup& setup;
};
