#pragma once

#include <vector>

// What the subwoofer phase alignment's sweep did (SybrelAlignment).
struct SybrelReport
{
    int pairs = 0;
    bool cancelled = false;
    std::vector<int> measuredPhases;      // the null of each pair swept to the end
    std::vector<int> pairsHeardNothing;   // pair numbers (from 1) that kept their phase
    // The group the page showed was not, or stopped being, the one in
    // force: the pairs not yet swept kept their phase.
    bool groupLeft = false;
    bool Completed() const noexcept { return ! cancelled && ! groupLeft && pairsHeardNothing.empty(); }
};
