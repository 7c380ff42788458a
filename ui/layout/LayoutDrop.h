#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What a loudspeaker dropped on a cell of the layout editor does, decided from
// the situation alone: the cell, the loudspeaker standing there (the
// occupant), the dragged loudspeaker, the page's mode and whether the two can
// be exchanged. The page carries the steps out in the order given.
//
// Wizard (a new setup): a drop on an occupied place swaps the two
// loudspeakers. Edit Layout: a drop on the place of an offline loudspeaker of
// the same model exchanges them (the new one takes over the old one's place,
// settings and calibration); a drop on any other occupied place moves nothing.
namespace LayoutDrop
{
    // The layout positions of the two special cells.
    static constexpr int kUnplacedRing = -1;
    static constexpr int kNotUsedRing = -10;

    static constexpr int kSettleMs = 200;

    enum class Mode { wizard, edit };

    struct Place
    {
        int ring = kUnplacedRing;
        int index = kUnplacedRing;
        int layer = 0;

        bool operator== (const Place& o) const { return ring == o.ring && index == o.index && layer == o.layer; }
    };

    struct Situation
    {
        Mode mode = Mode::wizard;
        Place cell;                 // the cell's ring and index (layer 0)
        juce::String cellName;      // its template hint ("Left"); empty for most cells
        bool droppedNamed = false;  // the dropped loudspeaker has a name the user or the scenario gave it (NodeView::givenName)
        juce::String droppedName;   // that name, which it keeps through the move

        bool hasDropped = false;    // the dragged loudspeaker is still in the setup
        Place dropped;              // where it stood when the drag began

        bool hasOccupant = false;   // the cell showed a loudspeaker
        bool occupantIsDropped = false;
        Place occupant;
        bool occupantOnline = false;
        bool sameModel = false;     // occupant and dropped have the same Model text
    };

    enum class Step
    {
        placeDropped,          // the dropped loudspeaker to place (with keep)
        placeOccupant,         // the occupant to place
        applyBassManagement,   // the group's bass management again
        exchange,              // the dropped loudspeaker takes the offline occupant's identity in the setup
        markStateDirty,        // the next service pass re-synchronises and refreshes the page
        setImageState,         // of the dropped loudspeaker: text
        settle,                // let the loudspeaker settle for ms
        restoreOutputMode,     // the dropped loudspeaker back to its normal output
        updateState,           // the dropped loudspeaker's indicators
        nameDropped,           // the dropped loudspeaker takes text as its name (keep: a given name, else its cell's)
        showDroppedInCell,
        refreshPage,
        repaintCell
    };

    struct Action
    {
        Step step;
        Place place {};
        bool keep = false;
        juce::String text;
        int ms = 0;

        bool operator== (const Action& o) const
        {
            return step == o.step && place == o.place && keep == o.keep && text == o.text && ms == o.ms;
        }
    };

    std::vector<Action> Decide (const Situation& situation);

    // The name a cell's hint ("Left") gives an unnamed loudspeaker dropped on
    // it: the hint as the cell shows it, in the user's language.
    juce::String CellNameInUsersLanguage (const juce::String& cellName);

    // A drag released outside every cell: the loudspeaker stays where it
    // stood and is treated as dropped there (indicators and output restored,
    // nothing left flashing).
    std::vector<Action> DragAbandoned (const Place& dragged);

    juce::String ToString (const Action& action);
}
