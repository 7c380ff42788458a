/*
 * Judges microphone levels and captures, picks the next sweep level and finds mirror partners, all
 * without state. IsAccepted and NextLevel test the same limits, so they must change together: an
 * accepted capture leaves the level as it was.
 */
#include "MeasurementRules.h"

#include <algorithm>
#include <cstring>

namespace MeasurementRules
{

int SoundLevel (int meterDb, double correctionDb)
{
    return meterDb + (int) correctionDb + kMeterToSplDb;
}

int LevelVerdict (int soundLevel)
{
    if (soundLevel < kTooQuietBelow)
        return -1;
    if (soundLevel > kTooLoudAbove)
        return 1;
    return 0;
}

// The limits are uneven: a peak of -5 dB passes, one of -55 dB does not.
bool IsAccepted (int valueCount, bool accepted, double peakDb)
{
    return valueCount > kCapturePassMark && accepted && peakDb > kLowestPeakDb && peakDb <= kHighestPeakDb;
}

double NextLevel (double level, int valueCount, bool accepted, double peakDb, double meanDb)
{
    if (valueCount <= kCapturePassMark || ! accepted)
        return level;
    if (peakDb > kHighestPeakDb)
        return level - kQuieterStepDb;
    // With a mean of -58 dB, 52 >= 50 holds and -10 becomes -4; from -3 the cap gives 0 instead of
    // 3.
    if (peakDb <= kLowestPeakDb)
    {
        // A little signal above the noise: louder. None at all: start again
        // from the top, since a quieter level cannot help.
        level = meanDb + 110.0 >= 50.0 ? level + kLouderStepDb : 0.0;
        return std::min (level, kHighestLevelDb);
    }
    return level;
}

int FindSymmetricPartner (const std::vector<PlacedNode>& nodes, const PlacedNode& node, bool symmetricalEq)
{
    if (node.ring <= 0 || std::strcmp (node.type, "1") == 0 || ! symmetricalEq)
        return -1;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const auto& other = nodes[i];
        if (other.identity == node.identity || ! other.hasModel || ! other.inGroup)
            continue;
        // In ring 2, index 3 pairs with 12 - 3 = 9.
        if (other.ring == node.ring && other.index == 6 * node.ring - node.index && std::strcmp (other.model, node.model) == 0)
            return (int) i;
    }
    return -1;
}

}
