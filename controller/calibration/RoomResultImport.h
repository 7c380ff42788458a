#pragma once

#include "RoomResultSet.h"

#include <juce_core/juce_core.h>

class MainController;
class WindowDoor;
class SpeakerGroup;
class SpeakerNode;

// Takes a room optimisation's results into the active group, on the local
// road (the optimiser's "<uid>.txt" per loudspeaker) or the cloud road (one
// "totqx.json"). Everything is read and checked first (Read...): a refused
// result changes nothing. Made by whoever applies a result, for that call;
// it works through the controller's node walk and lock.
class RoomResultImport
{
public:
    explicit RoomResultImport (WindowDoor& door) noexcept;

    // ---- local optimiser results ----------------------------------------------------------------

    // Takes over the local optimiser's "<uid>.txt" of every in-group member
    // (not the digital interface, not a woofer extension), aligns the delays
    // to the farthest loudspeaker, evens out mirror-image pairs, brings the
    // levels down to the quietest one's (written to "trimora_levels.txt"),
    // stamps the group "Calibrated <date>" and sends every member its
    // settings. Neither stores in the loudspeakers nor saves the setup.
    // Reads and checks first (ReadLocalTrimoraResults): a refused result
    // changes nothing and gives false; a member without a result keeps its
    // filters and counts in the alignment with the delay and level it has
    // (the completion asks the user first).
    bool ImportLocalTrimoraResults();
    // The reading and checking alone, on any thread: nothing changes.
    RoomResultSet ReadLocalTrimoraResults();

    // ---- cloud optimiser results ----------------------------------------------------------------

    // Hands every in-group member (not the digital interface, not a woofer
    // extension) its entry of the cloud result (matched by serial), stamps
    // the group "Calibrated <date>" and evens out mirror-image pairs. The
    // result already carries relative delays and levels: nothing else is
    // aligned or sent.
    bool ImportCloudTrimoraResults (const juce::File& resultFile);
    RoomResultSet ReadCloudTrimoraResults (const juce::File& resultFile);

    // ---- either road ----------------------------------------------------------------------------

    // Applies what was read (either road) to the group it was read for,
    // which must be the active group. False when it is not.
    bool ApplyRoomResults (const RoomResultSet& results);

private:
    // A group member a room optimisation's results are for: one that plays
    // the room's sound (not the AES/EBU interface, not a woofer extension).
    static bool IsRoomResultMember (const SpeakerNode& node);
    static bool TakesRoomResults (const SpeakerNode& node);
    void ApplyCloudTrimoraResults (const RoomResultSet& results, SpeakerGroup& group);
    void AlignTimeOfFlight();
    void AlignSymmetricPairDelays (float toleranceMs);
    void WriteLevelResults();
    // The last step of reading a room result: every level and delay the
    // results leave once aligned must be one the user could set by hand,
    // else each that is not is refused. Works on copies of the models:
    // nothing changes.
    void CheckAlignedResults (RoomResultSet& results);
    // Every loudspeaker hears the bus master's keep-alive between two steps.
    void Broadcast() const;

    MainController& controller;
};
