#pragma once

#include <string>
#include <vector>

// The stand-in room optimiser's engine (see ZelborEngine.cpp).
namespace ZelborEngine
{
constexpr double kLowShelfHz = 150.0, kHighShelfHz = 5000.0;
// Both result formats carry the shelves in the monitors' second low and
// high shelf (the cloud result has no other place for them), which plays
// no boost: a correction asks for a cut or nothing.
constexpr double kSecondShelfMostDb = 0.0;
// Notches the text result names, found or cleared: as many as the families
// take from it (a subwoofer twelve), so an earlier result leaves none behind.
constexpr int kTextResultNotches = 12;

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
    // At most kSecondShelfMostDb; 0 for a low-band loudspeaker, which has no shelves.
    double lowShelfDb = 0.0, highShelfDb = 0.0;
    bool lowBand = false;   // a subwoofer or woofer system: no shelves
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
