#pragma once

#include <cstdint>
#include <vector>

// The listening room of the simulation: what the measurement microphone
// hears of a loudspeaker besides its direct sound. Each loudspeaker gets a
// room of its own, repeatable from its serial and the microphone's position:
// the band its family plays (a high-pass and a low-pass), and two or three
// low-frequency room modes (resonant peaks) where a real room has them.
namespace SimulatedRoom
{
    enum class Family { monitor, subwoofer, wooferSystem };

    struct Mode
    {
        double frequencyHz = 0.0;
        double gainDb = 0.0;
        double q = 1.0;
    };

    struct Shape
    {
        double lowCornerHz = 0.0;
        double highCornerHz = 0.0;
        std::vector<Mode> modes;
    };

    // The family of a loudspeaker's Type text ("1" subwoofer, "4" woofer system).
    Family FamilyOfType (const char* type);

    // The room one loudspeaker plays into at one microphone position.
    Shape ShapeFor (uint32_t serial, int microphonePosition, Family family);

    // Filters the sound at the microphone in place.
    void Apply (const Shape& shape, std::vector<float>& pressure, double sampleRate);

    // Peak and RMS (dB re full scale) of a recording; -200 for silence.
    void Levels (const std::vector<int16_t>& recording, double& peakDb, double& rmsDb);
}
