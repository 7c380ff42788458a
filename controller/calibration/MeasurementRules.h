#pragma once

#include <vector>

// The judgements around a room measurement, as plain functions.
namespace MeasurementRules
{
    // A capture is usable only with more values than this (both channels counted).
    constexpr int kCapturePassMark = 200000;
    constexpr double kHighestPeakDb = -5.0;     // at most
    constexpr double kLowestPeakDb = -55.0;     // above
    constexpr double kLouderStepDb = 6.0;
    constexpr double kQuieterStepDb = 5.0;
    constexpr double kHighestLevelDb = 0.0;
    constexpr int kMaxAttempts = 5;

    // Microphone sound level: the meter (dB re full scale) plus the
    // microphone's correction (whole dB, fraction dropped) plus 114.
    constexpr int kMeterToSplDb = 114;
    constexpr int kTooQuietBelow = 25;
    constexpr int kTooLoudAbove = 65;

    int SoundLevel (int meterDb, double correctionDb);
    // -1 too low, 1 too high, 0 usable.
    int LevelVerdict (int soundLevel);

    // A capture the run keeps.
    bool IsAccepted (int valueCount, bool accepted, double peakDb);
    // The level of the next attempt after a capture that was not kept. A
    // short or refused capture is tried again at the same level.
    double NextLevel (double level, int valueCount, bool accepted, double peakDb, double meanDb);

    // What the partner search needs of a node.
    struct PlacedNode
    {
        bool hasModel = false;
        bool inGroup = false;
        int ring = -1;
        int index = -1;
        const void* identity = nullptr;   // the node, to tell it from the others
        const char* type = "";
        const char* model = "";
    };

    // The position in nodes of the node's mirror image in its ring (same
    // ring, index 6 x ring - index, same Model); -1 when there is none or
    // the search does not apply (ring 0, a subwoofer, individual EQ).
    int FindSymmetricPartner (const std::vector<PlacedNode>& nodes, const PlacedNode& node, bool symmetricalEq);
}
