#pragma once

class SimulatedKNetNetwork;
class VirtualTqxAdapter;

// The user carrying the measurement microphone to a listening position of
// the scenario: the adapter's microphone stands at the listed position (the
// last listed one for any later position), in the room of that position, and
// every loudspeaker is as far from it as the position lists (its own
// distanceM where the position names none). A scenario that lists no
// positions has a microphone that stays where it is.
namespace SimulatedMicrophonePlacement
{
    // False when the scenario lists no positions (nothing moved).
    bool MoveTo (SimulatedKNetNetwork& network, VirtualTqxAdapter& adapter, int position);

    // The network's adapter; null when it has none.
    VirtualTqxAdapter* FindAdapter (SimulatedKNetNetwork& network);
}
