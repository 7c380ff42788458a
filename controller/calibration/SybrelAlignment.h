#pragma once

#include "controller/core/GroupInForce.h"
#include "SybrelReport.h"

#include <functional>

class MainController;
class WindowDoor;
class SpeakerNode;

// The subwoofer phase alignment: the pairs formed on its grid, and the sweep
// that finds each subwoofer's phase against its partner monitor. Made by
// the page for each call; it works through the controller's node walk and
// lock, and keeps the pair being formed in the controller.
class SybrelAlignment
{
public:
    explicit SybrelAlignment (WindowDoor& door) noexcept;

    using Report = SybrelReport;

    // A click on a loudspeaker of the phase alignment's grid: a subwoofer
    // and a monitor clicked one after the other (either first) become a
    // pair. False for none and for a woofer extension.
    bool SelectSybrelPair (SpeakerNode* clicked);

    // Sweeps every subwoofer's phase against its partner monitor and keeps
    // the one that adds up best; runs on a worker thread. progress gets the
    // pair number, the pair count and the part of the sweep done.
    // countdown gets the seconds left before the first pair plays (5 to 1).
    // seen: the setup and group the page showed (empty: the ones in force
    // as the sweep begins); the sweep works on that group or not at all.
    Report RunSybrelSweep (const std::function<bool()>& cancelAsked,
                           const std::function<void (int pair, int pairs, double progress)>& progress = {},
                           const std::function<void (int secondsLeft)>& countdown = {}, GroupInForce seen = {});

private:
    MainController& controller;
};
