#pragma once

class SimulatedKNetNetwork;

// The studio switched off and on again with no computer attached: every
// loudspeaker starts with what it keeps over a power cycle, and the adapter,
// powered from its own supply, sends the start-up level it keeps as the
// master level. What the loudspeakers then play is what the studio hears
// until the program is started again.
void PowerCycleWithoutHost (SimulatedKNetNetwork& network);
