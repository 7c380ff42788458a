#pragma once

#include <string>
#include <vector>

// The stand-in room optimiser's engine (see ZelborEngine.cpp).
namespace ZelborEngine
{
constexpr double kLowShelfHz = 150.0, kHighShelfHz = 5000.0;

struct Notch
{
    double frequency, gain, q;
};

struct Result
{
    // From the capture request to the sound at the microphone: the
    // loudspeaker's processing latency and the way through the air.
    double timeOfFlightSeconds = 0.0;
    double levelDb = 0.0;
    std::vector<Notch> notches;
    double lowShelfDb = 0.0, highShelfDb = 0.0;
    // The curves at Frequencies(): measured (level removed) and the notches' sum.
    std::vector<double> frequencies, measured, filters;
};

// The 544 frequencies of the curves, 48 per octave.
std::vector<double> Frequencies();
double PeakingFilterDb (double f, double f0, double gainDb, double q);

// One loudspeaker from its recordings (one per position); false when none
// of them could be read.
bool Analyse (const std::vector<std::string>& wavPaths, Result& result);

// The local optimiser's "<uid>.txt" and "<uid>.tt" texts.
std::string TextResult (const Result& result);
std::string CurveText (const std::string& uid, const Result& result);

std::string FormatFixed (double v, int digits);
}
